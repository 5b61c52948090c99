// Renumbering the level folder into level_1 ... level_n: gaps, repeats, numbers below 1, files that
// are not levels, entries that are not files, failed writes, and a property test over random folders
// that no level is ever lost.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelValidator.h"
#include "support/FileSizeLimit.h"
#include "support/TempContent.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::ScopedLogCapture;
using Folder = std::map<std::string, std::string>;  // file name -> bytes

// The two closing lines of a pass. Tests search for them in the captured log, and the failed-write
// test requires that neither appears, so a change in wording must be made here too.
const std::string REORDERED = "Level files have been reordered and fixed";
const std::string IN_ORDER = "All level files are properly sequenced";

// A level told apart from the others by its time limit (the marker).
LevelData Record(int levelNumber, int marker) {
    LevelData level;
    level.levelNumber = levelNumber;
    // The marker must survive renumbering unchanged, while levelNumber may be rewritten. Marker 12
    // gives a time limit of 12.0 and true in the dinosaur's last field; 13 gives 13.0 and false.
    level.timeLimit = static_cast<float>(marker);
    level.dinosaurs = {{0, 1, DinosaurColor::Green, marker % 2 == 0}};
    return level;
}
// The two layouts make a rewrite visible in the bytes. Input files are mostly written compact and
// a renumbered file comes back pretty, so an expected Compact(1, 11) says that level 1 was never
// written, and Pretty(2, 13) that marker 13 was written out as level 2.
std::string Compact(int levelNumber, int marker) { return LevelJson::ToJson(Record(levelNumber, marker), false); }
std::string Pretty(int levelNumber, int marker) { return LevelJson::ToJson(Record(levelNumber, marker), true); }

// Takes a snapshot of the folder's direct entries, without descending into subfolders. The map
// sorts by name, so two snapshots compare equal whatever order the directory iterator yields.
Folder ReadFolder(const fs::path& dir) {
    Folder folder;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Folders, broken links and named pipes are skipped. For a pipe this matters beyond the
        // comparison: opening one for reading would block until a writer came.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        // For an empty file this insertion sets the fail bit on s, but str() still returns the
        // empty string, so the file is recorded with no bytes instead of going missing.
        s << in.rdbuf();
        folder[entry.path().filename().string()] = s.str();
    }
    return folder;
}

void WriteFolder(const fs::path& dir, const Folder& files) {
    // Each stream is a temporary that closes at the end of its statement, so the bytes are on file
    // before the code under test runs. The folder must already exist: an ofstream creates no
    // directories, and a failed open passes silently here.
    for (const auto& [name, text] : files) std::ofstream(dir / name, std::ios::binary) << text;
}

// Used for failure messages only. Each text is cut to its first 60 bytes to keep them short, so
// two files that differ later on look the same here although the comparison failed.
std::string Describe(const Folder& folder) {
    std::string out;
    for (const auto& [name, text] : folder) out += "  " + name + ": " + text.substr(0, 60) + "\n";
    return out;
}

class RenumberTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each TEST_F, so tests don't see each other's files.
    // Cases looped over inside one test do share it and have to clear the folder themselves.
    testing_support::TempContent content;
    fs::path Levels() const { return content.root() / "Assets/Resources/Levels"; }
};

// The log lines listed must be present at their level; further lines don't fail a case.
struct RenumberCase {
    const char* name;
    Folder before;
    Folder after;  // the whole folder afterwards, byte for byte
    std::vector<std::pair<LogLevel, std::string>> log;
};

