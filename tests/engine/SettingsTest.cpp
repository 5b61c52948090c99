// Settings: values survive Save and a fresh load, kinds stay apart, a broken file is kept aside.
#include "engine/Settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("ql-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Never the player's real data folder.
        Files::SetDataFolder((dir_ / "data").string());
        Settings::Reset();
        file_ = (dir_ / "settings.json").string();
    }
    void TearDown() override {
        Settings::Reset();
        Files::SetDataFolder("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void Put(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> found;
        for (const auto& name : Names()) {
            if (name.rfind("settings.json.corrupt-", 0) == 0) found.push_back((dir_ / name).string());
        }
        return found;
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(SettingsTest, ValuesSurviveSaveAndAFreshOpen) {
    const std::string progress = "{\n  \"coins\": 120,\n  \"name\": \"Rex \\\"the\\\" Red\"\n}";
    Settings::Open(file_);
    Settings::SetInt("CurrentLevel", 7);
    Settings::SetInt("Negative", -2147483647 - 1);
    Settings::SetString("GameProgress", progress);
    Settings::SetString("Unicode", "Dino \xF0\x9F\xA6\x96 caf\xC3\xA9");
    Settings::SetString("Empty", "");
    ASSERT_TRUE(Settings::Save());

    Settings::Reset();
    Settings::Open(file_);
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 7);
    EXPECT_EQ(Settings::GetInt("Negative"), -2147483647 - 1);
    EXPECT_EQ(Settings::GetString("GameProgress"), progress);
    EXPECT_EQ(Settings::GetString("Unicode"), "Dino \xF0\x9F\xA6\x96 caf\xC3\xA9");
    EXPECT_TRUE(Settings::HasKey("Empty"));
    EXPECT_EQ(Settings::GetString("Empty", "default"), "");

    // The file is one readable, indented JSON object.
    const std::string text = Get(file_);
    EXPECT_NE(text.find("\n    \"CurrentLevel\": 7"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(text).size(), 5u);
    EXPECT_EQ(Names(), std::vector<std::string>{"settings.json"});   // no temporary file left behind
}

TEST_F(SettingsTest, FirstUseLoadsFromTheDataFolderAndSaveCreatesIt) {
    Settings::SetInt("FreezeTimerUses", 2);
    ASSERT_TRUE(Settings::Save());
    const std::string expected = Files::Combine(Files::DataFolder(), "settings.json");
    EXPECT_EQ(Settings::FilePath(), expected);
    EXPECT_TRUE(Files::Exists(expected));

    Settings::Reset();
    EXPECT_EQ(Settings::GetInt("FreezeTimerUses", 3), 2);
}

TEST_F(SettingsTest, IntAndStringAreDistinctKinds) {
    Settings::Open(file_);
    Settings::SetInt("Level", 5);
    Settings::SetString("Name", "5");
    EXPECT_EQ(Settings::GetString("Level", "none"), "none");
    EXPECT_EQ(Settings::GetInt("Name", -1), -1);

    ASSERT_TRUE(Settings::Save());
    Settings::Open(file_);   // a string that looks like a number must not come back as an int
    EXPECT_EQ(Settings::GetInt("Name", -1), -1);
    EXPECT_EQ(Settings::GetString("Name"), "5");
    EXPECT_EQ(Settings::GetInt("Level"), 5);

    Settings::SetString("Level", "now text");   // a set replaces the value whatever its kind
    EXPECT_EQ(Settings::GetInt("Level", 9), 9);
    EXPECT_EQ(Settings::GetString("Level"), "now text");
}

TEST_F(SettingsTest, DeletedKeysStayDeletedOnDisk) {
    Settings::Open(file_);
    Settings::SetInt("A", 1);
    Settings::SetInt("B", 2);
    Settings::SetString("C", "c");
    EXPECT_FALSE(Settings::HasKey("Missing"));
    EXPECT_EQ(Settings::GetInt("Missing", 42), 42);

    Settings::DeleteKey("A");
    Settings::DeleteKey("Missing");   // nothing to delete: harmless
    EXPECT_FALSE(Settings::HasKey("A"));
    EXPECT_TRUE(Settings::HasKey("B"));
    ASSERT_TRUE(Settings::Save());
    Settings::Open(file_);
    EXPECT_FALSE(Settings::HasKey("A"));
    EXPECT_EQ(Settings::GetInt("B"), 2);

    Settings::DeleteAll();
    ASSERT_TRUE(Settings::Save());
    Settings::Open(file_);
    EXPECT_FALSE(Settings::HasKey("B"));
    EXPECT_FALSE(Settings::HasKey("C"));
}

TEST_F(SettingsTest, MissingFileStartsEmptySilently) {
    ScopedLogCapture log;
    Settings::Open(file_);
    EXPECT_FALSE(Settings::HasKey("CurrentLevel"));
    EXPECT_EQ(Settings::GetInt("CurrentLevel", 1), 1);
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(SettingsTest, BrokenFileIsMovedAsideWithOneWarningAndStoreStartsEmpty) {
    const std::vector<std::string> broken = {
        "",
        "not json at all",
        "{\"CurrentLevel\": 3",                 // cut off mid-write by another program
        "[1, 2, 3]",
        "\"just a string\"",
        "{\"CurrentLevel\": 1.5}",
        "{\"CurrentLevel\": true}",
        "{\"CurrentLevel\": null}",
        "{\"CurrentLevel\": [1]}",
        "{\"CurrentLevel\": {\"x\": 1}}",
        "{\"CurrentLevel\": 2147483648}",       // one past the largest int
        "{\"CurrentLevel\": -2147483649}",
        "{\"Name\": \"\xFF\xFE\"}",             // not UTF-8
    };
    for (const auto& bytes : broken) {
        SCOPED_TRACE(bytes);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Put(file_, bytes);

        ScopedLogCapture log;
        Settings::Open(file_);
        EXPECT_FALSE(Settings::HasKey("CurrentLevel"));
        EXPECT_FALSE(Settings::HasKey("Name"));
        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Get(aside[0]), bytes);          // the old bytes, untouched
        EXPECT_FALSE(fs::exists(file_));
        ASSERT_EQ(log->Count(LogLevel::Warning), 1u);
        EXPECT_TRUE(log->ContainsSubstring(file_ + " is unreadable"));
        EXPECT_TRUE(log->ContainsSubstring(aside[0]));

        // The store carries on: a save writes a fresh file and keeps the broken one.
        Settings::SetInt("CurrentLevel", 4);
        ASSERT_TRUE(Settings::Save());
        Settings::Open(file_);
        EXPECT_EQ(Settings::GetInt("CurrentLevel"), 4);
        EXPECT_EQ(Get(aside[0]), bytes);
    }
}

TEST_F(SettingsTest, UnreadableEntryInPlaceOfTheFileIsMovedAside) {
    fs::create_directories(fs::path(file_) / "inside");
    ScopedLogCapture log;
    Settings::Open(file_);
    EXPECT_EQ(log->Count(LogLevel::Warning), 1u);
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_directory(fs::path(aside[0]) / "inside"));
    Settings::SetInt("A", 1);
    EXPECT_TRUE(Settings::Save());
}

TEST_F(SettingsTest, TwoBrokenFilesInOneSecondAreBothKept) {
    Put(file_, "first broken");
    Settings::Open(file_);
    Put(file_, "second broken");
    Settings::Open(file_);

    std::vector<std::string> kept;
    for (const auto& path : AsideFiles()) kept.push_back(Get(path));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first broken", "second broken"}));
}

TEST_F(SettingsTest, FailedSaveReportsAndKeepsValuesInMemory) {
    Put(dir_ / "blocker", "a file where the folder should be");
    Settings::Open((dir_ / "blocker" / "settings.json").string());
    Settings::SetInt("CurrentLevel", 12);

    ScopedLogCapture log;
    EXPECT_FALSE(Settings::Save());
    EXPECT_GE(log->Count(LogLevel::Error), 1u);
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 12);
    EXPECT_EQ(Get(dir_ / "blocker"), "a file where the folder should be");
}

TEST_F(SettingsTest, RefusesTextThatCannotBeSaved) {
    Settings::Open(file_);
    Settings::SetString("Name", "kept");
    ScopedLogCapture log;
    Settings::SetString("Name", "\xC3(");
    Settings::SetInt("\xFF", 1);
    EXPECT_EQ(log->Count(LogLevel::Error), 2u);
    EXPECT_EQ(Settings::GetString("Name"), "kept");
    EXPECT_TRUE(Settings::Save());
}

}  // namespace
}  // namespace engine
