// The level validator: content rules and their texts, the single-level fix and the sequence check.
// The renumbering of the level folder is in RenumberTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelValidator.h"
#include "support/TempContent.h"

namespace game {
namespace {

using engine::LogLevel;
using engine::ScopedLogCapture;
using VE = LevelValidator::ValidationError;
using Errors = std::vector<VE>;

const std::string MARK = "\xEF\xBF\xBD ";  // U+FFFD and a blank open each message line
// The text of error 1, kept apart from the marker so that a test can join several message lines
// with line breaks and add a repeat count.
const std::string TIME_TEXT = "Time limit must be greater than 0";
const std::string PATH_TEXT = "Dinosaurs or tunnel spawn points have no valid path to first row";

constexpr DinosaurColor RED = DinosaurColor::Red;
constexpr DinosaurColor GREEN = DinosaurColor::Green;
constexpr DinosaurColor BLUE = DinosaurColor::Blue;
// Orientations as level data stores them. Row 0 is the way out and y grows away from it, so UP
// releases at y - 1 and DOWN at y + 1; see Spawn below.
constexpr int UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3;

// Red by default, because Board3 builds a red ship and counts the red dinosaurs into its capacity.
DinosaurData Dino(int x, int y, DinosaurColor color = RED) { return {x, y, color, false}; }
ShipData Ship(DinosaurColor color, int capacity) { return {color, 0, capacity}; }
// With the default empty queue the tunnel adds nothing to the counts per colour, though Board3 may
// still queue a red dinosaur in it.
TunnelData Tunnel(int x, int y, int orientation, std::vector<DinosaurColor> queue = {}) {
    TunnelData tunnel{x, y, orientation, {}};
    for (DinosaurColor c : queue) tunnel.dinosaurs.push_back({c});
    return tunnel;
}

// A 3 x 3 board whose single red ship takes exactly the red dinosaurs given, so only the rule under
// test can speak. A board with no red one gets a red dinosaur queued in its first tunnel, as a stage
// of capacity 0 is a fault of its own.
LevelData Board3(std::vector<DinosaurData> dinosaurs, std::vector<TunnelData> tunnels = {},
                 std::vector<SerializableVector2Int> holes = {}) {
    // Fields not set here keep LevelData's defaults. The plain level passing in ContentRules shows
    // that those defaults break no rule.
    LevelData level;
    level.gridSize = {3, 3};
    // Red dinosaurs on the board and in the queues add up to the ship's capacity: two standing and
    // one queued give Ship(RED, 3), so neither a surplus nor a shortfall is reported.
    int red = 0;
    for (const auto& d : dinosaurs) red += d.color == RED ? 1 : 0;
    for (const auto& t : tunnels)
        for (const auto& q : t.dinosaurs) red += q.color == RED ? 1 : 0;
    // The check for an empty list guards front(). A board with neither a red dinosaur nor a tunnel
    // would keep a ship of capacity 0 and so report InvalidCapacity.
    if (red == 0 && !tunnels.empty()) {
        tunnels.front().dinosaurs.push_back({RED});
        red = 1;
    }
    // Counting and the queue top-up have to be finished by now, as the vectors are moved into the
    // level in the next lines.
    level.busSequence = {Ship(RED, red)};
    level.dinosaurs = std::move(dinosaurs);
    level.tunnels = std::move(tunnels);
    level.invalidCells = std::move(holes);
    return level;
}

// Applies one change to a copy of a level, so a shared base such as `plain` stays as it was for
// the cases after it. The edit runs after Board3 has set the ship's capacity, and nothing is
// counted again: an edit that needs other ships has to replace or extend busSequence itself.
template <typename Edit>
LevelData With(LevelData level, Edit edit) {
    edit(level);
    return level;
}

// Lists the errors by number for a failure message. The numbers can be looked up in the table of
// MessagePerError; two blocked paths print as "6 6 ".
std::string Names(const Errors& errors) {
    std::string out;
    for (VE e : errors) out += std::to_string(static_cast<int>(e)) + " ";
    return out;
}

// ---- content rules ----------------------------------------------------------------------------

struct RuleCase {
    // Printed when the case fails, as the table's entries have no other label.
    const char* name;
    LevelData level;
    // Errors the caller asks the validator to leave out of its result.
    Errors skip;
    // The exact list, in order and with repeats: a level with three blocked starts needs
    // BlockedPassengerPath three times. An empty list also means that the level has to be reported
    // as valid.
    Errors expected;
};

// Runs each table entry through ValidateLevelData and compares the whole error list, so an extra,
// missing or reordered error fails the case. A new rule in the validator can therefore break
// entries that seem unrelated, if their boards happen to violate it.
TEST(ValidatorTest, ContentRules) {
    // One red dinosaur on the first row and a ship of capacity 1, the smallest board here that
    // keeps the rules; the time limit and ship edits start from it.
    const LevelData plain = Board3({Dino(0, 0)});
    const RuleCase cases[] = {
        {"a plain level passes", plain, {}, {}},

        // Time limit and ships.
        {"time limit 0 fails", With(plain, [](LevelData& l) { l.timeLimit = 0; }), {}, {VE::InvalidTimeLimit}},
        {"time limit 0.5 passes", With(plain, [](LevelData& l) { l.timeLimit = 0.5f; }), {}, {}},
        {"negative time limit fails", With(plain, [](LevelData& l) { l.timeLimit = -3; }), {}, {VE::InvalidTimeLimit}},
        {"NaN time limit fails",
         With(plain, [](LevelData& l) { l.timeLimit = std::numeric_limits<float>::quiet_NaN(); }), {},
         {VE::InvalidTimeLimit}},
        {"no ships: only NoShips, nothing else is examined",
         With(Board3({Dino(1, 2)}, {Tunnel(2, 0, UP)}, {{1, 1}, {0, 2}, {2, 2}}),
              [](LevelData& l) { l.busSequence.clear(); }),
         {}, {VE::NoShips}},
        {"no ships and no time", With(plain, [](LevelData& l) { l.busSequence.clear(); l.timeLimit = 0; }), {},
         {VE::InvalidTimeLimit, VE::NoShips}},

        // Counts per colour (tunnel queues count, colours without a ship do not).
        {"red 3 + red 2 against four red and one queued",
         With(Board3({Dino(0, 0), Dino(1, 0), Dino(2, 0), Dino(0, 1)}, {Tunnel(1, 1, UP, {RED})}),
              [](LevelData& l) { l.busSequence = {Ship(RED, 3), Ship(RED, 2)}; }),
         {}, {}},
        {"a sixth red is one surplus",
         With(Board3({Dino(0, 0), Dino(1, 0), Dino(2, 0), Dino(0, 1), Dino(2, 1)}, {Tunnel(1, 1, UP, {RED})}),
              [](LevelData& l) { l.busSequence = {Ship(RED, 3), Ship(RED, 2)}; }),
         {}, {VE::TooManyPassengers}},
        {"per colour in ship order: blue surplus, then red shortfall",
         With(Board3({Dino(0, 0, BLUE), Dino(1, 0, BLUE), Dino(2, 0, BLUE), Dino(0, 1, BLUE), Dino(1, 1), Dino(2, 1)}),
              [](LevelData& l) { l.busSequence = {Ship(BLUE, 3), Ship(RED, 3)}; }),
         {}, {VE::TooManyPassengers, VE::NotEnoughPassengers}},
        {"a colour no ship carries is not compared",
         Board3({Dino(0, 0), Dino(0, 1, GREEN), Dino(1, 1, GREEN), Dino(2, 1, GREEN)}), {}, {}},
        {"skipping surpluses still reports a shortfall",
         With(Board3({Dino(0, 0, BLUE), Dino(1, 0, BLUE), Dino(2, 0)}),
              [](LevelData& l) { l.busSequence = {Ship(BLUE, 1), Ship(RED, 2)}; }),
         {VE::TooManyPassengers}, {VE::NotEnoughPassengers}},
        {"skipping shortfalls still reports a surplus",
         With(Board3({Dino(0, 0, BLUE), Dino(1, 0, BLUE), Dino(2, 0)}),
              [](LevelData& l) { l.busSequence = {Ship(BLUE, 1), Ship(RED, 2)}; }),
         {VE::NotEnoughPassengers}, {VE::TooManyPassengers}},

        // Tunnel spawn points.
        {"tunnel in the first row facing up: off the grid and no way out", Board3({}, {Tunnel(2, 0, UP)}), {},
         {VE::InvalidTunnelSpawnPoint, VE::BlockedPassengerPath}},
        {"tunnel facing up onto the first row", Board3({}, {Tunnel(1, 1, UP)}), {}, {}},
        {"facing right off the grid", Board3({}, {Tunnel(2, 1, RIGHT)}), {},
         {VE::InvalidTunnelSpawnPoint, VE::BlockedPassengerPath}},
        {"facing down off the grid", Board3({}, {Tunnel(1, 2, DOWN)}), {},
         {VE::InvalidTunnelSpawnPoint, VE::BlockedPassengerPath}},
        {"facing left off the grid", Board3({}, {Tunnel(0, 1, LEFT)}), {},
         {VE::InvalidTunnelSpawnPoint, VE::BlockedPassengerPath}},
        {"facing down onto a free cell", Board3({}, {Tunnel(1, 0, DOWN)}), {}, {}},
        {"an unknown orientation releases onto the tunnel's own cell, and is a board fault",
         Board3({}, {Tunnel(1, 1, 7)}), {}, {VE::InvalidTunnelOrientation}},
        {"spawn point on another tunnel", Board3({}, {Tunnel(0, 1, RIGHT), Tunnel(1, 1, UP)}), {},
         {VE::InvalidTunnelSpawnPoint}},
        {"spawn point on a hole", Board3({}, {Tunnel(1, 1, UP)}, {{1, 0}}), {}, {VE::InvalidTunnelSpawnPoint}},
        {"a dinosaur on the spawn point does not matter", Board3({Dino(1, 0)}, {Tunnel(1, 1, UP)}), {}, {}},
        {"skipping spawn points leaves only the path", Board3({}, {Tunnel(2, 0, UP)}), {VE::InvalidTunnelSpawnPoint},
         {VE::BlockedPassengerPath}},
        {"skipping paths leaves only the spawn point", Board3({}, {Tunnel(2, 0, UP)}), {VE::BlockedPassengerPath},
         {VE::InvalidTunnelSpawnPoint}},

        // Ways to the first row.
        {"first row is always out, even when surrounded", Board3({Dino(1, 0)}, {}, {{0, 0}, {2, 0}, {1, 1}}), {}, {}},
        {"enclosed by holes and a tunnel", Board3({Dino(1, 2)}, {Tunnel(1, 1, UP)}, {{0, 2}, {2, 2}}), {},
         {VE::BlockedPassengerPath}},
        {"enclosed only by dinosaurs", Board3({Dino(1, 2), Dino(0, 2), Dino(2, 2), Dino(1, 1)}), {}, {}},
        {"a winding way round a wall",
         With(Board3({Dino(0, 3)}, {}, {{0, 1}, {1, 1}, {0, 2}, {1, 2}}), [](LevelData& l) { l.gridSize = {3, 4}; }),
         {}, {}},
        {"the same wall closed by a tunnel",
         With(Board3({Dino(0, 3)}, {Tunnel(2, 1, UP)}, {{0, 1}, {1, 1}, {0, 2}, {1, 2}}),
              [](LevelData& l) { l.gridSize = {3, 4}; }),
         {}, {VE::BlockedPassengerPath}},
        {"a dinosaur off the grid beside a free cell has a way, but is off the grid", Board3({Dino(-1, 1)}), {},
         {VE::ObjectOutsideGrid}},
        {"a dinosaur far off the grid has none: board faults come after", Board3({Dino(7, 7)}), {},
         {VE::BlockedPassengerPath, VE::ObjectOutsideGrid}},
        {"one entry per blocked dinosaur and tunnel",
         Board3({Dino(0, 2), Dino(2, 2)}, {Tunnel(1, 2, DOWN)}, {{0, 1}, {1, 1}, {2, 1}}), {},
         {VE::InvalidTunnelSpawnPoint, VE::BlockedPassengerPath, VE::BlockedPassengerPath, VE::BlockedPassengerPath}},

        // Skips that change nothing else.
        {"skipping the time limit", With(plain, [](LevelData& l) { l.timeLimit = 0; }), {VE::InvalidTimeLimit}, {}},
        {"skipping NoShips runs nothing else", With(Board3({}, {Tunnel(2, 0, UP)}), [](LevelData& l) {
             // Skipping NoShips hides the error but does not bring the other content rules back:
             // the tunnel at (2, 0) faces off the grid, yet neither its spawn point nor its path
             // is reported. The board itself has no fault, so the list is empty and the level
             // counts as valid.
             l.busSequence.clear();
         }),
         {VE::NoShips}, {}},
        {"None in the skip list has no effect", With(plain, [](LevelData& l) { l.timeLimit = 0; }), {VE::None},
         {VE::InvalidTimeLimit}},
    };
    for (const RuleCase& c : cases) {
        // The validator returns a verdict and a list; both are checked, as a caller may read just
        // one of them.
        const auto [valid, errors] = LevelValidator::ValidateLevelData(c.level, c.skip);
        EXPECT_EQ(errors, c.expected) << c.name << ": got " << Names(errors);
        // The verdict follows what is left after the skips: a time limit of 0 with
        // InvalidTimeLimit skipped counts as valid.
        EXPECT_EQ(valid, c.expected.empty()) << c.name;
    }
}

TEST(ValidatorTest, MessagePerError) {
    // Values 1 to 13 have texts of their own. 0 gets the fallback, and so do 14 and -1, the
    // neighbours just outside the range, so a new error value means moving the upper boundary
    // entry as well.
    const std::pair<int, const char*> table[] = {
        {0, "Unknown validation error"},
        {1, "Time limit must be greater than 0"},
        {2, "Level must have at least one ship"},
        {3, "Not enough dinosaurs to fill ships"},
        {4, "Too many dinosaurs for available ships"},
        {5, "Tunnels have invalid spawn points"},
        {6, "Dinosaurs or tunnel spawn points have no valid path to first row"},
        {7, "Dinosaurs or stages have a colour outside the five"},
        {8, "Two objects share a cell"},
        {9, "Dinosaurs or tunnels are outside the grid"},
        {10, "Dinosaurs or tunnels stand on a hole"},
        {11, "Stages must have a capacity greater than 0"},
        {12, "Tunnels must face up, right, down or left"},
        {13, "Grid size, bench slots or time limit are outside the game's limits"},
        {14, "Unknown validation error"},
        {-1, "Unknown validation error"},
    };
    // The cast lets the table reach values that have no enumerator, which the function has to
    // answer with its fallback text.
    for (const auto& [value, text] : table)
        EXPECT_EQ(LevelValidator::GetValidationErrorMessage(static_cast<VE>(value)), text) << value;
}

// The user text joins equal errors into one line with a count, placed where the error first came
// up. One time limit error and two blocked paths give two lines, the second ending in "(x2)"; an
// error that occurs once has no count.
TEST(ValidatorTest, UserTextCountsRepeatsInOrderOfFirstAppearance) {
    const std::vector<std::pair<LevelData, std::string>> cases = {
        {Board3({Dino(0, 0)}), "Successfully Saved!"},
        // Time limit, then two blocked dinosaurs.
        {With(Board3({Dino(0, 2), Dino(2, 2)}, {}, {{0, 1}, {1, 1}, {2, 1}}), [](LevelData& l) { l.timeLimit = 0; }),
         MARK + TIME_TEXT + "\n" + MARK + PATH_TEXT + " (x2)"},
        // Two blocked dinosaurs and one blocked tunnel are one line with the count 3.
        {Board3({Dino(0, 2), Dino(2, 2)}, {Tunnel(1, 2, DOWN)}, {{0, 1}, {1, 1}, {2, 1}}),
         MARK + "Tunnels have invalid spawn points\n" + MARK + PATH_TEXT + " (x3)"},
        // The surplus line comes first, as the blue ship does.
        {With(Board3({Dino(0, 0, BLUE), Dino(1, 0, BLUE), Dino(2, 0, BLUE), Dino(0, 1, BLUE), Dino(1, 1), Dino(2, 1)}),
              [](LevelData& l) { l.busSequence = {Ship(BLUE, 3), Ship(RED, 3)}; }),
         MARK + "Too many dinosaurs for available ships\n" + MARK + "Not enough dinosaurs to fill ships"},
    };
    // The skip list is empty here, so the text covers everything the validator finds. A valid
    // level gets the success text rather than an empty string, which is why the verdict can be
    // compared with it.
    for (const auto& [level, text] : cases) {
        const auto [valid, message] = LevelValidator::ValidateLevelDataWithMessage(level, {});
        EXPECT_EQ(message, text);
        EXPECT_EQ(valid, text == "Successfully Saved!");
    }
}

// ---- board rules: a level the game cannot play never passes --------------------------------------

DinosaurColor Color(int value) { return static_cast<DinosaurColor>(value); }

// A board with at least one fault in the board itself, as opposed to the content rules. The text
// names the object and its cell or value, which the bare error list cannot do.
struct BoardFaultCase {
    const char* name;
    LevelData level;
    std::string text;  // the whole user text
};

// Board faults get a line for each object or cell instead of a repeat count, and they come after
// the content lines. Where a fault also breaks a content rule, the expected text holds both: a
// stage of capacity -2 is a surplus, since 0 green dinosaurs are more than -2.
TEST(ValidatorTest, BoardFaultsNameTheirObjectAfterTheOtherLines) {
    // Ends in a blank because the case adds the position in the queue, counted from 1: in {RED,
    // Color(5)} the bad one is number 2. Stages are counted from 1 too, so a stage pushed behind
    // Board3's ship is "Stage 2".
    const std::string QUEUE = "Tunnel at (1, 1): queued dinosaur ";
    // The positions are chosen to keep other rules quiet. The tunnel at (3, 1) faces left, so it
    // releases onto (2, 1), inside the 3 x 3 grid, and only its own place is wrong. The dinosaur
    // at (4, 3) can step to the free cell (3, 3), so it has a way out and is reported just for
    // being off the grid.
    const BoardFaultCase cases[] = {
        {"a dinosaur colour outside the five", Board3({Dino(0, 0), Dino(1, 0, Color(7))}),
         MARK + "Dinosaur at (1, 0) has colour 7, not one of the five (0 to 4)"},
        {"a negative dinosaur colour", Board3({Dino(0, 0), Dino(1, 0, Color(-1))}),
         MARK + "Dinosaur at (1, 0) has colour -1, not one of the five (0 to 4)"},
        {"a queued colour outside the five", Board3({Dino(0, 0)}, {Tunnel(1, 1, UP, {RED, Color(5)})}),
         MARK + QUEUE + "2 has colour 5, not one of the five (0 to 4)"},
        {"a stage colour outside the five: the shortfall line first",
         With(Board3({Dino(0, 0)}), [](LevelData& l) { l.busSequence.push_back(Ship(Color(9), 1)); }),
         MARK + "Not enough dinosaurs to fill ships\n" + MARK + "Stage 2 has colour 9, not one of the five (0 to 4)"},
        {"two dinosaurs on one cell", Board3({Dino(2, 0), Dino(2, 0)}), MARK + "Two objects on cell (2, 0)"},
        {"a dinosaur on a tunnel", Board3({Dino(1, 1)}, {Tunnel(1, 1, UP)}), MARK + "Two objects on cell (1, 1)"},
        {"two tunnels on one cell",
         Board3({}, {Tunnel(1, 2, UP), Tunnel(1, 2, UP)}),
         MARK + "Two objects on cell (1, 2)"},
        {"three on one cell is one line", Board3({Dino(0, 0), Dino(0, 0)}, {Tunnel(0, 0, DOWN)}),
         MARK + "3 objects on cell (0, 0)"},
        {"a dinosaur outside the grid",
         With(Board3({Dino(0, 0), Dino(4, 3)}), [](LevelData& l) { l.gridSize = {4, 4}; }),
         MARK + "Dinosaur at (4, 3) is outside the 4 x 4 grid"},
        {"a tunnel outside the grid", Board3({}, {Tunnel(3, 1, LEFT)}),
         MARK + "Tunnel at (3, 1) is outside the 3 x 3 grid"},
        {"a dinosaur on a hole", Board3({Dino(0, 0), Dino(1, 1)}, {}, {{1, 1}}),
         MARK + "Dinosaur at (1, 1) stands on a hole"},
        {"a tunnel on a hole", Board3({}, {Tunnel(1, 1, UP)}, {{1, 1}}), MARK + "Tunnel at (1, 1) stands on a hole"},
        {"a stage of capacity 0",
         With(Board3({Dino(0, 0)}), [](LevelData& l) { l.busSequence.push_back(Ship(GREEN, 0)); }),
         MARK + "Stage 2 has capacity 0"},
        {"a negative capacity is a surplus too, said first",
         With(Board3({Dino(0, 0)}), [](LevelData& l) { l.busSequence.push_back(Ship(GREEN, -2)); }),
         MARK + "Too many dinosaurs for available ships\n" + MARK + "Stage 2 has capacity -2"},
        {"a tunnel facing no side", Board3({}, {Tunnel(1, 1, 7)}),
         MARK + "Tunnel at (1, 1) has orientation 7, not one of 0 to 3 (up, right, down, left)"},
        {"a tunnel facing -1", Board3({}, {Tunnel(1, 1, -1)}),
         MARK + "Tunnel at (1, 1) has orientation -1, not one of 0 to 3 (up, right, down, left)"},
        {"limits the game refuses",
         With(Board3({Dino(0, 0)}), [](LevelData& l) { l.gridSize = {17, 2}; l.benchSlots = 21; }),
         MARK + "Grid size 17 x 2 is outside 1 x 1 .. 16 x 16\n" + MARK + "Bench slots 21 is outside 0 .. 20"},
        {"an infinite time limit",
         With(Board3({Dino(0, 0)}), [](LevelData& l) { l.timeLimit = std::numeric_limits<float>::infinity(); }),
         MARK + "Time limit must be a finite number of seconds"},
        {"the old lines keep their order, the board lines follow",
         With(Board3({Dino(0, 2), Dino(0, 2), Dino(2, 2)}, {}, {{0, 1}, {1, 1}, {2, 1}}),
              [](LevelData& l) { l.timeLimit = 0; }),
         MARK + TIME_TEXT + "\n" + MARK + PATH_TEXT + " (x3)\n" + MARK + "Two objects on cell (0, 2)"},
        {"board faults are found without ships too",
         With(Board3({Dino(0, 0), Dino(0, 0)}), [](LevelData& l) { l.busSequence.clear(); }),
         MARK + "Level must have at least one ship\n" + MARK + "Two objects on cell (0, 0)"},
    };
    // Every value in the skip list: the board rules are never skipped.
    Errors all;
    // Runs from 0 to 13, the range that has table entries in MessagePerError. If error values are
    // added, the bound has to grow with them, or this list no longer skips everything that can be
    // skipped.
    for (int value = 0; value <= 13; ++value) all.push_back(static_cast<VE>(value));
    for (const BoardFaultCase& c : cases) {
        const auto [valid, message] = LevelValidator::ValidateLevelDataWithMessage(c.level, {});
        EXPECT_FALSE(valid) << c.name;
        EXPECT_EQ(message, c.text) << c.name;
        // With the content errors skipped, the verdict can only come from the board rules. For the
        // stage of colour 9 the shortfall drops out and the colour alone must still fail the
        // level.
        EXPECT_FALSE(LevelValidator::ValidateLevelData(c.level, all).first) << c.name;
    }
}

// One level that breaks many rules at once, to fix the order of the list across rules. Inside the
// content part spawn points come before paths; the board part follows.
TEST(ValidatorTest, BoardFaultsAreListedAfterTheOtherErrors) {
    // Both dinosaurs stand on (1, 2), shut in by holes on three sides and the grid's edge on the
    // fourth, which gives two blocked paths and one shared cell. The second one's colour 6 is a
    // fault of its own. The tunnel at (2, 0) faces up to (2, -1), off the grid, and itself blocks
    // the cell below that point, so it adds a bad spawn point and a blocked path.
    LevelData level = Board3({Dino(1, 2), Dino(1, 2, Color(6))}, {Tunnel(2, 0, UP)}, {{0, 2}, {2, 2}, {1, 1}});
    // No blue dinosaur exists, so 0 against 0 is neither surplus nor shortfall and the stage adds
    // InvalidCapacity alone.
    level.busSequence.push_back(Ship(BLUE, 0));
    // Orientation 9 releases onto the tunnel's own cell (5, 5), outside the 3 x 3 grid. This one
    // tunnel therefore adds four entries: spawn point, path, outside the grid and orientation.
    level.tunnels.push_back(Tunnel(5, 5, 9));
    const auto [valid, errors] = LevelValidator::ValidateLevelData(level, {});
    EXPECT_FALSE(valid);
    const Errors expected = {
        // The rules that were there before, in their order...
        VE::InvalidTunnelSpawnPoint, VE::InvalidTunnelSpawnPoint, VE::BlockedPassengerPath,
        VE::BlockedPassengerPath, VE::BlockedPassengerPath, VE::BlockedPassengerPath,
        // ...then the board: dinosaurs, tunnels, shared cells, stages.
        VE::InvalidColor, VE::ObjectOutsideGrid, VE::InvalidTunnelOrientation, VE::SharedCell, VE::InvalidCapacity};
    EXPECT_EQ(errors, expected) << Names(errors);
}

// The ways out are found by one flood fill; this checks it against a plain breadth-first search
// from each start, with the start cell never tested, on random boards with holes and tunnels.
bool ReferencePath(Vector2Int start, const LevelData& level) {
    // Holes and tunnels block the way; dinosaurs do not, as they can move off. A set also copes
    // with the same cell drawn twice and with blocked cells outside the grid.
    std::set<Vector2Int> blocked;
    for (const auto& c : level.invalidCells) blocked.insert(c.ToVector2Int());
    for (const auto& t : level.tunnels) blocked.insert({t.x, t.y});
    std::deque<Vector2Int> queue{start};
    // The start goes in without a test against the grid or the blocked cells, so a start on a hole
    // or just off the grid can still step onto a free neighbour: (-1, 1) reaches (0, 1).
    std::set<Vector2Int> seen{start};
    while (!queue.empty()) {
        const Vector2Int p = queue.front();
        queue.pop_front();
        // Tested when a cell is taken out, the start included, so a start in row 0 is out at once
        // even if it is itself blocked.
        if (p.y == 0) return true;
        for (const Vector2Int n : {p + Vector2Int{0, 1}, p + Vector2Int{0, -1}, p + Vector2Int{1, 0}, p + Vector2Int{-1, 0}}) {
            const bool inside = n.x >= 0 && n.y >= 0 && n.x < level.gridSize.x && n.y < level.gridSize.y;
            // The insert comes last, so a cell is marked only once it is known to be inside and
            // free. It succeeds once per cell, which keeps a cell from being queued twice and
            // makes the search end.
            if (inside && !blocked.count(n) && seen.insert(n).second) queue.push_back(n);
        }
    }
    // The queue ran dry: all cells that can be reached were visited and none is in the first row.
    return false;
}

// The test's own statement of where a tunnel releases, kept separate from the validator so that
// the two can disagree. A tunnel at (1, 1) gives (1, 0) facing up and (2, 1) facing right; an
// unknown orientation gives its own cell.
Vector2Int Spawn(const TunnelData& t) {
    switch (t.orientation) {
        case UP: return {t.x, t.y - 1};
        case RIGHT: return {t.x + 1, t.y};
        case DOWN: return {t.x, t.y + 1};
        case LEFT: return {t.x - 1, t.y};
        default: return {t.x, t.y};
    }
}

TEST(ValidatorTest, WaysOutAgreeWithAPlainSearchOnRandomBoards) {
    // A fixed seed, so a failing round comes back when the test is run again. Adding or reordering
    // a draw changes the boards that follow.
    std::mt19937 random(61);
    // Both ends are included: pick(0, 4) can return 4.
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 400; ++round) {
        LevelData level;
        level.gridSize = {pick(1, 7), pick(1, 7)};
        // A ship has to be there, because without one the validator stops before it looks at
        // paths. Its capacity of 0 matches a board without red dinosaurs; the InvalidCapacity
        // error this causes is not among those counted below.
        level.busSequence = {Ship(RED, 0)};
        // Draws from one cell outside the grid on every side: a width of 3 gives x from -1 to 3.
        // It reads the grid size by reference, so the size has to be set before the first call.
        const auto cell = [&] { return Vector2Int{pick(-1, level.gridSize.x), pick(-1, level.gridSize.y)}; };
        // Counting down calls pick once for the number of holes; as a loop condition it would draw
        // a new limit on each pass.
        for (int i = pick(0, 14); i > 0; --i) level.invalidCells.push_back(SerializableVector2Int::FromVector2Int(cell()));
        for (int i = pick(0, 4); i > 0; --i) {
            const Vector2Int p = cell();
            // Orientation 4 faces no side, so the release onto the tunnel's own cell is tried as
            // well. That start lies on a blocked cell, which the search has to allow.
            level.tunnels.push_back(Tunnel(p.x, p.y, pick(0, 4)));
        }
        for (int i = pick(0, 8); i > 0; --i) {
            const Vector2Int p = cell();
            level.dinosaurs.push_back(Dino(p.x, p.y, GREEN));  // no green ship: counts stay quiet
        }

        // Counts the starts without a way out, one for each dinosaur and one for each tunnel's
        // spawn point, since the validator adds one BlockedPassengerPath for each. Two dinosaurs
        // on the same cell count twice.
        long expected = 0;
        for (const auto& d : level.dinosaurs) expected += ReferencePath({d.x, d.y}, level) ? 0 : 1;
        for (const auto& t : level.tunnels) expected += ReferencePath(Spawn(t), level) ? 0 : 1;

        // Off-grid cells and shared cells are board faults of their own; only the ways out count here.
        const auto [valid, errors] = LevelValidator::ValidateLevelData(level, {VE::InvalidTunnelSpawnPoint});
        // Compares the number of blocked paths and not the whole list, as random boards bring
        // other faults along. On failure the level is printed as JSON, so the board can be
        // rebuilt.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), VE::BlockedPassengerPath), expected)
            << LevelJson::ToJson(level, false);
    }
}

// A grid of 100000 x 100000 has 10,000,000,000 cells, more than a 32-bit int can count, so a fill
// over it is refused and logged. Without the search only row 0 counts as a way out: the dinosaur
// at (5, 0) passes and the one at (5, 5) is blocked, though nothing stands in its way.
TEST(ValidatorTest, GridTooLargeToSearchIsReportedNotAllocated) {
    // Has to exist before the call, so that the logged error is caught by it.
    ScopedLogCapture log;
    LevelData level = Board3({Dino(5, 0), Dino(5, 5)});
    level.gridSize = {100000, 100000};
    const auto [valid, errors] = LevelValidator::ValidateLevelData(level, {});
    EXPECT_FALSE(valid);
    // The first-row dinosaur is still out; the grid itself is beyond what the game loads.
    EXPECT_EQ(errors, (Errors{VE::BlockedPassengerPath, VE::OutOfLimits}));
    EXPECT_TRUE(log->Contains(LogLevel::Error,
                              "LevelValidator: gridSize 100000 x 100000 is too large to search for ways out; only the "
                              "first row counts as reachable"));
}

// ---- single level and sequence check ------------------------------------------------------------

class ValidatorFolderTest : public ::testing::Test {
protected:
    // A content folder made anew for each test, as the fixture is built again for each; files put
    // there by one test are not seen by the next.
    testing_support::TempContent content;