TEST_F(RenumberTest, FolderIsRenumberedWithoutLosingALevel) {
    // The number in the file name sets the order, not the one inside: level_-1.json holds 7 and
    // still becomes level 1. On a tie the name decides: level_02.json sorts before level_2.json
    // because '0' comes before '2', so marker 12 gets number 2 and marker 13 gets 3. A broken
    // level_2.json keeps its number, so level_3.json is already right and level_5.json moves to 4.
    const RenumberCase cases[] = {
        {"a gap closes; moved files lose their .meta companions",
         {{"level_1.json", Compact(1, 11)},
          {"level_3.json", Compact(3, 13)},
          {"level_3.json.meta", "m"},
          {"level_4.json", Compact(4, 14)},
          {"level_4.json.meta", "m"}},
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", Pretty(2, 13)}, {"level_3.json", Pretty(3, 14)}},
         {{LogLevel::Info, REORDERED}}},
        {"a wrong number inside is rewritten in place",
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", Compact(5, 12)}, {"level_2.json.meta", "m"}},
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", Pretty(2, 12)}},
         {{LogLevel::Info, REORDERED}}},
        {"once one file is rewritten, every later one is too",
         {{"level_1.json", Compact(4, 11)}, {"level_2.json", Compact(2, 12)}},
         {{"level_1.json", Pretty(1, 11)}, {"level_2.json", Pretty(2, 12)}},
         {{LogLevel::Info, REORDERED}}},
        {"a folder in order is not touched",
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", Compact(2, 12)}, {"level_2.json.meta", "m"},
          {"README.md", "notes"}},
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", Compact(2, 12)}, {"level_2.json.meta", "m"},
          {"README.md", "notes"}},
         {{LogLevel::Info, IN_ORDER}}},
        {"repeated numbers keep both levels, in name order",
         {{"level_1.json", Compact(1, 11)}, {"level_02.json", Compact(2, 12)}, {"level_2.json", Compact(2, 13)}},
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", Pretty(2, 12)}, {"level_3.json", Pretty(3, 13)}},
         {{LogLevel::Info, REORDERED}}},
        {"numbers below 1 come first and push the others up",
         {{"level_-1.json", Compact(7, 11)}, {"level_0.json", Compact(0, 12)}, {"level_1.json", Compact(1, 13)}},
         {{"level_1.json", Pretty(1, 11)}, {"level_2.json", Pretty(2, 12)}, {"level_3.json", Pretty(3, 13)}},
         {{LogLevel::Info, REORDERED}}},
        {"a file that is not a level record stays, and its number is skipped",
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", "{ broken"}, {"level_3.json", Compact(3, 13)},
          {"level_5.json", Compact(5, 15)}},
         {{"level_1.json", Compact(1, 11)}, {"level_2.json", "{ broken"}, {"level_3.json", Compact(3, 13)},
          {"level_4.json", Pretty(4, 15)}},
         {{LogLevel::Error, "Not a valid level record, left untouched: level_2"}, {LogLevel::Info, REORDERED}}},
        {"names that do not qualify stay as they are",
         {{"junk.json", Compact(4, 14)}, {"my_level_2.json", Compact(2, 12)}, {"level_x.json", Compact(1, 11)},
          {"level_3.json", Compact(3, 13)}},
         {{"junk.json", Compact(4, 14)}, {"my_level_2.json", Compact(2, 12)}, {"level_x.json", Compact(1, 11)},
          {"level_1.json", Pretty(1, 13)}},
         {{LogLevel::Error, "Invalid level filename format: junk"},
          {LogLevel::Error, "Invalid level filename format: my_level_2"},
          {LogLevel::Error, "Invalid level filename format: level_x"},
          {LogLevel::Info, REORDERED}}},
        {"other spellings of a number become level_n.json",
         {{"level_01.json", Compact(1, 11)}, {"foo_2.json", Compact(2, 12)}, {"level_3.txt", Compact(3, 13)}},
         {{"level_1.json", Pretty(1, 11)}, {"level_2.json", Pretty(2, 12)}, {"level_3.json", Pretty(3, 13)}},
         {{LogLevel::Info, REORDERED}}},
    };
    for (const RenumberCase& c : cases) {
        // Without this wipe, files left by the previous case would be numbered along with this
        // one's.
        fs::remove_all(Levels());
        fs::create_directories(Levels());
        WriteFolder(Levels(), c.before);
        // A new capture for each case, so a line logged by an earlier case can't satisfy this one.
        ScopedLogCapture log;
        LevelValidator::ValidateAllLevels();
        const Folder after = ReadFolder(Levels());
        // Comparing whole maps catches a lost file, an extra one and a changed byte alike. EXPECT
        // rather than ASSERT lets the remaining cases run after a mismatch.
        EXPECT_EQ(after, c.after) << c.name << "\ngot:\n" << Describe(after) << "want:\n" << Describe(c.after);
        for (const auto& [level, line] : c.log) EXPECT_TRUE(log->Contains(level, line)) << c.name << ": " << line;
    }
}

