// The level solver: the proof of the hardest shipped level (goal: under 1 s), an exhaustive proof that
// a crowded board cannot be won, one tap of the rules on an 8 x 8 board, states searched per second on
// 8 x 8, 12 x 12 and 16 x 16 boards (the cost of a state should not grow with the board), and the
// memory a 10-million-state search holds under the game's 256 MB limit.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Files.h"
#include "game/data/LevelJson.h"
#include "game/solver/LevelSolver.h"
#include "game/solver/Puzzle.h"

namespace {

namespace fs = std::filesystem;
using game::LevelSolver;
using game::Puzzle;

struct ShippedLevel {
    int number = 0;
    std::optional<Puzzle> puzzle;
    std::uint64_t states = 0;
};

// The shipped level whose proof searches the most states.
const ShippedLevel& HardestShippedLevel() {
    static const ShippedLevel hardest = [] {
        ShippedLevel best;
        const fs::path folder = fs::path(QL_SOURCE_CONTENT_DIR) / "Assets/Resources/Levels";
        for (int n = 1;; ++n) {
            const fs::path file = folder / ("level_" + std::to_string(n) + ".json");
            if (!fs::exists(file)) break;
            const std::optional<std::string> text = engine::Files::ReadAllText(file.string(), game::LevelLimits::MAX_FILE_BYTES);
            const std::optional<game::LevelData> level = text ? game::LevelJson::FromJson(*text, file.string()) : std::nullopt;
            std::optional<Puzzle> puzzle = level ? Puzzle::FromLevel(*level) : std::nullopt;
            if (!puzzle) continue;
            const std::uint64_t states = LevelSolver::Solve(*puzzle).statesSearched;
            if (states >= best.states) best = {n, std::move(puzzle), states};
        }
        return best;
    }();
    return hardest;
}

void BM_ProveHardestShippedLevel(benchmark::State& state) {
    const ShippedLevel& level = HardestShippedLevel();
    if (!level.puzzle) {
        state.SkipWithError("no shipped level");
        return;
    }
    game::SolveResult result;
    for (auto _ : state) {
        result = LevelSolver::Solve(*level.puzzle);
        benchmark::DoNotOptimize(result.taps.data());
    }
    if (result.status != game::SolveStatus::Solved) state.SkipWithError("the level was not proven");
    state.SetLabel("level " + std::to_string(level.number));
    state.counters["states"] = static_cast<double>(result.statesSearched);
    state.counters["taps"] = static_cast<double>(result.taps.size());
}
BENCHMARK(BM_ProveHardestShippedLevel)->Unit(benchmark::kMicrosecond);

// A 7 x 7 board of four colours and sixteen stages with one bench slot: no order wins, and only
// searching every order (some 26 000 distinct states) shows it.
game::LevelData CrowdedUnwinnableLevel() {
    const std::vector<std::string> rows = {
        "PRBGGB.", "PGPPPPB", "RP.BR.R", "PBGBPPG", "PGGPPBG", "BBGGPBB", "RGG.GPR",
    };
    const std::string colors = "RGBPC";
    game::LevelData level;
    level.gridSize = {7, 7};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (const size_t c = colors.find(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]); c != std::string::npos)
                level.dinosaurs.push_back({x, y, static_cast<game::DinosaurColor>(c), false});
    const std::string stages = "P2G3P4P4P3P2B3R1B4G2B4G2G2R2G4R3";
    for (size_t i = 0; i + 1 < stages.size(); i += 2)
        level.busSequence.push_back({static_cast<game::DinosaurColor>(colors.find(stages[i])), static_cast<int>(i / 2),
                                     stages[i + 1] - '0'});
    level.benchSlots = 1;
    return level;
}

void BM_ExhaustCrowdedUnwinnableLevel(benchmark::State& state) {
    const std::optional<Puzzle> puzzle = Puzzle::FromLevel(CrowdedUnwinnableLevel());
    game::SolveResult result;
    for (auto _ : state) {
        result = LevelSolver::Solve(*puzzle);
        benchmark::DoNotOptimize(result.statesSearched);
    }
    if (result.status != game::SolveStatus::Unsolvable) state.SkipWithError("expected a proof of no win");
    state.counters["states"] = static_cast<double>(result.statesSearched);
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(result.statesSearched), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExhaustCrowdedUnwinnableLevel)->Unit(benchmark::kMillisecond);

