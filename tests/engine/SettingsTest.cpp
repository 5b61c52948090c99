// Settings: values survive Save and a fresh load, kinds stay apart, a broken file is kept aside, a
// file out of reach is left alone, a failed save says why, stale temporaries are cleared.
#include "engine/Settings.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Files.h"
#include "engine/Log.h"
#include "support/FileSizeLimit.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The store behind Settings is shared by the whole process, so each test gets a folder of its own
// and the store is reset both before and after it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running side by side and the counter separates
        // tests within one: process 4321 uses ql-settings-4321-0, then ql-settings-4321-1.
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("ql-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so an earlier run that was cut short may have left a folder with
        // the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Never the player's real data folder.
        Files::SetDataFolder((dir_ / "data").string());
        // Drops what an earlier test loaded. No file is opened here: a test either calls Open
        // itself or relies on the first use to load from the data folder set above.
        Settings::Reset();
        file_ = (dir_ / "settings.json").string();
    }
    void TearDown() override {
        Settings::Reset();
        Files::SetDataFolder("");
        // With an error code, remove_all reports a failed cleanup there instead of throwing
        // filesystem_error out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void Put(const fs::path& path, const std::string& text) {
        // Binary mode keeps the bytes exactly as given. The stream closes on return, so the text
        // is on disk before a test calls Open.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
        // empty string, so compare with known content to prove that it exists.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists hidden names and folders too, so a leftover temporary shows up. Sorted because
    // directory_iterator promises no order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> found;
        for (const auto& name : Names()) {
            // rfind with position 0 can match just at the start, so this is a prefix test. The
            // plain settings.json does not pass it.
            if (name.rfind("settings.json.corrupt-", 0) == 0) found.push_back((dir_ / name).string());
        }
        return found;
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(SettingsTest, ValuesSurviveSaveAndAFreshOpen) {
    // The value is itself JSON text with line breaks, quotes and backslashes, so it comes back
    // equal just when saving escapes it and loading undoes that exactly.
    const std::string progress = "{\n  \"coins\": 120,\n  \"name\": \"Rex \\\"the\\\" Red\"\n}";
    Settings::Open(file_);
    Settings::SetInt("CurrentLevel", 7);
    // The smallest int is written as a difference because 2147483648 does not fit an int before
    // the minus sign is applied.
    Settings::SetInt("Negative", -2147483647 - 1);
    Settings::SetString("GameProgress", progress);
    Settings::SetString("Unicode", "Dino \xF0\x9F\xA6\x96 caf\xC3\xA9");
    Settings::SetString("Empty", "");
    ASSERT_TRUE(Settings::Save());

    // Empties memory first, so the values checked below must come from the disk.
    Settings::Reset();
    Settings::Open(file_);
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 7);
    EXPECT_EQ(Settings::GetInt("Negative"), -2147483647 - 1);
    EXPECT_EQ(Settings::GetString("GameProgress"), progress);
    EXPECT_EQ(Settings::GetString("Unicode"), "Dino \xF0\x9F\xA6\x96 caf\xC3\xA9");
    EXPECT_TRUE(Settings::HasKey("Empty"));
    // A stored empty string counts as a value: the default is for keys that are absent.
    EXPECT_EQ(Settings::GetString("Empty", "default"), "");

    // The file is one readable, indented JSON object.
    const std::string text = Get(file_);
    EXPECT_NE(text.find("\n    \"CurrentLevel\": 7"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(text).size(), 5u);
    EXPECT_EQ(Names(), std::vector<std::string>{"settings.json"});   // no temporary file left behind
}

TEST_F(SettingsTest, FirstUseLoadsFromTheDataFolderAndSaveCreatesIt) {
    // No Open comes before this, so the set itself has to settle the path, and the save has to
    // create the data folder, which SetUp names but does not make.
    Settings::SetInt("FreezeTimerUses", 2);
    ASSERT_TRUE(Settings::Save());
    const std::string expected = Files::Combine(Files::DataFolder(), "settings.json");
    EXPECT_EQ(Settings::FilePath(), expected);
    EXPECT_TRUE(Files::Exists(expected));

    Settings::Reset();
    // The default 3 differs from the saved 2, so a load that silently failed would show.
    EXPECT_EQ(Settings::GetInt("FreezeTimerUses", 3), 2);
}

TEST_F(SettingsTest, IntAndStringAreDistinctKinds) {
    Settings::Open(file_);
    Settings::SetInt("Level", 5);
    Settings::SetString("Name", "5");
    ASSERT_TRUE(Settings::Save());
    Settings::Open(file_);   // a string that looks like a number must not come back as an int
    EXPECT_EQ(Settings::GetString("Name"), "5");
    EXPECT_EQ(Settings::GetInt("Level"), 5);

    Settings::SetString("Level", "now text");   // a set replaces the value whatever its kind
    EXPECT_EQ(Settings::GetString("Level"), "now text");

    // Read as the wrong kind: the default, the key reset alone, its text kept aside and reported.
    EXPECT_EQ(Settings::GetInt("Level", 9), 9);
    EXPECT_FALSE(Settings::HasKey("Level"));
    EXPECT_EQ(Settings::GetString("Level.unreadable"), "now text");
    EXPECT_EQ(Settings::GetString("Name", "none"), "5");
    EXPECT_EQ(Settings::TakeUnreadable(), std::vector<std::string>{"Level"});
}

// One odd value costs only itself: the keys beside it are read, a key nobody reads is written back
// as it was, and a key read as an int is reset with its text kept under "<key>.unreadable".
TEST_F(SettingsTest, ABadValueCostsOnlyItself) {
    struct Case {
        const char* value;
        const char* keptText;   // under "CurrentLevel.unreadable"
    };
    const Case cases[] = {{"1.5", "1.5"},     {"true", "true"},   {"null", "null"},   {"[1]", "[1]"},
                          {"{\"x\": 1}", "{\"x\":1}"}, {"2147483648", "2147483648"}, {"-2147483649", "-2147483649"},
                          {"1e30", "1e+30"},  {"\"3\"", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string text = std::string("{\"CurrentLevel\": ") + c.value +
                                 ", \"GameProgress\": \"{}\", \"MyModNote\": " + c.value + ", \"FreezeTimerUses\": 2}";
        Put(file_, text);
        ScopedLogCapture log;
        Settings::Open(file_);
        EXPECT_TRUE(AsideFiles().empty());
        EXPECT_EQ(Settings::GetInt("FreezeTimerUses", 3), 2);
        EXPECT_EQ(Settings::GetString("GameProgress"), "{}");
        EXPECT_TRUE(Settings::TakeUnreadable().empty());
        EXPECT_EQ(Settings::GetInt("CurrentLevel", 1), 1);
        EXPECT_EQ(Settings::GetString("CurrentLevel.unreadable"), c.keptText);
        EXPECT_EQ(Settings::TakeUnreadable(), std::vector<std::string>{"CurrentLevel"});
        EXPECT_TRUE(Settings::TakeUnreadable().empty());   // reported once

        ASSERT_TRUE(Settings::Save());
        const auto saved = nlohmann::json::parse(Get(file_));
        EXPECT_EQ(saved.at("MyModNote"), nlohmann::json::parse(c.value));   // untouched, though never read
        EXPECT_FALSE(saved.contains("CurrentLevel"));
        EXPECT_EQ(saved.at("CurrentLevel.unreadable"), c.keptText);
        EXPECT_EQ(saved.at("FreezeTimerUses"), 2);
    }
}

// One player action is one write: the saves asked inside it (nested actions too) wait for its end.
TEST_F(SettingsTest, AnActionWritesOnceAtItsEnd) {
    Settings::Open(file_);
    Settings::SetInt("Coins", 100);
    ASSERT_TRUE(Settings::Save());
    int saves = 0;
    const auto counted = Settings::OnSaved().Add([&] { ++saves; });
    {
        Settings::Action purchase;
        Settings::SetInt("Coins", 0);
        EXPECT_TRUE(Settings::Save());
        {
            Settings::Action grant;
            Settings::SetInt("FreezeTimerUses", 3);
            EXPECT_TRUE(Settings::Save());
        }
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(Get(file_).find("FreezeTimerUses"), std::string::npos);   // not even half of it yet
        EXPECT_NE(Get(file_).find("\"Coins\": 100"), std::string::npos);
    }
    EXPECT_EQ(saves, 1);
    Settings::Open(file_);
    EXPECT_EQ(Settings::GetInt("Coins", -1), 0);
    EXPECT_EQ(Settings::GetInt("FreezeTimerUses", -1), 3);
    {
        Settings::Action nothingAsked;   // an action that saved nothing writes nothing
        Settings::SetInt("Coins", 7);
    }
    EXPECT_EQ(saves, 1);
    Settings::OnSaved().Remove(counted);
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
    // Opening the same file again replaces the values in memory with those on disk, so this checks
    // what the save wrote.
    Settings::Open(file_);
    EXPECT_FALSE(Settings::HasKey("A"));
    EXPECT_EQ(Settings::GetInt("B"), 2);

    Settings::DeleteAll();
    // The deletion reaches the disk with this save. Without it the Open below would bring B back
    // from the earlier one.
    ASSERT_TRUE(Settings::Save());
    Settings::Open(file_);
    EXPECT_FALSE(Settings::HasKey("B"));
    EXPECT_FALSE(Settings::HasKey("C"));
}

TEST_F(SettingsTest, MissingFileStartsEmptySilently) {
    // The capture starts before Open so that a message logged during the load would be caught.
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
        const auto unreadable = Settings::TakeUnreadable();   // the player is told, once
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0], "settings.json (kept as " + fs::path(aside[0]).filename().string() + ")");

        // The store carries on: a save writes a fresh file and keeps the broken one.
        Settings::SetInt("CurrentLevel", 4);
        ASSERT_TRUE(Settings::Save());
        Settings::Open(file_);
        EXPECT_EQ(Settings::GetInt("CurrentLevel"), 4);
        EXPECT_EQ(Get(aside[0]), bytes);
    }
}

