// Files: atomic whole-text writes, size-limited reads (whole and mapped), folder listing, the data folder, safe names.
#include "engine/Files.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/Log.h"
#include "support/FileSizeLimit.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Exercises the file functions on a real temporary folder made anew for each test. The fixture
// writes, reads and lists with the standard library, so Files is checked against something other
// than itself. Failed writes must return false, log an error and leave the folder as it was.
// Process-wide state, such as the data folder override, environment variables and the file-size
// limit, is put back by the test or scope that changes it.
class FilesTest : public ::testing::Test {
protected:
    // The counter separates tests within a process and the process id separates processes. Ids get
    // reused, so leftovers under the same name are removed first.
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("ql-files-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // An empty name drops the data folder override, which is global and would otherwise leak into
    // later tests. Cleaning up with an error_code does not throw.
    void TearDown() override {
        Files::SetDataFolder("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    static void Put(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Directory iteration has no fixed order, so the names are sorted to make them comparable.
    static std::vector<std::string> Names(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(FilesTest, AtomicWriteReplacesWholeTextAndLeavesOnlyTheTarget) {
    const std::string path = PathOf("level_1.json");
    // Large and with a NUL, so a short write or a C-string copy would show.
    std::string big(300 * 1024, 'x');
    big[1234] = '\0';
    big += "end";

    ASSERT_TRUE(Files::WriteAllTextAtomic(path, big));
    EXPECT_EQ(Get(path), big);
    ASSERT_TRUE(Files::WriteAllTextAtomic(path, "short"));
    EXPECT_EQ(Get(path), "short");
    // Empty text is a valid write: it must leave an empty file, not the old text.
    ASSERT_TRUE(Files::WriteAllTextAtomic(path, ""));
    EXPECT_EQ(Get(path), "");
    // A temporary file left beside the target would show up in this list.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"level_1.json"});
}

TEST_F(FilesTest, AtomicWriteKeepsPermissionsOfTheReplacedFile) {
    const std::string path = PathOf("shared.json");
    Put(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    // The new text arrives in a temporary file that takes the old one's place, so without extra
    // care the target would end up with the temporary file's permissions.
    ASSERT_TRUE(Files::WriteAllTextAtomic(path, "new"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// Each case makes the write impossible in a different step; none may leave a temporary file or touch
// what was there.
TEST_F(FilesTest, AtomicWriteFailureReportsAndLeavesFolderAsItWas) {
    struct Case {
        const char* what;
        std::string target;
        std::string reason;   // what the player is told
    };
    Put(dir_ / "blocker", "i am a file");
    fs::create_directories(dir_ / "taken" / "inside");
    // The first two fail before there is a temporary file. In the third the temporary file can be
    // made, as its folder is fine, and only the final replacement fails, so this is the case that
    // needs cleaning up. The reasons end in the system's own error texts.
    const std::vector<Case> cases = {
        {"folder is a file", PathOf("blocker/level.json"), "creating the temporary file: Not a directory"},
        {"folder missing", PathOf("missing/level.json"), "creating the temporary file: No such file or directory"},
        {"target is a folder", PathOf("taken"), "replacing the old file: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLogCapture log;
        std::string reason;
        EXPECT_FALSE(Files::WriteAllTextAtomic(c.target, "text", &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(log->Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log->ContainsSubstring("Files: could not write " + c.target));
        // The list rules out a leftover temporary file and also shows that the folder called
        // missing was not created on the way.
        EXPECT_EQ(Names(dir_), (std::vector<std::string>{"blocker", "taken"}));
        EXPECT_EQ(Get(dir_ / "blocker"), "i am a file");
        EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
    }
}

// A disk that fills up mid-write (here: a file-size limit, which holds even for root) must not cost
// the old file.
TEST_F(FilesTest, AtomicWriteThatRunsOutOfSpaceKeepsOldFile) {
    const std::string path = PathOf("settings.json");
    Put(path, "old contents");

    // Declared outside the block so that the result outlasts the limit, which is lifted before the
    // file is read back.
    bool written;
    {
        testing_support::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        ScopedLogCapture log;
        // 64 KiB against a limit of 4096 bytes: the file can be created, but the write cannot
        // finish.
        written = Files::WriteAllTextAtomic(path, std::string(64 * 1024, 'n'));
        EXPECT_TRUE(log->ContainsSubstring("Files: could not write " + path + ": writing"));
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(Get(path), "old contents");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"settings.json"});
}

TEST_F(FilesTest, ReadAllTextAndMappedFileHonourSizeLimitAndReportFailures) {
    const std::string path = PathOf("level.json");
    Put(path, std::string(100, 'a'));

    EXPECT_EQ(Files::ReadAllText(path), std::string(100, 'a'));
    // The limit is inclusive: 100 bytes pass with 100 and fail with 99 in the cases below.
    EXPECT_EQ(Files::ReadAllText(path, 100), std::string(100, 'a'));   // exactly at the limit
    {
        MappedFile mapped(path, 100);
        ASSERT_EQ(mapped.size(), 100u);
        EXPECT_TRUE(mapped.mapped());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), mapped.size()), std::string(100, 'a'));
        MappedFile moved = std::move(mapped);  // the mapping moves with it and is released once
        // Looking at the moved-from object is intended here: it must be empty so that just one of
        // the two releases the mapping.
        EXPECT_TRUE(mapped.empty());
        EXPECT_EQ(moved.data()[99], 'a');
    }

    struct Case {
        const char* what;
        std::string path;
        std::uintmax_t limit;
    };
    fs::create_directories(dir_ / "folder");
    const std::vector<Case> cases = {
        {"over the limit", path, 99},
        {"missing", PathOf("missing.json"), Files::NoSizeLimit},
        {"a folder", PathOf("folder"), Files::NoSizeLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLogCapture log;
        EXPECT_EQ(Files::ReadAllText(c.path, c.limit), std::nullopt);
        EXPECT_TRUE(MappedFile(c.path, c.limit).empty());
        // One error from each of the two readers. ReadAllText() returns nullopt, which keeps a
        // failure apart from an empty file.
        EXPECT_EQ(log->Count(LogLevel::Error), 2u);
        EXPECT_TRUE(log->ContainsSubstring(c.path));
    }
}

TEST_F(FilesTest, ExistsAndDeleteTellFilesFromFolders) {
    const std::string file = PathOf("a.json");
    Put(file, "x");
    fs::create_directories(dir_ / "sub");

    EXPECT_TRUE(Files::Exists(file));
    EXPECT_FALSE(Files::Exists(PathOf("sub")));
    EXPECT_TRUE(Files::DirectoryExists(PathOf("sub")));

    ScopedLogCapture log;
    EXPECT_TRUE(Files::Delete(file));
    EXPECT_FALSE(Files::Exists(file));
    EXPECT_FALSE(Files::Delete(file));                // already gone: not an error
    // Deleting a missing file returns false but logs nothing at all, so callers need not check
    // first. Trying to delete a folder does log an error.
    EXPECT_EQ(log->Entries().size(), 0u);
    EXPECT_FALSE(Files::Delete(PathOf("sub")));       // folders are not deleted by accident
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
}

TEST_F(FilesTest, ListFilesFiltersByExtensionAndSortsByName) {
    for (const char* name : {"level_2.json", "level_10.json", "level_1.json", "notes.txt", "json"}) Put(dir_ / name, "");
    fs::create_directories(dir_ / "folder.json");

    // Sorting compares characters, not numbers: level_10 comes before level_2 because '1' is less
    // than '2'.
    const std::vector<std::string> expected = {PathOf("level_1.json"), PathOf("level_10.json"), PathOf("level_2.json")};
    EXPECT_EQ(Files::ListFiles(dir_.string(), ".json"), expected);
    // The leading dot is optional. The file named just json has no extension and is not matched,
    // and folder.json is left out as a folder.
    EXPECT_EQ(Files::ListFiles(dir_.string(), "json"), expected);
    // Without a filter all five files count, still without the folder.
    EXPECT_EQ(Files::ListFiles(dir_.string()).size(), 5u);
    EXPECT_TRUE(Files::ListFiles(PathOf("missing"), ".json").empty());
}

TEST_F(FilesTest, CreateDirectoriesMakesNestedFoldersAndReportsABlockingFile) {
    EXPECT_TRUE(Files::CreateDirectories(PathOf("a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b" / "c"));
    EXPECT_TRUE(Files::CreateDirectories(PathOf("a/b/c")));   // already there

    Put(dir_ / "file", "");
    ScopedLogCapture log;
    EXPECT_FALSE(Files::CreateDirectories(PathOf("file/sub")));
    EXPECT_TRUE(log->ContainsSubstring(PathOf("file/sub")));
}

TEST_F(FilesTest, CombineJoinsWithOneSeparator) {
    EXPECT_EQ(Files::Combine("a", "b.json"), "a/b.json");
    EXPECT_EQ(Files::Combine("a/", "b.json"), "a/b.json");
    EXPECT_EQ(Files::Combine("", "b.json"), "b.json");
    // An absolute second part replaces the first instead of being appended.
    EXPECT_EQ(Files::Combine("a", "/abs"), "/abs");
}

// Restores an environment variable when it goes out of scope.
class ScopedEnv {
public:
    // The old value is copied into a string because the pointer from getenv() may not survive the
    // setenv() below. A null value means that the variable is to be unset.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* name_;
    // Empty when the variable was not set, which is different from being set to an empty string;
    // the destructor needs this to choose between setenv() and unsetenv().
    std::optional<std::string> old_;
};

TEST_F(FilesTest, DataFolderFollowsXdgThenHomeThenOverride) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // An unset, empty or relative XDG_DATA_HOME falls back to .local/share under HOME.
    const std::vector<Case> cases = {
        {"/xdg/data", "/home/p", "/xdg/data/quarryleap"},
        {nullptr, "/home/p", "/home/p/.local/share/quarryleap"},
        {"", "/home/p", "/home/p/.local/share/quarryleap"},
        {"relative/data", "/home/p", "/home/p/.local/share/quarryleap"},   // not absolute: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        // Both variables are restored at the end of each round. The expected folder changes with
        // them, so DataFolder() must not hold on to an earlier answer.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Files::DataFolder(), c.expected);

        // The trailing slash is dropped from the stored folder. Clearing the override afterwards
        // brings back the folder from the environment.
        Files::SetDataFolder(PathOf("chosen/"));
        EXPECT_EQ(Files::DataFolder(), PathOf("chosen"));
        Files::SetDataFolder("");
        EXPECT_EQ(Files::DataFolder(), c.expected);
    }
}

TEST(FilesSafeName, AcceptsOnlyOneComponent) {
    // Dots are refused only when the whole name is one or two of them, so ..hidden and x..y pass.
    for (const char* good : {"level_3.json", "a", "..hidden", "x..y", "name with space"}) {
        EXPECT_TRUE(Files::IsSafeName(good)) << good;
    }
    // These are std::string because of the last entry: its length of 3 is given explicitly, since
    // a plain C string would end at the NUL and become the acceptable name a.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "/", "a\\b", std::string("a\0b", 3)}) {
        EXPECT_FALSE(Files::IsSafeName(bad)) << bad;
    }
}

}  // namespace
}  // namespace engine
