// The log: levels, exact texts, and the file and capturing sinks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/Log.h"

using namespace engine;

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
    EXPECT_EQ(outer->Entries().size(), 2u);
    EXPECT_TRUE(outer->ContainsSubstring("after"));
}

TEST(LogTest, AFileThatCannotBeOpenedIsHarmless) {
    auto file = std::make_shared<FileSink>("/nonexistent-folder/quarryleap.log");
    EXPECT_FALSE(file->IsOpen());
    file->Write(LogLevel::Error, "nowhere to go");  // must not crash
}
