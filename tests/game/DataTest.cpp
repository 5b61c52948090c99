// Level records, the palette and the level file reader/writer.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/data/ColorUtility.h"
#include "game/data/Data.h"
#include "game/data/LevelJson.h"

namespace game {
namespace {

using engine::LogLevel;
using engine::ScopedLogCapture;

// Passed to the reader as the level's name; ExpectRefused requires each error line to start with
// "Level file " and this text.
constexpr const char* SOURCE = "Levels/level_3";

// ---- Palette ------------------------------------------------------------------------------------

const glm::vec4 RED_ROW{1.0f, 0.2f, 0.2f, 1.0f};
const glm::vec4 GREEN_ROW{0.2f, 1.0f, 0.2f, 1.0f};
const glm::vec4 BLUE_ROW{0.2f, 0.2f, 1.0f, 1.0f};
const glm::vec4 PURPLE_ROW{0.8f, 0.2f, 0.8f, 1.0f};
const glm::vec4 CYAN_ROW{0.2f, 0.8f, 0.8f, 1.0f};
// Not a palette row: it is what an unshifted type outside 0 .. 4 gets.
const glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// Type and shift are plain ints so that the table can hold values that name no colour.
struct PaletteCase {
    int type;
    int shift;
    glm::vec4 expected;
};

// A shifted colour is the row at type + shift, wrapped into 0 .. 4 also for negative sums. For
// example, 2 + 19 = 21 wraps to 1 (green), 0 - 6 = -6 wraps to 4 (cyan) and 3 - 13 = -10 wraps to
// 0 (red). The INT_MAX and INT_MIN rows have sums that do not fit an int, so adding before
// widening or wrapping would overflow: 2147483648 leaves 3 (purple) and -2147483649 wraps to 1
// (green).
TEST(ColorUtilityTest, PaletteRowsWithShift) {
    const PaletteCase cases[] = {
        {0, 0, RED_ROW},     {1, 0, GREEN_ROW},  {2, 0, BLUE_ROW},   {3, 0, PURPLE_ROW},
        {4, 0, CYAN_ROW},    {4, 1, RED_ROW},    {0, 5, RED_ROW},    {0, 15, RED_ROW},
        {0, -1, CYAN_ROW},   {0, -6, CYAN_ROW},  {2, 19, GREEN_ROW}, {3, -13, RED_ROW},
        // Values outside the named colours: white unshifted, wrapped like any other value when shifted.
        {5, 0, WHITE},       {-1, 0, WHITE},     {7, 1, PURPLE_ROW}, {-3, 1, PURPLE_ROW},
        {INT_MAX, 1, PURPLE_ROW}, {INT_MIN, -1, GREEN_ROW},
    };
    for (const auto& c : cases) {
        const glm::vec4 got = ColorUtility::GetColorFromType(static_cast<DinosaurColor>(c.type), c.shift);
        EXPECT_EQ(got, c.expected) << "type " << c.type << " shift " << c.shift;
    }
}

// ---- Names used in log lines --------------------------------------------------------------------

TEST(DataTest, NamesForLogLines) {
    EXPECT_EQ(Vector2Int(2, 3).ToString(), "(2, 3)");
    EXPECT_EQ(Vector2Int(-1, 0).ToString(), "(-1, 0)");
    EXPECT_EQ(ToString(DinosaurColor::Purple), "Purple");
    // A value without a name prints as its number, so a log line still tells what was read.
    EXPECT_EQ(ToString(static_cast<DinosaurColor>(9)), "9");
    EXPECT_EQ(ToString(GameState::Paused), "Paused");
    EXPECT_EQ(ToString(GameState::Failed), "Failed");
    EXPECT_EQ(SerializableVector2Int::FromVector2Int({-2, 7}).ToVector2Int(), Vector2Int(-2, 7));
    // The hash must depend on the order of x and y; a symmetric one, such as a plain sum, would
    // make each cell collide with its mirror image.
    EXPECT_NE(std::hash<Vector2Int>{}({1, 2}), std::hash<Vector2Int>{}({2, 1}));
}

// ---- Writing ------------------------------------------------------------------------------------

LevelData FullLevel() {
    // Every top-level field differs from its default, so one that is dropped in writing or reading
    // shows up in the comparison. The two tunnels cover a filled and an empty queue, and the
    // second bus has neither the default order 0 nor the default capacity 3.
    LevelData level;
    level.levelNumber = 7;
    level.gridSize = {6, 5};
    level.invalidCells = {{0, 4}, {5, 4}};
    level.dinosaurs = {{1, 0, DinosaurColor::Blue, false}, {2, 3, DinosaurColor::Cyan, true}};
    level.tunnels = {{3, 2, 3, {{DinosaurColor::Green}, {DinosaurColor::Purple}}}, {4, 1, 0, {}}};
    level.busSequence = {{DinosaurColor::Blue, 0, 3}, {DinosaurColor::Green, 1, 4}};
    level.timeLimit = 45.5f;
    level.benchSlots = 4;
    return level;
}

TEST(LevelJsonTest, FreshLevelIsWrittenIndentedInFieldOrder) {
    // The comparison is of the exact text: four spaces per level, empty arrays closed on the same
    // line, a time limit that keeps its ".0", and no newline after the last brace.
    const std::string expected =
        "{\n"
        "    \"levelNumber\": 0,\n"
        "    \"gridSize\": {\n"
        "        \"x\": 4,\n"
        "        \"y\": 4\n"
        "    },\n"
        "    \"invalidCells\": [],\n"
        "    \"dinosaurs\": [],\n"
        "    \"tunnels\": [],\n"
        "    \"busSequence\": [],\n"
        "    \"timeLimit\": 30.0,\n"
        "    \"benchSlots\": 5\n"
        "}";
    EXPECT_EQ(LevelJson::ToJson(LevelData{}, true), expected);
}

TEST(LevelJsonTest, FullLevelMembersInFieldOrder) {
    // Colours and orientations are written as numbers, so renumbering an enumeration would change
    // the meaning of level files already written. Blue is 2 here, Cyan 4, Green 1 and Purple 3.
    const std::string expected =
        R"({"levelNumber":7,"gridSize":{"x":6,"y":5},"invalidCells":[{"x":0,"y":4},{"x":5,"y":4}],)"
        R"("dinosaurs":[{"x":1,"y":0,"color":2,"isHidden":false},{"x":2,"y":3,"color":4,"isHidden":true}],)"
        R"("tunnels":[{"x":3,"y":2,"orientation":3,"dinosaurs":[{"color":1},{"color":3}]},)"
        R"({"x":4,"y":1,"orientation":0,"dinosaurs":[]}],)"
        R"("busSequence":[{"color":2,"arrivalOrder":0,"capacity":3},{"color":1,"arrivalOrder":1,"capacity":4}],)"
        R"("timeLimit":45.5,"benchSlots":4})";
    EXPECT_EQ(LevelJson::ToJson(FullLevel(), false), expected);
}

TEST(LevelJsonTest, RoundTripKeepsEveryField) {
    ScopedLogCapture log;
    for (const bool pretty : {true, false}) {
        const auto fresh = LevelJson::FromJson(LevelJson::ToJson(LevelData{}, pretty), SOURCE);
        ASSERT_TRUE(fresh.has_value());
        // The defaults are spelled out as literals: comparing with LevelData{} alone would still
        // pass if a default were changed by mistake.
        EXPECT_EQ(fresh->gridSize, SerializableVector2Int(4, 4));
        EXPECT_EQ(fresh->timeLimit, 30.0f);
        EXPECT_EQ(fresh->benchSlots, 5);
        EXPECT_EQ(fresh->levelNumber, 0);
        EXPECT_TRUE(fresh->invalidCells.empty() && fresh->dinosaurs.empty() && fresh->tunnels.empty() &&
                    fresh->busSequence.empty());

        const auto full = LevelJson::FromJson(LevelJson::ToJson(FullLevel(), pretty), SOURCE);
        ASSERT_TRUE(full.has_value());
        // Compares through LevelData's own equality, so a new field is covered only once that
        // equality and FullLevel both include it.
        EXPECT_EQ(*full, FullLevel());
    }
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

TEST(LevelJsonTest, TimeLimitReadsBackAsTheSameFloatInShortForm) {
    // Chosen for trouble at the edges: fractions with no exact binary form, a negative, the
    // smallest denormal and the largest float. The short text of the largest float can lie
    // slightly above its exact value, as 3.4028235e38 does, so a range check on the parsed double
    // has to allow for rounding to float.
    const float values[] = {30.0f, 0.1f, 12.345f, 1e-7f, 59.99f, -2.5f, 3.4028235e38f,
                            std::numeric_limits<float>::denorm_min()};
    for (const float value : values) {
        LevelData level;
        level.timeLimit = value;
        const std::string text = LevelJson::ToJson(level, false);
        const auto back = LevelJson::FromJson(text, SOURCE);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(back->timeLimit, value) << text;
        // No binary expansion of the float ("0.10000000149011612"): at most 9 significant digits.
        const std::string written = nlohmann::json::parse(text)["timeLimit"].dump();
        // Nine significant digits are enough to restore any float. With a sign, a point and an
        // exponent such as "e-45" that makes at most 15 characters, whereas the long form of 0.1f
        // takes 19.
        EXPECT_LE(written.size(), 16u) << written;
    }
}

// ---- Reading ------------------------------------------------------------------------------------

TEST(LevelJsonTest, MissingMembersKeepDefaultsAndExtraMembersAreIgnored) {
    ScopedLogCapture log;
    const auto empty = LevelJson::FromJson(" \t\r\n{ }\n", SOURCE);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, LevelData{});

    // No tunnels member, partial records, unknown members at every depth.
    const auto level = LevelJson::FromJson(R"({
        "levelNumber": 2, "author": "someone", "gridSize": {"x": 5, "z": 9},
        "dinosaurs": [{"x": 1, "y": 2, "mood": "sleepy"}],
        "busSequence": [{"color": 4}],
        "extra": {"tunnels": [{"x": 0}]}
    })", SOURCE);
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
    // Each gap is filled separately: gridSize gives only x, so y stays 4 and the stray z is
    // dropped; the dinosaur falls back to Red and not hidden; the bus falls back to order 0 and
    // capacity 3.
    LevelData expected;
    expected.levelNumber = 2;
    expected.gridSize = {5, 4};
    expected.dinosaurs = {{1, 2, DinosaurColor::Red, false}};
    expected.busSequence = {{DinosaurColor::Cyan, 0, 3}};
    EXPECT_EQ(*level, expected);
    // The tunnels inside "extra" must not be taken for the level's own; members count only at
    // their proper depth.
    EXPECT_TRUE(level->tunnels.empty());
}

// The reader checks that these numbers are integers but does not clamp or refuse them, so code
// that uses a colour or an orientation must cope with values that have no name.
TEST(LevelJsonTest, OutOfRangeEnumerationValuesAreKeptAsRead) {
    ScopedLogCapture log;
    const auto level = LevelJson::FromJson(
        R"({"tunnels": [{"x": 2, "y": 1, "orientation": 3, "dinosaurs": [{"color": 11}]},
                        {"x": 0, "y": 1, "orientation": 7}],
            "dinosaurs": [{"color": -2}]})",
        SOURCE);
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->tunnels[0].orientation, 3);
    EXPECT_EQ(static_cast<TunnelOrientation>(level->tunnels[0].orientation), TunnelOrientation::Left);
    EXPECT_EQ(level->tunnels[1].orientation, 7);
    EXPECT_EQ(static_cast<int>(level->tunnels[0].dinosaurs[0].color), 11);
    EXPECT_EQ(static_cast<int>(level->dinosaurs[0].color), -2);
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);

    // Writing keeps the odd orientation too, so a load followed by a save does not alter it.
    const auto text = LevelJson::ToJson(*level, false);
    EXPECT_NE(text.find(R"("orientation":3)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("orientation":7)"), std::string::npos) << text;
}

