// The solver's limits (time, memory, state budget, a cancel from another thread), the background
// worker that runs it off the game thread, and the autoplay bot waiting for it while the frames go on.
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/gameplay/LevelController.h"
#include "game/scenes/Scenes.h"
#include "game/solver/AutoplayBot.h"
#include "game/solver/BackgroundSolver.h"
#include "game/solver/LevelSolver.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempContent.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

using game::BackgroundSolver;
using game::LevelSolver;
using game::SolveLimit;
using game::SolverOptions;
using game::SolveStatus;

// A size x size board packed with dinosaurs of four colours, and in the far corner a red walled in
// by two holes, which the first stage wants. No order wins, but only a search shows it, and with
// twenty bench slots the orders of bench taps are far too many to finish: a search that never ends
// by itself.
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

// A blue in front of a red; red first, then blue: won with the bench, after a short search.
LevelData BenchLevel() {
    LevelData level = Level(1, 2, {Dino(0, 0, DinosaurColor::Blue), Dino(0, 1, DinosaurColor::Red)});
    level.busSequence = {{DinosaurColor::Red, 0, 1}, {DinosaurColor::Blue, 1, 1}};
    level.benchSlots = 1;
    level.timeLimit = 60.0f;
    return level;
}

// No limit but the one a case sets.
SolverOptions Unlimited() {
    SolverOptions options;
    options.seconds = 1e30;
    options.memoryBytes = std::size_t{8} << 30;
    return options;
}

game::Puzzle PuzzleOf(const LevelData& level) { return *game::Puzzle::FromLevel(level); }

// ---- the search's limits --------------------------------------------------------------------------

