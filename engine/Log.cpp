/*
 * Passes each logged line to the sinks in one process-wide list, which starts with the stderr sink
 * alone. A mutex guards that list while it is changed or copied. Log::Write takes a copy under the
 * lock and calls the sinks from it, in the order they were added. Each sink then filters, formats
 * or stores the line on its own.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// stderrSink must stay declared before sinks, whose initializer copies it.
struct LogState {
    std::mutex mutex;
    std::shared_ptr<StderrSink> stderrSink = std::make_shared<StderrSink>();
    std::vector<std::shared_ptr<LogSink>> sinks{stderrSink};
};

// Built on the first call, so code that logs during static initialization finds the list ready.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void StderrSink::Write(LogLevel level, std::string_view text) {
    if (static_cast<int>(level) < static_cast<int>(minimum_)) return;
    // A string_view need not end in NUL, so the length goes along as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
}

FileSink::FileSink(const std::string& path) {
    // Never through a link: a planted quarryleap.log link would have us append to whatever it
    // names. Non-blocking so a pipe in its place cannot hang the start; only a plain file is kept.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int error = errno;
        error_ = error == ELOOP ? "it is a symbolic link" : std::strerror(error);
    } else {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            error_ = "it is not a regular file";
        } else {
            ::fcntl(fd, F_SETFL, O_APPEND);
            // The F_SETFL above replaces the status flags: O_NONBLOCK goes, O_APPEND stays. On
            // success the stream owns fd, and fclose in the destructor closes it.
            file_ = ::fdopen(fd, "a");
            if (!file_) error_ = std::strerror(errno);
        }
        // Without a stream, fd is still ours to close; error_ was filled before close could change
        // errno.
        if (!file_) ::close(fd);
    }
    if (!file_) Log::Warning("Log: not writing the log to " + path + ": " + error_);
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::Write(LogLevel level, std::string_view text) {
    if (!file_) return;
    std::fprintf(file_, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    // Flushed line by line, so a crash does not lose lines still in the stdio buffer.
    std::fflush(file_);
}

void CaptureSink::Write(LogLevel level, std::string_view text) { entries_.push_back({level, std::string(text)}); }

bool CaptureSink::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

bool CaptureSink::ContainsSubstring(std::string_view part) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

size_t CaptureSink::Count(LogLevel level) const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& state = State();
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(state.mutex);
        sinks = state.sinks;
    }
    // The lock is released by now, so a sink may itself log or change the list without deadlock.
    // The copied pointers keep a sink alive if it is removed meanwhile; it can still receive this
    // line.
    for (auto& sink : sinks) sink->Write(level, text);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Matches by pointer: a sink added twice loses both entries, and an unknown one changes
    // nothing.
    state.sinks.erase(std::remove(state.sinks.begin(), state.sinks.end(), sink), state.sinks.end());
}

void Log::ClearSinks() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // The stderr sink leaves the list too, though LogState still holds it, so SetStderrVerbose
    // stays valid but prints nothing.
    state.sinks.clear();
}

void Log::SetStderrVerbose(bool verbose) {
    State().stderrSink->SetMinimum(verbose ? LogLevel::Info : LogLevel::Warning);
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) { Log::AddSink(sink_); }

ScopedLogCapture::~ScopedLogCapture() { Log::RemoveSink(sink_); }

}  // namespace engine