// A refused file: no level, and exactly one error line naming the file and the text's subject.
void ExpectRefused(const std::string& text, const std::string& mentions) {
    // A fresh capture for each call, so the count of one covers this text only.
    ScopedLogCapture log;
    // Declared outside the macro because EXPECT_NO_THROW runs its statement in a scope of its own,
    // and the result is needed afterwards.
    std::optional<LevelData> level;
    EXPECT_NO_THROW(level = LevelJson::FromJson(text, SOURCE));
    EXPECT_FALSE(level.has_value());
    // Must be an ASSERT: back() on an empty list is undefined. It leaves only this helper, so the
    // caller's loop goes on to its next case.
    ASSERT_EQ(log->Count(LogLevel::Error), 1u);
    const std::string& line = log->Entries().back().text;
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(line.rfind(std::string("Level file ") + SOURCE + ": ", 0), 0u) << line;
    // An empty mention is found in any line, so callers pass "" when the wording does not matter.
    EXPECT_NE(line.find(mentions), std::string::npos) << "expected \"" << mentions << "\" in: " << line;
}

// The text is a std::string, not a char pointer, because some cases contain NUL bytes and need
// their full length kept.
struct RefusedCase {
    std::string text;
    std::string mentions;
};

TEST(LevelJsonTest, LimitsRefuseTheLevelNamingTheField) {
    // Each side of the grid is broken alone, both too small and too large, so a check that looks
    // at only one of them fails. 1e39 is a valid double but too large for a float, which is why
    // the time limit needs a range check of its own.
    const RefusedCase cases[] = {
        {R"({"gridSize": {"x": 0, "y": 4}})", "gridSize 0 x 4 is outside 1 x 1 .. 16 x 16"},
        {R"({"gridSize": {"x": 4, "y": 0}})", "gridSize 4 x 0"},
        {R"({"gridSize": {"x": 17, "y": 4}})", "gridSize 17 x 4"},
        {R"({"gridSize": {"x": 4, "y": 17}})", "gridSize 4 x 17"},
        {R"({"gridSize": {"x": -3, "y": -3}})", "gridSize -3 x -3"},
        {R"({"benchSlots": -1})", "benchSlots -1 is outside 0 .. 20"},
        {R"({"benchSlots": 21})", "benchSlots 21"},
        {R"({"timeLimit": 1e39})", "timeLimit"},
        {R"({"timeLimit": -1e300})", "timeLimit"},
        // The parser itself refuses a number beyond double range; the line still points at the member.
        {R"({"levelNumber": 1, "timeLimit": 1e999})", "timeLimit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused(c.text, c.mentions);
    }
}

// The limits are inclusive: 1 x 1 and 16 x 16 grids pass, as do 0 and 20 bench slots.
TEST(LevelJsonTest, LimitsAcceptTheirBoundaries) {
    ScopedLogCapture log;
    const char* texts[] = {
        R"({"gridSize": {"x": 1, "y": 1}, "benchSlots": 0})",
        R"({"gridSize": {"x": 16, "y": 16}, "benchSlots": 20, "timeLimit": 3.4028234e38})",
    };
    for (const char* text : texts) EXPECT_TRUE(LevelJson::FromJson(text, SOURCE).has_value()) << text;
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

TEST(LevelJsonTest, CheckLimitsReportsEveryBrokenLimitForTheEditor) {
    ScopedLogCapture log;
    LevelData level;
    EXPECT_TRUE(LevelJson::CheckLimits(level, SOURCE));
    // JSON has no way to write NaN or infinity, so these can be tried only on a level built in
    // memory.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        level.timeLimit = bad;
        EXPECT_FALSE(LevelJson::CheckLimits(level, SOURCE));
        EXPECT_TRUE(log->ContainsSubstring("timeLimit"));
    }
    // Drops the lines logged by the loop, so the count below belongs to the next call alone.
    log->Clear();
    level.gridSize = {80, 2};
    level.benchSlots = 30;
    EXPECT_FALSE(LevelJson::CheckLimits(level, SOURCE));
    // Three errors although only two fields were just set: timeLimit still holds the infinity from
    // the loop's last pass. The check therefore reports all the broken limits in one call instead
    // of stopping at the first.
    EXPECT_EQ(log->Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log->ContainsSubstring("gridSize 80 x 2"));
    EXPECT_TRUE(log->ContainsSubstring("benchSlots 30"));
}

TEST(LevelJsonTest, FileSizeLimitIsOneMebibyte) {
    const std::string level = LevelJson::ToJson(LevelData{}, true);
    // Pads with trailing spaces, which JSON allows, so that size is the only thing that can get
    // the text refused.
    std::string atLimit = level + std::string(LevelLimits::MAX_FILE_BYTES - level.size(), ' ');
    ASSERT_EQ(atLimit.size(), 1'048'576u);
    {
        // The block ends this capture before ExpectRefused opens its own.
        ScopedLogCapture log;
        EXPECT_TRUE(LevelJson::FromJson(atLimit, SOURCE).has_value());
        EXPECT_EQ(log->Count(LogLevel::Error), 0u);
    }
    // One more space makes 1,048,577 bytes, the first size over the limit.
    ExpectRefused(atLimit + " ", "1048577 bytes");
}

TEST(LevelJsonTest, MalformedTextIsAnErrorNotACrash) {
    const std::string full = LevelJson::ToJson(FullLevel(), true);
    // The cases go from no text at all to a level cut in half and 200,000 open brackets, which
    // could exhaust the stack of a recursive parser. The last three are valid JSON but not an
    // object, and are refused as well.
    const std::string cases[] = {
        "",
        "{",
        "not json",
        R"({"levelNumber": 1,})",
        full.substr(0, full.size() / 2),
        std::string(200000, '['),
        "[1, 2]",
        "null",
        "\"a level\"",
    };
    for (const auto& text : cases) {
        // Shortened because one case is 200,000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        ExpectRefused(text, "");
    }
}

// Texts the value parser would build, or die on, or read past: refused first, naming the fault.
std::string Nested(int depth) {
    // The enclosing object takes one level, so depth - 1 arrays remain: Nested(65) has 64 brackets
    // each way. Depth must be at least 1, or the cast turns a negative number into a huge length.
    const auto inner = static_cast<std::size_t>(depth - 1);
    return R"({"levelNumber": 1, "junk": )" + std::string(inner, '[') + std::string(inner, ']') + "}";
}

TEST(LevelJsonTest, HostileTextIsRefusedBeforeAnyValueIsBuilt) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes from the NUL on, which a plain literal would lose when made
    // into a string. The object before it fills offsets 0 to 17, hence offset 18. The 70 brackets
    // are never closed, yet the error must be about depth, so that check comes before the syntax
    // is judged. Repeated members are refused even inside ignored ones and even when both values
    // are equal.
    const RefusedCase cases[] = {
        // The outer object is level 1, so 65 levels in all is one too many.
        {Nested(65), "arrays and objects are nested deeper than 64 levels (at junk[0]"},
        {Nested(50'000), "nested deeper than 64 levels"},
        {std::string(70, '['), "nested deeper than 64 levels"},
        {"{\"levelNumber\": 1}\0garbage"s, "stray NUL byte at offset 18"},
        {"{\"levelNumber\": 1}\0"s, "stray NUL byte at offset 18"},
        {R"({"levelNumber": 1} {"levelNumber": 2})", "not valid JSON"},
        {R"({"timeLimit": 0, "timeLimit": 30})", "member timeLimit is given twice"},
        {R"({"tunnels": [{"x": 1}, {"x": 1, "y": 2, "x": 3}]})", "member tunnels[1].x is given twice"},
        {R"({"extra": {"note": [{"a": 1, "a": 1}]}})", "member extra.note[0].a is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        ExpectRefused(c.text, c.mentions);
    }

    // The same member in two records, and the limit itself, are fine.
    ScopedLogCapture log;
    // 64 levels is the deepest text accepted, even though the nesting sits in a member the reader
    // ignores.
    EXPECT_TRUE(LevelJson::FromJson(Nested(64), SOURCE).has_value());
    EXPECT_TRUE(LevelJson::FromJson(R"({"dinosaurs": [{"x": 1}, {"x": 2}], "x": 3})", SOURCE).has_value());
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

// Cells near the int range would overflow every step to a neighbour; the reader bounds them.
TEST(LevelJsonTest, PositionsAreBoundedWhenRead) {
    // Only the first bad record of a list is named and the others are counted, which keeps the
    // report to a single line: three bad dinosaurs give the first one "(and 2 more)". A coordinate
    // left out counts as 0, so a record with only y is shown at (0, -2147483648).
    const RefusedCase cases[] = {
        {R"({"dinosaurs": [{"x": 1}, {"x": 2147483647, "y": 0}]})",
         "dinosaurs[1] at (2147483647, 0) is outside -1024 .. 1024"},
        {R"({"dinosaurs": [{"y": -2147483648}, {"y": 1025}, {"x": -1025}]})",
         "dinosaurs[0] at (0, -2147483648) is outside -1024 .. 1024 (and 2 more)"},
        {R"({"tunnels": [{"x": 3, "y": 2147483647, "orientation": 2}]})", "tunnels[0] at (3, 2147483647)"},
        {R"({"invalidCells": [{"x": -2147483648, "y": 5}]})", "invalidCells[0] at (-2147483648, 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused(c.text, c.mentions);
    }

    ScopedLogCapture log;
    // Both ends of the range are allowed. The grid here is the default 4 x 4, so the reader
    // accepts positions that lie far off the board.
    const auto edge = LevelJson::FromJson(
        R"({"dinosaurs": [{"x": -1024, "y": 1024}], "tunnels": [{"x": 1024, "y": -1024}],
            "invalidCells": [{"x": 1024, "y": 1024}]})",
        SOURCE);
    ASSERT_TRUE(edge.has_value());
    EXPECT_EQ(edge->dinosaurs[0].x, -1024);
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

TEST(LevelJsonTest, WrongTypedMemberIsNamedWithItsPath) {
    // Nothing is converted to fit: "3" is no integer, 5.5 is not cut to 5, 1 is not true, and
    // 10000000000 is not wrapped to 32 bits. A null member is an error too, unlike a missing one,
    // which keeps its default. Indexes in the path count from 0, so dinosaurs[1] is the second
    // record.
    const RefusedCase cases[] = {
        {R"({"levelNumber": "3"})", "levelNumber should be an integer"},
        {R"({"levelNumber": 10000000000})", "levelNumber 10000000000 is outside the 32-bit integer range"},
        {R"({"levelNumber": -2147483649})", "levelNumber -2147483649"},
        {R"({"benchSlots": 5.5})", "benchSlots should be an integer"},
        {R"({"gridSize": [4, 4]})", "gridSize should be an object"},
        {R"({"gridSize": {"x": "4", "y": 4}})", "gridSize.x should be an integer"},
        {R"({"invalidCells": [[1, 2]]})", "invalidCells[0] should be an object"},
        {R"({"dinosaurs": {"x": 1}})", "dinosaurs should be an array"},
        {R"({"dinosaurs": [{"x": 1}, {"isHidden": 1}]})", "dinosaurs[1].isHidden should be true or false"},
        {R"({"tunnels": [{"orientation": "Left"}]})", "tunnels[0].orientation should be an integer"},
        {R"({"tunnels": [{"dinosaurs": [{"color": 1}, {"color": 1.5}]}]})", "tunnels[0].dinosaurs[1].color"},
        {R"({"busSequence": [{"capacity": true}]})", "busSequence[0].capacity should be an integer"},
        {R"({"timeLimit": "30"})", "timeLimit should be a number"},
        {R"({"tunnels": null})", "tunnels should be an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused(c.text, c.mentions);
    }
}

}  // namespace
}  // namespace game