TEST(SolverLimitsTest, EachLimitStopsAnEndlessSearchWithUnknownAndSaysWhich) {
    const game::Puzzle endless = PuzzleOf(EndlessLevel(16));
    std::atomic<bool> cancelled{true};
    struct Case {
        const char* name;
        SolverOptions options;
        SolveLimit limit;
        std::uint64_t mostStates;  // the search may not go further than this
    };
    SolverOptions noTime = Unlimited();
    noTime.seconds = 0.0;
    SolverOptions tinyMemory = Unlimited();
    tinyMemory.memoryBytes = 4096;
    SolverOptions fewStates = Unlimited();
    fewStates.stateBudget = 5000;
    SolverOptions cancel = Unlimited();
    cancel.cancel = &cancelled;
    SolverOptions plainCancel = cancel;
    plainCancel.memoise = false;
    const Case cases[] = {
        {"no time at all: not one tap is tried", noTime, SolveLimit::Time, 1},
        {"4 KB: not even the walk's stack fits", tinyMemory, SolveLimit::Memory, 0},
        {"a state budget", fewStates, SolveLimit::States, 5000},
        {"cancelled before it starts", cancel, SolveLimit::Cancelled, 1},
        {"cancelled, nothing remembered", plainCancel, SolveLimit::Cancelled, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const game::SolveResult result = LevelSolver::Solve(endless, c.options);
        EXPECT_EQ(result.status, SolveStatus::Unknown) << game::ToString(result.status);
        EXPECT_EQ(result.stoppedBy, c.limit) << game::ToString(result.stoppedBy);
        EXPECT_LE(result.statesSearched, c.mostStates);
        EXPECT_TRUE(result.taps.empty());
    }
    EXPECT_EQ(LevelSolver::Solve(endless, fewStates).statesSearched, 5000u) << "the budget is used up to its last state";

    // A level whose start is already lost needs no search, whatever the limits: a colour is short.
    LevelData short_ = BenchLevel();
    short_.busSequence[1].capacity = 2;
    EXPECT_EQ(LevelSolver::Solve(PuzzleOf(short_), noTime).status, SolveStatus::Unsolvable);
    // A small level within its limits is answered as without them.
    SolverOptions roomy;  // the game's own limits
    EXPECT_EQ(LevelSolver::Solve(PuzzleOf(BenchLevel()), roomy).status, SolveStatus::Solved);
    EXPECT_EQ(LevelSolver::Solve(PuzzleOf(BenchLevel()), roomy).stoppedBy, SolveLimit::None);
}

TEST(SolverLimitsTest, TheSearchHoldsNoMoreMemoryThanItsLimitWhateverItsBudget) {
    for (const int size : {8, 16}) {
        const game::Puzzle endless = PuzzleOf(EndlessLevel(size));
        for (const std::size_t megabytes : {1u, 4u, 16u}) {
            SCOPED_TRACE(std::to_string(size) + " x " + std::to_string(size) + ", " + std::to_string(megabytes) + " MB");
            SolverOptions options = Unlimited();
            options.memoryBytes = megabytes << 20;
            const game::SolveResult result = LevelSolver::Solve(endless, options);
            ASSERT_EQ(result.status, SolveStatus::Unknown);
            EXPECT_EQ(result.stoppedBy, SolveLimit::Memory);
            EXPECT_LE(result.peakMemoryBytes, options.memoryBytes);
            // Each remembered state holds at least one bit per cell of the board: a count of states
            // past the limit would mean memory the search did not count.
            const std::size_t leastBytesPerState = static_cast<std::size_t>(size * size) / 8;
            EXPECT_LE(result.statesSearched * leastBytesPerState, options.memoryBytes) << result.statesSearched << " states";
            // And the limit, not something else, ended it: most of it was in use.
            EXPECT_GE(result.peakMemoryBytes, options.memoryBytes / 2);
        }
    }
}

TEST(SolverLimitsTest, ACancelFromAnotherThreadStopsASearchThatWouldNeverEnd) {
    const game::Puzzle endless = PuzzleOf(EndlessLevel(12));
    for (const bool memoise : {true, false}) {
        SCOPED_TRACE(memoise ? "remembering states" : "remembering nothing");
        std::atomic<bool> cancel{false};
        std::atomic<bool> running{false};
        game::SolveResult result;
        SolverOptions options = Unlimited();
        options.memoise = memoise;
        options.cancel = &cancel;
        std::thread worker([&] {
            running = true;
            result = LevelSolver::Solve(endless, options);
        });
        while (!running) std::this_thread::yield();
        cancel = true;
        worker.join();  // returns only because the search saw the flag
        EXPECT_EQ(result.status, SolveStatus::Unknown);
        EXPECT_EQ(result.stoppedBy, SolveLimit::Cancelled);
    }
}

// ---- the worker thread ----------------------------------------------------------------------------

// Polls until the answer comes (the worker always answers: every solve here has a limit or an end).
game::BackgroundSolveAnswer WaitFor(BackgroundSolver& solver) {
    for (;;) {
        if (std::optional<game::BackgroundSolveAnswer> answer = solver.Poll()) return *answer;
        std::this_thread::yield();
    }
}

TEST(BackgroundSolverTest, CancelStopsTheRunningSearchAndAStartWhileBusyReplacesIt) {
    SolverOptions forever = Unlimited();
    forever.memoise = false;  // never runs out of memory either
    BackgroundSolver solver;
    solver.Start(EndlessLevel(16), forever);
    EXPECT_TRUE(solver.Busy());
    EXPECT_FALSE(solver.Poll()) << "an endless search has no answer";
    solver.Cancel();  // returns only once the search has stopped
    EXPECT_FALSE(solver.Busy());
    EXPECT_FALSE(solver.Poll()) << "a cancelled answer is dropped";

    // A new start while an endless one runs: the first is stopped, the second answers.
    solver.Start(EndlessLevel(16), forever);
    solver.Start(BenchLevel(), forever);
    const game::BackgroundSolveAnswer answer = WaitFor(solver);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->status, SolveStatus::Solved);
    EXPECT_EQ(answer.result->taps, (std::vector<Vector2Int>{{0, 0}, {0, 1}}));
    EXPECT_FALSE(solver.Busy());
    EXPECT_FALSE(solver.Poll()) << "one answer per start";

    // The destructor stops an endless search too (else this test would never end).
    BackgroundSolver leftRunning;
    leftRunning.Start(EndlessLevel(16), forever);
}