// One tap of the rules (way-out search, releases, reveal, stage change) on the hardest shipped level.
void BM_ApplyOneTap(benchmark::State& state) {
    const ShippedLevel& level = HardestShippedLevel();
    if (!level.puzzle) {
        state.SkipWithError("no shipped level");
        return;
    }
    const game::SolveResult plan = LevelSolver::Solve(*level.puzzle);
    const game::PuzzleState& start = level.puzzle->InitialState();
    for (auto _ : state) {
        game::TapResult r = game::Apply(*level.puzzle, start, plan.taps.front());
        benchmark::DoNotOptimize(r.state);
    }
}
BENCHMARK(BM_ApplyOneTap);

// A size x size board packed with dinosaurs of four colours, and in the far corner a red walled in
// by two holes, which the first stage wants: no order wins, and with twenty bench slots the search
// never ends by itself, so a state budget measures the search's own pace.
game::LevelData EndlessLevel(int size) {
    game::LevelData level;
    level.gridSize = {size, size};
    level.invalidCells = {{size - 2, size - 1}, {size - 1, size - 2}};
    int counts[game::DINOSAUR_COLOR_COUNT] = {};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if ((x == size - 2 && y == size - 1) || (x == size - 1 && y == size - 2)) continue;
            const int color = x == size - 1 && y == size - 1 ? 0 : 1 + (x * 3 + y * 5 + x * y) % 4;
            ++counts[color];
            level.dinosaurs.push_back({x, y, static_cast<game::DinosaurColor>(color), false});
        }
    level.busSequence.push_back({game::DinosaurColor::Red, 0, 1});
    for (int c = 1; c < game::DINOSAUR_COLOR_COUNT; ++c)
        level.busSequence.push_back({static_cast<game::DinosaurColor>(c), c, counts[c]});
    level.benchSlots = 20;
    return level;
}

game::SolverOptions NoTimeLimit(std::uint64_t states) {
    game::SolverOptions options;
    options.stateBudget = states;
    options.seconds = 1e30;
    return options;
}

// 300,000 distinct states of an endless search, each remembered.
void BM_StatesPerSecond(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::optional<Puzzle> puzzle = Puzzle::FromLevel(EndlessLevel(size));
    game::SolveResult result;
    for (auto _ : state) {
        result = LevelSolver::Solve(*puzzle, NoTimeLimit(300'000));
        benchmark::DoNotOptimize(result.statesSearched);
    }
    if (result.stoppedBy != game::SolveLimit::States) state.SkipWithError("the search ended before its budget");
    state.SetLabel(std::to_string(size) + " x " + std::to_string(size));
    state.counters["states"] = static_cast<double>(result.statesSearched);
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(result.statesSearched), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["solver_MB"] = static_cast<double>(result.peakMemoryBytes) / (1 << 20);
}
BENCHMARK(BM_StatesPerSecond)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

// Ten million states asked for, the game's 256 MB allowed: the search stops at its memory limit.
// peak_RSS_MB is the whole process's peak (run this one alone: --benchmark_filter=MemoryLimit).
void BM_MemoryLimitHolds(benchmark::State& state) {
    const std::optional<Puzzle> puzzle = Puzzle::FromLevel(EndlessLevel(16));
    game::SolveResult result;
    for (auto _ : state) {
        result = LevelSolver::Solve(*puzzle, NoTimeLimit(10'000'000));
        benchmark::DoNotOptimize(result.statesSearched);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetLabel("stopped by " + game::ToString(result.stoppedBy));
    state.counters["states"] = static_cast<double>(result.statesSearched);
    state.counters["solver_MB"] = static_cast<double>(result.peakMemoryBytes) / (1 << 20);
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MemoryLimitHolds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