TEST_F(RenumberTest, ReportNamesEveryMoveAndEveryFileLeftAlone) {
    // Number 2 is held by a file whose text is an array, not a level. So level_1.json and
    // level_3.json already stand where they belong, and only level_5.json moves, to the next free
    // number, 4.
    WriteFolder(Levels(), {{"level_1.json", Compact(1, 11)},
                           {"level_3.json", Compact(3, 13)},
                           {"level_5.json", Compact(5, 15)},
                           {"junk.json", Compact(0, 10)},
                           {"level_2.json", "[]"}});
    const LevelValidator::RenumberReport report = LevelValidator::RenumberLevelFiles(Levels().string());
    ASSERT_EQ(report.moved.size(), 1u);
    EXPECT_EQ(report.moved[0].from, "level_5.json");
    EXPECT_EQ(report.moved[0].to, "level_4.json");
    EXPECT_EQ(report.moved[0].oldLevelNumber, 5);
    EXPECT_EQ(report.moved[0].newLevelNumber, 4);
    ASSERT_EQ(report.untouched.size(), 2u);
    // Reading by index pins the order of the report too: junk.json comes before level_2.json.
    EXPECT_EQ(report.untouched[0].name, "junk.json");
    EXPECT_EQ(report.untouched[0].reason, "invalid level filename format");
    EXPECT_EQ(report.untouched[1].name, "level_2.json");
    EXPECT_EQ(report.untouched[1].reason, "not a valid level record");
    EXPECT_TRUE(report.rewritten);
    // Files left alone because they are not levels don't make a pass incomplete; the next test
    // shows what does.
    EXPECT_TRUE(report.complete);
}

// A write that fails leaves the level where it was, the level that would have moved onto its name
// waits rather than overwrite it, and the outcome says that the folder is not in sequence.
TEST_F(RenumberTest, FailedWriteKeepsTheLevelAndBlocksMovesOntoIt) {
    // There is no level 1, so both files have to move: level_2.json to level_1.json first, which
    // would free the name that level_3.json needs.
    const Folder before = {{"level_2.json", Compact(2, 12)}, {"level_3.json", Compact(3, 13)}};
    WriteFolder(Levels(), before);
    ScopedLogCapture log;
    LevelValidator::RenumberReport report;
    {
        // With no file allowed to grow, writing the new level_1.json fails. The inner braces lift
        // the limit as soon as the call returns, so the checks below run without it; report is
        // declared outside them to outlive the limit.
        const testing_support::ScopedFileSizeLimit noGrowth(0);
        report = LevelValidator::RenumberLevelFiles(Levels().string());
    }

    EXPECT_EQ(ReadFolder(Levels()), before);
    EXPECT_FALSE(report.complete);
    // Both kinds of failure count: the level whose write failed and the one that had to wait for
    // its name.
    EXPECT_EQ(report.failed, 2u);
    EXPECT_TRUE(report.moved.empty());
    ASSERT_EQ(report.untouched.size(), 2u);
    // rfind with position 0 can only match at the start, so this is a prefix test. Whatever
    // follows the file name in the reason is left open and printed on failure.
    EXPECT_EQ(report.untouched[0].reason.rfind("could not write level_1.json", 0), 0u) << report.untouched[0].reason;
    // level_2.json still holds marker 12 because its own move failed. Writing marker 13 over it
    // would have lost a level.
    EXPECT_EQ(report.untouched[1].reason, "level_2.json is still taken");
    EXPECT_TRUE(log->ContainsSubstring("Could not renumber level_2.json to level_1.json; it was left untouched"));
    EXPECT_TRUE(log->Contains(LogLevel::Error,
                              "Could not renumber level_3.json: level_2.json is still taken; it was left untouched"));
    const std::string outcome = "Level files are not in sequence: 2 levels could not be given their numbers";
    EXPECT_EQ(LevelValidator::RenumberOutcome(report), outcome);
    EXPECT_TRUE(log->Contains(LogLevel::Error, outcome));
    EXPECT_FALSE(log->ContainsSubstring(IN_ORDER));
    EXPECT_FALSE(log->ContainsSubstring(REORDERED));
}

