// The solver cut into slices (the browser's, whose page has one thread): the same answers as the
// search in one go over the whole shipped pack, its limits counted over its slices only, and the
// background solver polling it a slice at a time.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/data/LevelJson.h"
#include "game/solver/BackgroundSolver.h"
#include "game/solver/LevelSolver.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;
using game::BackgroundSolver;
using game::LevelSolver;
using game::Puzzle;
using game::SlicedSolve;
using game::SolveLimit;
using game::SolveResult;
using game::SolverOptions;
using game::SolveStatus;

std::vector<LevelData> ShippedLevels() {
    std::vector<LevelData> levels;
    const std::regex name(R"(level_([0-9]+)\.json)");
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(QL_SOURCE_CONTENT_DIR) / "Assets/Resources/Levels", ec)) {
        if (!std::regex_match(entry.path().filename().string(), name)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (std::optional<LevelData> level = game::LevelJson::FromJson(text.str(), entry.path().string())) levels.push_back(*level);
    }
    std::sort(levels.begin(), levels.end(), [](const LevelData& a, const LevelData& b) { return a.levelNumber < b.levelNumber; });
    return levels;
}

// The endless level of the limit tests: no order wins, and the search never ends by itself.
LevelData EndlessLevel(int size) {
    LevelData level = Level(size, size, {}, {}, {{size - 2, size - 1}, {size - 1, size - 2}});
    int counts[game::DINOSAUR_COLOR_COUNT] = {};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if ((x == size - 2 && y == size - 1) || (x == size - 1 && y == size - 2)) continue;
            const int color = x == size - 1 && y == size - 1 ? 0 : 1 + (x * 3 + y * 5 + x * y) % 4;
            ++counts[color];
            level.dinosaurs.push_back(Dino(x, y, static_cast<DinosaurColor>(color)));
        }
    level.busSequence.push_back({DinosaurColor::Red, 0, 1});
    for (int c = 1; c < game::DINOSAUR_COLOR_COUNT; ++c) level.busSequence.push_back({static_cast<DinosaurColor>(c), c, counts[c]});
    level.benchSlots = 20;
    level.timeLimit = 600.0f;
    return level;
}

// A size x size board packed with four colours and, in the far corner, the one red the first ship
// wants: the path to it is longer than the bench, so it can never be won, and only a whole search
// of the bench's orders shows it (tens of thousands of states at 10 x 10 with 7 slots).
LevelData PackedLevel(int columns, int rows, int bench) {
    LevelData level = Level(columns, rows);
    int counts[game::DINOSAUR_COLOR_COUNT] = {};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int color = x == columns - 1 && y == rows - 1 ? 0 : 1 + (x * 3 + y * 5 + x * y) % 4;
            ++counts[color];
            level.dinosaurs.push_back(Dino(x, y, static_cast<DinosaurColor>(color)));
        }
    level.busSequence.push_back({DinosaurColor::Red, 0, 1});
    for (int c = 1; c <= 4; ++c) level.busSequence.push_back({static_cast<DinosaurColor>(c), c, counts[c]});
    level.benchSlots = bench;
    level.timeLimit = 120.0f;
    return level;
}

// Slices of no time at all: each Run takes one tap of the walk, so a search is cut at every point.
SolveResult SolveInSlices(const Puzzle& puzzle, const SolverOptions& options, int& slices) {
    SlicedSolve search(puzzle, options);
    slices = 0;
    while (!search.Run(0.0)) ++slices;
    EXPECT_TRUE(search.Done());
    return search.TakeResult();
}

void ExpectSameAnswer(const SolveResult& sliced, const SolveResult& whole) {
    EXPECT_EQ(game::ToString(sliced.status), game::ToString(whole.status));
    EXPECT_EQ(game::ToString(sliced.stoppedBy), game::ToString(whole.stoppedBy));
    EXPECT_EQ(sliced.taps, whole.taps);
    EXPECT_EQ(sliced.statesSearched, whole.statesSearched);
    EXPECT_EQ(sliced.peakMemoryBytes, whole.peakMemoryBytes);
}

// No time limit, so the answers cannot depend on the machine's speed; a state budget and a small
// memory limit make some searches end Unknown, which must come at the same state too.
TEST(SlicedSolveTest, GivesTheOneGoAnswerOnEveryShippedLevelAndALongSearch) {
    std::vector<LevelData> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 100u);
    levels.push_back(PackedLevel(10, 10, 7));
    struct Limits {
        const char* name;
        std::uint64_t stateBudget;
        std::size_t memoryBytes;
        int leastStopped;  // searches the limit must end with Unknown
    };
    const Limits limits[] = {
        {"unbounded", std::numeric_limits<std::uint64_t>::max(), std::size_t{256} << 20, 0},
        {"40 states", 40, std::size_t{256} << 20, 5},
        {"1 MB", std::numeric_limits<std::uint64_t>::max(), std::size_t{1} << 20, 1},
    };
    for (const Limits& l : limits) {
        SCOPED_TRACE(l.name);
        SolverOptions options;
        options.seconds = 1e30;
        options.stateBudget = l.stateBudget;
        options.memoryBytes = l.memoryBytes;
        int cutInMany = 0;
        int stopped = 0;
        for (const LevelData& level : levels) {
            SCOPED_TRACE("level " + std::to_string(level.levelNumber));
            const std::optional<Puzzle> puzzle = Puzzle::FromLevel(level);
            ASSERT_TRUE(puzzle);
            const SolveResult whole = LevelSolver::Solve(*puzzle, options);
            int slices = 0;
            ExpectSameAnswer(SolveInSlices(*puzzle, options, slices), whole);
            if (slices >= 3) ++cutInMany;
            if (whole.status == SolveStatus::Unknown) ++stopped;
        }
        // The comparison is only worth something where searches really were cut, and where the
        // limits really stopped some.
        EXPECT_GE(cutInMany, 20);
        EXPECT_GE(stopped, l.leastStopped);
    }
}

