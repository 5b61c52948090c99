// Log: info, warning and error lines sent to every attached sink.
// Game code logs fixed English texts; tests attach a CaptureSink and read them back exactly.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Writes "[warning] text" lines to stderr; info lines only when verbose.
class StderrSink : public LogSink {
public:
    explicit StderrSink(LogLevel minimum = LogLevel::Warning) : minimum_(minimum) {}
    void Write(LogLevel level, std::string_view text) override;
    void SetMinimum(LogLevel minimum) { minimum_ = minimum; }

private:
    LogLevel minimum_;
};

// Appends every line to a file (the game's log in the data folder). The file is created if need
// be; a symbolic link, a folder or anything but a plain file in its place is refused (one warning
// naming the path and why), and the sink then stays closed.
class FileSink : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Error() const { return error_; }   // why it is not open
    void Write(LogLevel level, std::string_view text) override;

private:
    std::FILE* file_ = nullptr;
    std::string error_;
};

// Keeps every line in memory, for tests.
class CaptureSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(LogLevel level, std::string_view text) const;   // an exact line at that level
    bool ContainsSubstring(std::string_view part) const;          // any line holding the text
    size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();
    // The default sink prints warnings and errors to stderr; verbose adds info lines.
    static void SetStderrVerbose(bool verbose);
};

// Attaches a CaptureSink for the lifetime of the object (tests).
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    CaptureSink& operator*() { return *sink_; }
    CaptureSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<CaptureSink> sink_;
};

}  // namespace engine