// What stands under a name renumber did not write keeps that name, whatever it is; the number is
// skipped and the entry reported.
TEST_F(RenumberTest, EntriesItDidNotWriteAreNeverReplaced) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can't capture anything; that is why the
        // content root is passed in beside the path to create. The void return is what allows
        // ASSERT_EQ in the pipe case, where a failure leaves only the lambda.
        void (*make)(const fs::path& at, const fs::path& root);
        const char* reason;
        fs::file_type type;  // what must still stand there, links not followed
    };
    const Case cases[] = {
        {"a broken link", [](const fs::path& at, const fs::path& root) { fs::create_symlink(root / "nowhere.json", at); },
         "a link to nothing, not a level file", fs::file_type::symlink},
        {"a link to a folder",
         [](const fs::path& at, const fs::path& root) {
             // The target lies outside the level folder, so the link is the only extra entry that
             // the renumbering meets.
             fs::create_directories(root / "elsewhere");
             fs::create_directory_symlink(root / "elsewhere", at);
         },
         "a link to a folder, not a level file", fs::file_type::symlink},
        {"a named pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         "a named pipe, not a level file", fs::file_type::fifo},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "a folder, not a level file",
         fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Levels());
        fs::create_directories(Levels());
        WriteFolder(Levels(), {{"level_1.json", Compact(1, 11)}, {"level_4.json", Compact(4, 14)}});
        // The entry takes number 2, between a level already in place and one that must move, so
        // level_4.json has to end as level_3.json and not as level_2.json.
        c.make(Levels() / "level_2.json", content.root());
        ScopedLogCapture log;
        const LevelValidator::RenumberReport report = LevelValidator::RenumberLevelFiles(Levels().string());

        // symlink_status looks at the link itself. status would follow it and report the broken
        // link as not found and the other as a directory, hiding whether the link had been
        // replaced.
        EXPECT_EQ(fs::symlink_status(Levels() / "level_2.json").type(), c.type);
        // ReadFolder skips the four kinds of entry made here, so this compares the level files
        // only; the line above covers the entry.
        EXPECT_EQ(ReadFolder(Levels()), (Folder{{"level_1.json", Compact(1, 11)}, {"level_3.json", Pretty(3, 14)}}));
        ASSERT_EQ(report.untouched.size(), 1u);
        EXPECT_EQ(report.untouched[0].name, "level_2.json");
        EXPECT_EQ(report.untouched[0].reason, c.reason);
        EXPECT_TRUE(report.complete);
        EXPECT_TRUE(log->Contains(LogLevel::Error, std::string("Left untouched: level_2.json: ") + c.reason));
    }
}