TEST_F(SettingsTest, UnreadableEntryInPlaceOfTheFileIsMovedAside) {
    // A folder stands where the file should be, and it is not empty, so it has to be moved whole;
    // the check for "inside" at its new place proves that its content went along.
    fs::create_directories(fs::path(file_) / "inside");
    ScopedLogCapture log;
    Settings::Open(file_);
    EXPECT_EQ(log->Count(LogLevel::Warning), 1u);
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_directory(fs::path(aside[0]) / "inside"));
    Settings::SetInt("A", 1);
    // Moving the folder away freed the path, so a regular file can now be written there.
    EXPECT_TRUE(Settings::Save());
}

TEST_F(SettingsTest, TwoBrokenFilesInOneSecondAreBothKept) {
    Put(file_, "first broken");
    Settings::Open(file_);
    // The first Open moved its file away, so this writes a new one at the same path. Were both
    // given one aside name, the second could replace the first.
    Put(file_, "second broken");
    Settings::Open(file_);

    std::vector<std::string> kept;
    // The contents are compared because the test cannot know the aside names ahead.
    for (const auto& path : AsideFiles()) kept.push_back(Get(path));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first broken", "second broken"}));
}

// A save that fails says why (for the player), keeps the values, and the next save tries again.
TEST_F(SettingsTest, FailedSaveTellsWhyAndTheNextSaveTriesAgain) {
    // A regular file sits where a parent folder is needed, so making "data" below it fails with
    // "Not a directory", whatever rights the user has.
    const fs::path blocker = dir_ / "blocker";
    Put(blocker, "a file where the folder should be");
    const std::string folder = (blocker / "data").string();
    Settings::Open((blocker / "data" / "settings.json").string());
    Settings::SetInt("CurrentLevel", 12);

    std::vector<std::string> heard;
    const auto failedId = Settings::OnSaveFailed().Add([&](const std::string& why) { heard.push_back("failed: " + why); });
    const auto savedId = Settings::OnSaved().Add([&] { heard.push_back("saved"); });
    {
        ScopedLogCapture log;
        EXPECT_FALSE(Settings::Save());
        EXPECT_FALSE(Settings::Save());   // tried again, not remembered as hopeless
        // A lower bound: each of the two attempts must log an error, but the number of lines per
        // attempt is left open.
        EXPECT_GE(log->Count(LogLevel::Error), 2u);
    }
    const std::string why = "the folder " + folder + " cannot be made (Not a directory)";
    EXPECT_EQ(Settings::LastSaveError(), why);
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 12);
    EXPECT_EQ(Get(blocker), "a file where the folder should be");

    fs::remove(blocker);   // the player frees the way
    // The blocker is gone, so this save has to create both "blocker" and "data" before it can
    // write. Success also clears the last error.
    EXPECT_TRUE(Settings::Save());
    EXPECT_EQ(Settings::LastSaveError(), "");
    Settings::Open((blocker / "data" / "settings.json").string());
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 12);
    EXPECT_EQ(heard, (std::vector<std::string>{"failed: " + why, "failed: " + why, "saved"}));
    // Both handlers hold a reference to the local vector heard, so they are taken off before it
    // goes out of scope.
    Settings::OnSaveFailed().Remove(failedId);
    Settings::OnSaved().Remove(savedId);
}