    std::filesystem::path Levels() const { return content.root() / "Assets/Resources/Levels"; }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the validator reads it. An existing file is replaced. The folder must be there
    // already: a stream that cannot open drops the text without a word.
    void Put(const std::string& fileName, const std::string& text) const { std::ofstream(Levels() / fileName) << text; }
    // A file that is missing reads as an empty string, not as an error.
    std::string Read(const std::string& fileName) const {
        std::ifstream in(Levels() / fileName);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sets a time limit and a dinosaur besides the number, so a rewrite that lost either of them
    // would show up when the texts are compared. The text is compact, which sets it apart from the
    // pretty form that a fix writes.
    static std::string LevelText(int levelNumber) {
        LevelData level;
        level.levelNumber = levelNumber;
        level.timeLimit = 12.5f;
        level.dinosaurs = {Dino(1, 2, BLUE)};
        return LevelJson::ToJson(level, false);
    }
};

TEST_F(ValidatorFolderTest, LevelsFolderIsUnderTheContentRoot) {
    // Appending an empty name puts a separator at the end of the path, and paths with and without
    // one compare as unequal. LevelsFolder therefore has to return the folder with its closing
    // separator.
    EXPECT_EQ(std::filesystem::path(LevelValidator::LevelsFolder()), Levels() / "");
}

TEST_F(ValidatorFolderTest, SingleLevelNumberIsMadeToAgreeWithItsName) {
    // The name says 3 and the record says 5; the name wins and the record is changed.
    Put("level_3.json", LevelText(5));
    ScopedLogCapture log;
    LevelValidator::ValidateSingleLevel("level_3");
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Level number mismatch in level_3: File number is 3, internal number is 5"));
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Fixed level number in level_3"));

    // Built from the same level with the right number and sent through the parser once, as the
    // file was, so that both sides went through the same reading and writing.
    LevelData expected = *LevelJson::FromJson(LevelText(3), "expected");
    EXPECT_EQ(Read("level_3.json"), LevelJson::ToJson(expected, true));  // written pretty, only the number changed
}

// Covers the ways ValidateSingleLevel ends without writing: numbers that agree, a missing file, a
// name without a number and a record that does not parse. The files are compared at the end to
// show that none was touched.
TEST_F(ValidatorFolderTest, SingleLevelLeavesFilesAloneUnlessTheNumberDiffers) {
    Put("level_2.json", LevelText(2));
    // Its record holds the number 4, but the name gives no number to compare with, so it must be
    // reported and not rewritten.
    Put("bonus.json", LevelText(4));
    // Cut off after the key. Its name is in order, so the refusal has to come from parsing;
    // writing a fixed record here would destroy what is left of the file.
    Put("level_4.json", "{ \"levelNumber\": ");
    struct Case {
        const char* levelName;
        LogLevel level;
        const char* line;  // nullptr: nothing is logged
    };
    const Case cases[] = {
        {"level_2", LogLevel::Info, nullptr},
        {"level_9", LogLevel::Error, "Could not find level: level_9"},
        {"bonus", LogLevel::Error, "Invalid level filename format: bonus"},
        {"level_4", LogLevel::Error, "Not a valid level record, left untouched: level_4"},
        {"../level_2", LogLevel::Error, "Could not find level: ../level_2"},
    };
    // Read before the loop, as any of the calls might write. Comparing after the last case also
    // catches a call that changes a file other than its own.
    const std::string before2 = Read("level_2.json"), beforeBonus = Read("bonus.json"), before4 = Read("level_4.json");
    for (const Case& c : cases) {
        // A new capture for each case, so a line logged by one cannot satisfy or spoil the check
        // of another.
        ScopedLogCapture log;
        LevelValidator::ValidateSingleLevel(c.levelName);
        if (c.line) {
            EXPECT_TRUE(log->Contains(c.level, c.line)) << c.levelName;
        } else {
            // front() is evaluated only when the expectation fails, and then the list has at least
            // one entry.
            EXPECT_TRUE(log->Entries().empty()) << c.levelName << ": " << log->Entries().front().text;
        }
    }
    EXPECT_EQ(Read("level_2.json"), before2);
    EXPECT_EQ(Read("bonus.json"), beforeBonus);
    EXPECT_EQ(Read("level_4.json"), before4);
}

// The numbers in the file names have to be 1 to N with no gap and no repeat, in whatever order the
// folder lists them. An empty folder is valid, as N is then 0. Names of another shape are left out
// before counting: my_level_2.json beside level_1.json leaves just 1.
TEST_F(ValidatorFolderTest, SequenceIsValidOnlyForOneToN) {
    struct Case {
        std::vector<std::string> files;
        bool expected;
    };
    const Case cases[] = {
        {{"level_1.json", "level_2.json", "level_3.json"}, true},
        {{"level_2.json", "level_3.json"}, false},
        {{}, true},
        {{"level_1.json", "level_2.json", "notes.json"}, true},      // no underscore: ignored
        {{"level_1.json", "my_level_2.json"}, true},                 // three pieces: ignored
        {{"level_1.json", "level_3.json"}, false},                   // gap
        {{"level_1.json", "level_01.json"}, false},                  // repeat
        {{"level_0.json", "level_1.json"}, false},                   // does not start at 1
        {{"level_2.json"}, false},
        {{"level_2.json", "level_10.json", "level_1.json"}, false},  // names sort "10" before "2"; numbers do not
        {{"level_2.json", "level_1.txt"}, true},                     // the loader serves .txt assets too
    };
    for (const Case& c : cases) {
        // Files of the case before would join this one's sequence, so the folder is removed whole
        // and made again; Put does not create it.
        std::filesystem::remove_all(Levels());
        std::filesystem::create_directories(Levels());
        std::string label;
        for (const std::string& f : c.files) {
            // All files carry the internal number 0, so the verdict can come from their names
            // alone.
            Put(f, LevelText(0));
            label += f + " ";
        }
        // The label lists the case's files for the failure message; it is blank for the case
        // without files.
        EXPECT_EQ(LevelValidator::IsLevelSequenceValid(), c.expected) << label;
    }
}

}  // namespace
}  // namespace game