TEST(BackgroundSolverTest, TheTimeAndMemoryLimitsHoldOnTheWorker) {
    struct Case {
        const char* name;
        double seconds;
        std::size_t memoryBytes;
        SolveLimit limit;
    };
    const Case cases[] = {
        {"no time", 0.0, std::size_t{256} << 20, SolveLimit::Time},
        {"a few seconds' worth of states, 2 MB", 1e30, std::size_t{2} << 20, SolveLimit::Memory},
    };
    BackgroundSolver solver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolverOptions options;
        options.seconds = c.seconds;
        options.memoryBytes = c.memoryBytes;
        solver.Start(EndlessLevel(12), options);
        const game::BackgroundSolveAnswer answer = WaitFor(solver);
        ASSERT_TRUE(answer.result) << answer.error;
        EXPECT_EQ(answer.result->status, SolveStatus::Unknown);
        EXPECT_EQ(answer.result->stoppedBy, c.limit);
        EXPECT_LE(answer.result->peakMemoryBytes, c.memoryBytes);
    }

    // A level the model refuses: no result, the reason.
    LevelData refused = BenchLevel();
    refused.dinosaurs[0].color = static_cast<DinosaurColor>(9);
    solver.Start(refused);
    const game::BackgroundSolveAnswer answer = WaitFor(solver);
    EXPECT_FALSE(answer.result);
    EXPECT_NE(answer.error.find("colour 9"), std::string::npos) << answer.error;
}

// ---- the bot waits, the game goes on ----------------------------------------------------------

class AutoplayWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Random::InitState(5);
        game::RegisterScenes(world);
        world.LoadSceneNow(game::kMainMenuScene);
        platform.Step();
    }
    // The bot first, with its options, then the level opened as a player opens it.
    game::AutoplayBot* PlayLevel(const LevelData& level, const SolverOptions& options) {
        content.WriteLevel(1, game::LevelJson::ToJson(level, true));
        game::AutoplayBot* bot = game::AutoplayBot::Attach(world);
        bot->solverOptions = options;
        game::GameManager::Instance()->StartGame();
        platform.Step();
        return bot;
    }

    engine::ScopedLogCapture log;
    testing_support::TempContent content;
    engine::World world;
    platform::HeadlessPlatform platform{world};
};

TEST_F(AutoplayWaitTest, TheFramesGoOnWhileTheSolverThinks) {
    SolverOptions forever = Unlimited();
    forever.memoise = false;
    game::AutoplayBot* bot = PlayLevel(EndlessLevel(12), forever);
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    const std::uint64_t frameBefore = world.frameCount();
    const double timeBefore = world.unscaledTime();
    platform.RunFrames(90);
    EXPECT_EQ(world.frameCount(), frameBefore + 90) << "every frame ran";
    EXPECT_GT(world.unscaledTime(), timeBefore);
    EXPECT_EQ(bot->status(), "waiting");
    EXPECT_FALSE(bot->finished());
    EXPECT_EQ(bot->tapsMade(), 0);
    const game::LevelController* level = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->CurrentState(), game::GameState::Paused) << "the overlay waits for the bot's tap";
    // Leaving the level (the world ends here) stops the search: else this test would never end.
}

TEST_F(AutoplayWaitTest, ALimitReachedOnTheWorkerLeavesTheLevelUntouched) {
    struct Case {
        const char* name;
        double seconds;
        std::size_t memoryBytes;
    };
    for (const Case& c : {Case{"no time", 0.0, std::size_t{256} << 20}, Case{"1 MB", 1e30, std::size_t{1} << 20}}) {
        SCOPED_TRACE(c.name);
        log->Clear();
        SolverOptions options;
        options.seconds = c.seconds;
        options.memoryBytes = c.memoryBytes;
        game::AutoplayBot* bot = PlayLevel(EndlessLevel(12), options);
        // The cap is far above what a limited search takes; it only keeps a broken bot from hanging.
        ASSERT_TRUE(platform.RunUntil([bot] { return bot->finished(); }, 1'000'000));
        EXPECT_EQ(bot->status(), "unknown");
        EXPECT_EQ(bot->tapsMade(), 0);
        EXPECT_EQ(world.FindFirstObjectOfType<game::LevelController>()->CurrentState(), game::GameState::Paused);
        bool logged = false;
        for (const engine::LogEntry& e : log->Entries())
            logged |= e.level == engine::LogLevel::Info && e.text.rfind("AutoplayBot: level 1 unknown (0 taps, ", 0) == 0;
        EXPECT_TRUE(logged) << "the bot's answer line";
        world.LoadSceneNow(game::kMainMenuScene);
        platform.Step();
    }
}

}  // namespace
}  // namespace game_test