// The disk fills up while a save writes over the saved progress (here: a file-size limit, which
// holds even for root): the old file stays whole and loads as it was.
TEST_F(SettingsTest, SaveThatRunsOutOfSpaceKeepsTheOldFileWhole) {
    Settings::Open(file_);
    Settings::SetInt("CurrentLevel", 9);
    Settings::SetString("Name", "Rex");
    ASSERT_TRUE(Settings::Save());
    // The exact bytes of the good save, to show later that the failed one changed nothing.
    const std::string old = Get(file_);

    Settings::SetInt("CurrentLevel", 10);
    // 65,536 bytes, sixteen times the 4,096 the limit allows, so the write must fail partway.
    Settings::SetString("GameProgress", std::string(64 * 1024, 'p'));  // far past the limit below
    // Declared outside the block so that the result is checked after the limit's scope has ended.
    bool written;
    {
        testing_support::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        ScopedLogCapture log;
        written = Settings::Save();
    }

    EXPECT_FALSE(written);
    EXPECT_NE(Settings::LastSaveError(), "");
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 10) << "the values in memory stay";
    EXPECT_EQ(Get(file_), old);
    // A single name in the folder means that the half-written temporary was removed when the save
    // failed.
    EXPECT_EQ(Names(), std::vector<std::string>{"settings.json"});
    // Memory still holds level 10; the reset and reload show that the disk kept level 9.
    Settings::Reset();
    Settings::Open(file_);
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 9);
    EXPECT_EQ(Settings::GetString("Name"), "Rex");
    EXPECT_FALSE(Settings::HasKey("GameProgress"));
}