TEST_F(RenumberTest, EveryRemovedMetaFileAndEveryOddNameIsReported) {
    // A real line break stands before the 7. std::stoi would skip it as white space and read 7,
    // but the name is expected not to qualify.
    const std::string newline = "level_\n7.json";
    WriteFolder(Levels(), {{"level_1.json", Compact(1, 11)},
                           {"level_3.json", Compact(3, 13)},
                           {"level_3.json.meta", "m"},
                           {"level_4.json", Compact(4, 14)},
                           {"level_13.JSON", Compact(13, 23)},
                           {"level_9.Txt", Compact(9, 19)},
                           {newline, Compact(7, 17)}});
    fs::create_directory(Levels() / "level_4.json.meta");  // not a file: stays
    ScopedLogCapture log;
    const LevelValidator::RenumberReport report = LevelValidator::RenumberLevelFiles(Levels().string());

    // level_3.json becomes 2 and level_4.json becomes 3. The files ending in .JSON and .Txt take
    // no number, since the extension is matched by case.
    ASSERT_EQ(report.moved.size(), 2u);
    EXPECT_EQ(report.moved[0].from, "level_3.json");
    EXPECT_EQ(report.moved[0].removedMeta, "level_3.json.meta");
    EXPECT_EQ(report.moved[1].from, "level_4.json");
    // Empty means that no companion was removed: the .meta entry beside level_4.json is a folder,
    // so it stays and is reported as untouched instead.
    EXPECT_EQ(report.moved[1].removedMeta, "");
    EXPECT_FALSE(fs::exists(Levels() / "level_3.json.meta"));
    EXPECT_TRUE(fs::is_directory(Levels() / "level_4.json.meta"));

    std::map<std::string, std::string> untouched(
        {{newline, "invalid level filename format"},
         {"level_13.JSON", "extension .JSON is not one the loader serves (.json, .txt)"},
         {"level_9.Txt", "extension .Txt is not one the loader serves (.json, .txt)"},
         {"level_4.json.meta", "a folder, not a file"}});
    // Keyed by name, so unlike the index checks above this one doesn't depend on the order of the
    // report.
    std::map<std::string, std::string> got;
    for (const auto& file : report.untouched) got[file.name] = file.reason;
    EXPECT_EQ(got, untouched);
    EXPECT_TRUE(fs::exists(Levels() / "level_13.JSON"));
    // Log lines and the tool's output hold each name on one line.
    EXPECT_EQ(LevelValidator::PrintableName(newline), "level_\\n7.json");
    // The input is four bytes: a, the control byte 1, a backslash and b. The control byte is
    // spelled out as \x01 and the backslash is doubled, so an escape can't be confused with the
    // same characters in a real name.
    EXPECT_EQ(LevelValidator::PrintableName(std::string("a\x01\\b", 4)), "a\\x01\\\\b");
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Invalid level filename format: level_\\n7"));
    EXPECT_TRUE(log->Contains(LogLevel::Info, REORDERED));
}

// ---- property: random folders ---------------------------------------------------------------------

struct NameChoice {
    std::string name;  // without extension
    bool qualifies;    // two pieces around one '_', the second a whole number
};

// The names overlap on purpose in their numbers: level_3, level_03 and _3 all mean 3, so random
// folders contain repeats as well as gaps and numbers below 1.
std::vector<NameChoice> NamePool() {
    std::vector<NameChoice> pool;
    for (int n = -2; n <= 9; ++n) pool.push_back({"level_" + std::to_string(n), true});
    for (int n = 0; n <= 6; ++n) pool.push_back({"level_0" + std::to_string(n), true});
    for (const char* name : {"level_007", "foo_4", "_3"}) pool.push_back({name, true});
    // Each fails in its own way: no underscore, two underscores, a letter for the number, nothing
    // after the underscore, a letter after the digit, and a number too large for a 32-bit int.
    for (const char* name : {"junk", "my_level_3", "level_x", "level_", "level_3a", "level_99999999999"})
        pool.push_back({name, false});
    return pool;
}

// Texts that must be refused as levels: two that are not JSON at all, an array, a grid with a zero
// side, and a string where a number belongs. The pick(0, 4) below relies on there being five.
const char* const BAD_TEXTS[] = {"{ broken", "", "[1, 2]", R"({"gridSize": {"x": 0, "y": 3}})",
                                 R"({"benchSlots": "five"})"};