// The time limit is the search's own time: the page's frames between slices do not count, so a
// search cut into slices gets as long to think as one on a thread.
TEST(SlicedSolveTest, TheTimeLimitCountsOnlyTheSlicesAndTheOtherLimitsHold) {
    const std::optional<Puzzle> endless = Puzzle::FromLevel(EndlessLevel(12));
    ASSERT_TRUE(endless);
    SolverOptions options;
    options.seconds = 0.5;
    options.memoise = false;  // never runs out of memory
    SlicedSolve search(*endless, options);
    // Twenty slices of a millisecond, 30 ms apart: 0.6 s of the wall clock, a few dozen ms of search.
    for (int i = 0; i < 20; ++i) {
        ASSERT_FALSE(search.Run(0.001)) << "slice " << i << ": the time between slices counted";
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    while (!search.Run(0.05)) {
    }
    const SolveResult timedOut = search.TakeResult();
    EXPECT_EQ(timedOut.status, SolveStatus::Unknown);
    EXPECT_EQ(timedOut.stoppedBy, SolveLimit::Time);

    struct Case {
        const char* name;
        double seconds;
        std::size_t memoryBytes;
        bool cancelled;
        SolveLimit limit;
    };
    const Case cases[] = {
        {"no time", 0.0, std::size_t{256} << 20, false, SolveLimit::Time},
        {"2 MB", 1e30, std::size_t{2} << 20, false, SolveLimit::Memory},
        {"cancelled", 1e30, std::size_t{256} << 20, true, SolveLimit::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        SolverOptions limited;
        limited.seconds = c.seconds;
        limited.memoryBytes = c.memoryBytes;
        limited.cancel = &cancel;
        SlicedSolve sliced(*endless, limited);
        if (c.cancelled) {
            EXPECT_FALSE(sliced.Run(0.002));
            cancel = true;
        }
        while (!sliced.Run(0.01)) {
        }
        const SolveResult result = sliced.TakeResult();
        EXPECT_EQ(result.status, SolveStatus::Unknown);
        EXPECT_EQ(result.stoppedBy, c.limit);
        EXPECT_LE(result.peakMemoryBytes, c.memoryBytes);
    }
}

// The browser's background solver, polled as the editor and the bot poll it, once a frame.
TEST(SlicedSolveTest, TheBackgroundSolverInSlicesAnswersAsTheThreadDoes) {
    const std::vector<LevelData> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 30u);
    BackgroundSolver threaded(game::SolveRunMode::Thread);
    BackgroundSolver sliced(game::SolveRunMode::Slices, 0.0);
    SolverOptions options;
    options.seconds = 1e30;
    int polledMoreThanOnce = 0;
    for (const LevelData& level : {levels[3], levels[14], levels[27]}) {
        SCOPED_TRACE("level " + std::to_string(level.levelNumber));
        threaded.Start(level, options);
        sliced.Start(level, options);
        std::optional<game::BackgroundSolveAnswer> fromThread;
        while (!(fromThread = threaded.Poll())) std::this_thread::yield();
        int polls = 1;
        std::optional<game::BackgroundSolveAnswer> fromSlices;
        while (!(fromSlices = sliced.Poll())) ++polls;
        if (polls > 1) ++polledMoreThanOnce;
        ASSERT_TRUE(fromThread->result && fromSlices->result);
        ExpectSameAnswer(*fromSlices->result, *fromThread->result);
        EXPECT_FALSE(sliced.Busy());
        EXPECT_FALSE(sliced.Poll()) << "one answer per start";
    }
    EXPECT_GE(polledMoreThanOnce, 1);

    // Cancel, and a start while busy, drop the running search; nothing runs between polls.
    SolverOptions forever;
    forever.seconds = 1e30;
    forever.memoise = false;
    sliced.Start(EndlessLevel(16), forever);
    EXPECT_FALSE(sliced.Poll());
    sliced.Cancel();
    EXPECT_FALSE(sliced.Busy());
    EXPECT_FALSE(sliced.Poll()) << "a cancelled answer is dropped";
    sliced.Start(EndlessLevel(16), forever);
    sliced.Start(levels[0], options);
    std::optional<game::BackgroundSolveAnswer> answer;
    while (!(answer = sliced.Poll())) {
    }
    ASSERT_TRUE(answer->result);
    EXPECT_EQ(answer->result->status, SolveStatus::Solved);

    // A level the model refuses answers at the first poll, with the reason.
    LevelData refused = levels[0];
    refused.dinosaurs[0].color = static_cast<DinosaurColor>(9);
    sliced.Start(refused);
    answer = sliced.Poll();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->result);
    EXPECT_FALSE(answer->error.empty());
}

}  // namespace
}  // namespace game_test