// Deep nesting is refused before any value is built; brackets inside a string are text, not nesting.
TEST_F(SettingsTest, NestingPastTheLimitIsRefusedBeforeParsing) {
    const std::string deep = "{\"Junk\": " + std::string(50000, '[') + std::string(50000, ']') + "}";
    const std::string atLimit = "{\"A\": " + std::string(63, '[') + std::string(63, ']') + "}";
    const std::string inText = "{\"Name\": \"" + std::string(200, '[') + "\\\"{\", \"CurrentLevel\": 3}";
    struct Case {
        const char* what;
        std::string text;
        std::string warning;   // empty: read as it is
    };
    for (const Case& c : {Case{"50,000 arrays", deep, "arrays and objects are nested deeper than 64 levels (at Junk"},
                          Case{"64 levels, the limit", atLimit, ""},
                          Case{"brackets in a string", inText, ""}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Put(file_, c.text);
        ScopedLogCapture log;
        Settings::Open(file_);
        if (c.warning.empty()) {
            EXPECT_TRUE(log->Entries().empty());
            EXPECT_TRUE(AsideFiles().empty());
            if (c.text == inText) {
                EXPECT_EQ(Settings::GetInt("CurrentLevel"), 3);
                EXPECT_EQ(Settings::GetString("Name"), std::string(200, '[') + "\"{");
            }
            continue;
        }
        ASSERT_EQ(AsideFiles().size(), 1u);
        EXPECT_EQ(Get(AsideFiles()[0]), c.text);
        EXPECT_TRUE(log->ContainsSubstring("is unreadable (" + c.warning)) << log->Entries().at(0).text;
    }
}

// A kill during a save leaves our hidden temporary file; the next load clears ours and nobody
// else's: not a live writer's, not another file's, not a link or a folder that merely looks like one.
TEST_F(SettingsTest, LoadingRemovesOnlyOurOwnStaleTemporaries) {
    // Makes the id of a process that has certainly ended. The waitpid below is needed, since an
    // ended child that has not been waited for still holds its id.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string me = std::to_string(::getpid());
    // The parent is another process that is alive during the test, so its id stands for a writer
    // at work.
    const std::string live = std::to_string(::getppid());
    const fs::path elsewhere = dir_ / "elsewhere.txt";
    Put(elsewhere, "not ours");

    enum Kind { File, OldFile, Link, Folder };
    struct Case {
        std::string name;
        Kind kind;
        bool removed;
    };
    // A temporary of ours has three numbers after "tmp-", the first being the writer's process id.
    // The names with "x", with two numbers and with four miss that form and must stay, even where
    // the process is gone.
    const std::vector<Case> cases = {
        {".settings.json.tmp-" + std::to_string(gone) + "-0-123456", File, true},   // its writer was killed
        {".settings.json.tmp-" + me + "-3-99", File, true},          // a run before us had our number
        {".settings.json.tmp-" + live + "-0-1", File, false},        // a live writer's, mid-save
        {".settings.json.tmp-" + live + "-0-2", OldFile, true},      // untouched for hours: abandoned
        {".other.json.tmp-" + std::to_string(gone) + "-0-1", File, false},
        {".settings.json.tmp-x", File, false},
        {".settings.json.tmp-" + std::to_string(gone) + "-0", File, false},
        {".settings.json.tmp-" + std::to_string(gone) + "-0-1-2", File, false},
        {".settings.json.tmp-" + std::to_string(gone) + "-0-7", Link, false},
        {".settings.json.tmp-" + std::to_string(gone) + "-0-8", Folder, false},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / c.name;
        // The link and the folder carry perfectly good names and a dead writer's id, so their type
        // alone must protect them.
        if (c.kind == Link) {
            fs::create_symlink(elsewhere, path);
        } else if (c.kind == Folder) {
            fs::create_directories(path);
        } else {
            Put(path, "{\"half\": ");
        }
        // Three hours of age must be enough for removal although the process named in the file is
        // alive.
        if (c.kind == OldFile) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(3));
    }
    Put(file_, "{\"CurrentLevel\": 5}");

    Settings::Open(file_);
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // symlink_status looks at the link itself; plain status would follow it and report on its
        // target.
        EXPECT_EQ(fs::symlink_status(dir_ / c.name, ec).type() == fs::file_type::not_found, c.removed);
    }
    EXPECT_EQ(Get(elsewhere), "not ours");
}