// Gives a level an identity that renumbering can't change: the number is zeroed and the layout is
// always compact. The parameter is a copy, so the caller's level keeps its number.
std::string WithoutNumber(LevelData level) {
    level.levelNumber = 0;
    return LevelJson::ToJson(level, false);
}

TEST(RenumberPropertyTest, RandomFoldersKeepEveryLevelAndEndAsOneToN) {
    const std::vector<NameChoice> pool = NamePool();
    // The fixed seed repeats the same folders on each run. The standard fixes the output of
    // mt19937 but not that of uniform_int_distribution, so another standard library may draw
    // different ones.
    std::mt19937 random(20240611);
    const auto chance = [&random](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    for (int round = 0; round < 100; ++round) {
        testing_support::TempContent content;
        const fs::path dir = content.root() / "Assets/Resources/Levels";

        Folder before;
        std::set<std::string> untouched;       // files that must keep their name and bytes
        std::multiset<std::string> records;    // every valid level, without its number
        bool untouchedQualifies = false;       // an untouched file still counts in the sequence check
        for (int i = pick(0, 9); i > 0; --i) {
            const NameChoice& choice = pool[static_cast<size_t>(pick(0, static_cast<int>(pool.size()) - 1))];
            const std::string file = choice.name + (chance(15) ? ".txt" : ".json");
            // A name drawn twice is dropped. Otherwise the second text would replace the first,
            // and records would still expect a level that was never written.
            if (before.count(file)) continue;
            std::string text;
            bool valid = chance(80);
            if (valid) {
                // i is at most 9, below the step of 16, so no marker repeats: round 2 with i = 3
                // gives 135. The number inside is drawn apart from the file name, so the two often
                // disagree.
                LevelData level = Record(pick(-3, 12), 100 + round * 16 + i);
                level.gridSize = {pick(1, 5), pick(1, 5)};
                level.benchSlots = pick(0, 20);
                text = LevelJson::ToJson(level, chance(50));
                // A valid level under a name that doesn't qualify isn't listed here; it goes into
                // untouched below and is compared byte for byte.
                if (choice.qualifies) records.insert(WithoutNumber(level));
            } else {
                text = BAD_TEXTS[pick(0, 4)];
            }
            before[file] = text;
            if (!choice.qualifies || !valid) {
                untouched.insert(file);
                untouchedQualifies = untouchedQualifies || choice.qualifies;
            }
            if (chance(20)) {
                before[file + ".meta"] = "meta";
                // A companion must survive only beside an untouched file. For other levels it
                // depends on whether the file gets rewritten, so it is left unchecked and the loop
                // over the results skips it.
                if (untouched.count(file)) untouched.insert(file + ".meta");
            }
        }
        WriteFolder(dir, before);
        const std::string label = "round " + std::to_string(round) + ", before:\n" + Describe(before);

        ScopedLogCapture quiet;  // the broken files are logged; this keeps them out of the test output
        const LevelValidator::RenumberReport report = LevelValidator::RenumberLevelFiles(dir.string());
        const Folder after = ReadFolder(dir);
        ASSERT_TRUE(report.complete) << label;

        // Files that are not levels are exactly as they were.
        for (const std::string& file : untouched) {
            // ASSERT, because at() on the next line would throw for a missing file.
            ASSERT_TRUE(after.count(file)) << label << "lost " << file;
            EXPECT_EQ(after.at(file), before.at(file)) << label << file;
        }

        // Every other level file is level_k.json holding k, and the levels are the same ones.
        std::multiset<std::string> found;
        std::vector<int> numbers;
        for (const auto& [file, text] : after) {
            if (untouched.count(file) || file.ends_with(".meta")) continue;
            ASSERT_TRUE(file.starts_with("level_") && file.ends_with(".json")) << label << "left " << file;
            // Position 6 is just past "level_", and stoi stops at the dot, so level_12.json gives
            // 12. Building the name again from k then rejects spellings such as level_02.json,
            // which also reads as 2.
            const int k = std::stoi(file.substr(6));
            ASSERT_EQ(file, "level_" + std::to_string(k) + ".json") << label;
            const std::optional<LevelData> level = LevelJson::FromJson(text, file);
            ASSERT_TRUE(level) << label << file;
            EXPECT_EQ(level->levelNumber, k) << label << file;
            found.insert(WithoutNumber(*level));
            numbers.push_back(k);
        }
        // Since the markers differ, a level that was lost, doubled or altered shows up as a
        // difference between the two multisets.
        EXPECT_EQ(found, records) << label << "after:\n" << Describe(after);

        // The numbers are 1, 2, 3, ... skipping only names an untouched file holds.
        std::sort(numbers.begin(), numbers.end());
        // With three levels and a broken level_2.json the result is 1, 3, 4. A broken level_2.txt
        // blocks nothing, because only the .json name would be written to.
        std::vector<int> expected;
        for (int p = 1; expected.size() < numbers.size(); ++p)
            if (!untouched.count("level_" + std::to_string(p) + ".json")) expected.push_back(p);
        EXPECT_EQ(numbers, expected) << label << "after:\n" << Describe(after);
        // A broken file that keeps a number, say level_9.json beside levels 1 and 2, leaves a gap
        // that the sequence check counts, so the check is made only in rounds without one.
        if (!untouchedQualifies) {
            EXPECT_TRUE(LevelValidator::IsLevelSequenceValid()) << label;
        }

        // A second pass finds nothing to do.
        const LevelValidator::RenumberReport again = LevelValidator::RenumberLevelFiles(dir.string());
        // Also guards against rewriting files already in order, which would change their bytes or
        // dates on every pass.
        EXPECT_FALSE(again.rewritten) << label;
        EXPECT_EQ(ReadFolder(dir), after) << label;
    }
}

// What saves and renumberings cut short by a kill left in the level folder goes at the next
// renumbering: hidden temporaries of level files whose writer is gone, in the naming of either.
// A live writer's, and names that only look alike, stay.
TEST(RenumberTemporaries, StaleTemporariesOfLevelFilesAreRemoved) {
    testing_support::TempContent content;
    const fs::path levels = content.root() / "Assets/Resources/Levels";
    fs::create_directories(levels);
    std::ofstream(levels / "level_1.json") << LevelJson::ToJson(Record(1, 10), false);
    // Still fits a signed 32-bit process id, yet lies far above the highest id that Linux hands
    // out.
    const std::string gone = "2147483646";   // no such process
    // The parent is running while the test runs and is not the test itself, so it stands for
    // another live writer.
    const std::string live = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A removable name has a leading dot, a level file name, ".tmp-", a process id and then one or
    // two further numbers. The last two cases each break one part of that: no number after the id,
    // and a file that isn't a level.
    const Case cases[] = {
        {".level_2.json.tmp-" + gone + "-4", true},          // a renumbering's
        {".level_2.json.tmp-" + gone + "-4-817", true},      // a save's
        {".level_7.txt.tmp-" + gone + "-1-2", true},
        {".level_2.json.tmp-" + live + "-4-817", false},     // mid-save in another game
        {"level_2.json.tmp-" + gone + "-4", false},          // not hidden: not ours
        {".level_2.json.tmp-" + gone, false},
        {".notes.md.tmp-" + gone + "-1-2", false},
    };
    for (const Case& c : cases) std::ofstream(levels / c.name) << "{\"half\": ";
    LevelValidator::RenumberLevelFiles(levels.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!fs::exists(levels / c.name), c.removed);
    }
    // The sweep must not take the real level whose name the temporaries resemble.
    EXPECT_TRUE(fs::exists(levels / "level_1.json"));
}

}  // namespace
}  // namespace game
