// The log: levels, exact texts, and the file and capturing sinks; the file sink takes only a plain file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/Log.h"

using namespace engine;

// Sends lines through the static Log functions and reads back what the attached sinks kept, in
// memory or on disk. The sinks are shared by the whole process, so the tests detach what they
// attach, with RemoveSink or by ending a ScopedLogCapture's scope. A FileSink settles in its
// constructor whether its path is usable; after a refusal IsOpen is false and Write drops the
// line. The refusal is itself logged as a warning, so a capture must exist before the sink is
// built.
TEST(LogTest, EverySinkHearsEveryLineWithItsLevel) {
    const auto path = std::filesystem::temp_directory_path() / ("ql-log-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(path);
    auto file = std::make_shared<FileSink>(path.string());
    ASSERT_TRUE(file->IsOpen());
    Log::AddSink(file);
    {
        ScopedLogCapture capture;
        Log::Info("GridController: Applied saved dinosaur appearance - Default");
        Log::Warning("Sound not found: nope");
        Log::Error("Level 9 file not found in Resources/Levels folder");
        EXPECT_TRUE(capture->Contains(LogLevel::Info, "GridController: Applied saved dinosaur appearance - Default"));
        EXPECT_TRUE(capture->Contains(LogLevel::Warning, "Sound not found: nope"));
        EXPECT_FALSE(capture->Contains(LogLevel::Error, "Sound not found: nope"));  // the level is part of the line
        EXPECT_EQ(capture->Count(LogLevel::Error), 1u);
    }
    Log::RemoveSink(file);
    // Log has already let go of its reference, so this destroys the sink and closes the file,
    // putting all the lines on disk before they are read.
    file.reset();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "[info] GridController: Applied saved dinosaur appearance - Default\n"
              "[warning] Sound not found: nope\n"
              "[error] Level 9 file not found in Resources/Levels folder\n");
    std::filesystem::remove(path);
}

TEST(LogTest, ACaptureStopsHearingWhenItEnds) {
    auto outer = std::make_shared<CaptureSink>();
    Log::AddSink(outer);
    {
        ScopedLogCapture inner;
        Log::Warning("during");
        EXPECT_EQ(inner->Entries().size(), 1u);
    }
    Log::Warning("after");
    Log::RemoveSink(outer);
    Log::Warning("gone");
    // The outer sink heard "during" alongside the inner capture, then "after", but not "gone",
    // which came after its removal.
    EXPECT_EQ(outer->Entries().size(), 2u);
    EXPECT_TRUE(outer->ContainsSubstring("after"));
}

TEST(LogTest, AFileThatCannotBeOpenedIsHarmless) {
    auto file = std::make_shared<FileSink>("/nonexistent-folder/quarryleap.log");
    EXPECT_FALSE(file->IsOpen());
    file->Write(LogLevel::Error, "nowhere to go");  // must not crash
}

// The log is opened without following a link or waiting on a pipe: whatever stands in the log
// file's place that is not a plain file is refused with a warning, and nothing it names is touched.
TEST(LogTest, OnlyAPlainFileBecomesTheLog) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ql-logplace-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path log = dir / "quarryleap.log";
    const fs::path victim = dir / "precious.txt";
    // A file that can't be opened reads as an empty string, so a deleted victim would fail the
    // comparison below too.
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* why;
    };
    // The last two reasons are the system's own error texts. Opening a pipe for writing without
    // waiting fails this way when nobody reads it; a waiting open would hang the test.
    const std::vector<Case> cases = {
        {"a link to a file", [&] { fs::create_symlink(victim, log); }, "it is a symbolic link"},
        {"a link to nothing", [&] { fs::create_symlink(dir / "made-by-the-log", log); }, "it is a symbolic link"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, "No such device or address"},
        {"a folder", [&] { fs::create_directories(log); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so the previous case's object goes first. Removing a link this
        // way leaves its target alone.
        fs::remove_all(log);
        {
            std::ofstream(victim) << "keep me\n";
        }
        c.make();
        ScopedLogCapture capture;
        FileSink sink(log.string());
        EXPECT_FALSE(sink.IsOpen());
        sink.Write(LogLevel::Error, "must go nowhere");
        EXPECT_TRUE(capture->Contains(LogLevel::Warning,
                                      "Log: not writing the log to " + log.string() + ": " + c.why));
        EXPECT_EQ(read(victim), "keep me\n");
        // Opening through the dangling link with permission to create would have made this file.
        EXPECT_FALSE(fs::exists(dir / "made-by-the-log"));
    }
    fs::remove_all(dir);
}