// Root reads everything, so the case runs in a child process under an ordinary user id. Codes
// from the child: 0 passed, 77 no ordinary user to be, others name the check that failed.
TEST_F(SettingsTest, AFileWeMayNotReadIsLeftAloneAndNeverSavedOver) {
    const std::string original = "{\"CurrentLevel\": 9}";
    Put(file_, original);
    // Another user may enter and write the folder while the file has no rights at all. A save
    // refused below is then due to the unreadable file, not to the folder.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(file_, fs::perms::none);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first: once the user id is given up, the process may no longer
        // change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        ::_exit([&]() -> int {
            ScopedLogCapture log;
            Settings::Open(file_);
            if (Settings::HasKey("CurrentLevel")) return 2;
            if (!log->ContainsSubstring("Settings: " + file_ + " cannot be read (Permission denied); left it as it is"))
                return 3;
            if (log->Count(LogLevel::Warning) != 0) return 4;   // nothing moved aside
            Settings::SetInt("CurrentLevel", 1);
            // The store holds none of the file's content, so saving now would replace progress
            // that was never loaded.
            if (Settings::Save()) return 5;
            if (Settings::LastSaveError() != "no permission to read " + file_) return 6;
            return 0;
        }());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed in the child";
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Get(file_), original);
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(SettingsTest, RefusesTextThatCannotBeSaved) {
    Settings::Open(file_);
    Settings::SetString("Name", "kept");
    ScopedLogCapture log;
    // The byte C3 opens a two-byte UTF-8 character, but "(" cannot continue one. The next line
    // tries a bad key, as the byte FF occurs nowhere in UTF-8.
    Settings::SetString("Name", "\xC3(");
    Settings::SetInt("\xFF", 1);
    EXPECT_EQ(log->Count(LogLevel::Error), 2u);
    // A refused set leaves the earlier value in place, and the store can still be saved.
    EXPECT_EQ(Settings::GetString("Name"), "kept");
    EXPECT_TRUE(Settings::Save());
}

}  // namespace
}  // namespace engine
