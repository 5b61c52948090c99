// The editor's save check: LevelValidator::ValidateLevelData on a full 10 x 10 level.
//
//   BM_ValidateLevelData   a 10 x 10 board with 6 holes, 4 tunnels (3 queued each, one in every
//                          orientation), 84 dinosaurs in five colours and ten stages (two a colour)
//                          that take them all: every rule runs and passes. Goal: under 20 us.
//   BM_ValidateBrokenLevel the same board with row 4 turned into holes, so every dinosaur behind it
//                          is blocked, and the user text with its counted repeats. Same goal.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/data/Data.h"
#include "game/editor/LevelValidator.h"

using game::DinosaurColor;
using game::LevelData;
using game::LevelValidator;

namespace {

LevelData FullBoard() {
    LevelData level;
    level.gridSize = {10, 10};
    level.timeLimit = 60.0f;
    level.invalidCells = {{0, 9}, {9, 9}, {4, 5}, {5, 5}, {0, 4}, {9, 4}};
    level.tunnels = {{2, 2, 0, {}}, {7, 3, 1, {}}, {3, 7, 2, {}}, {6, 8, 3, {}}};
    for (auto& tunnel : level.tunnels)
        for (int i = 0; i < 3; ++i) tunnel.dinosaurs.push_back({static_cast<DinosaurColor>((tunnel.x + i) % 5)});

    int perColor[5] = {};
    for (const auto& tunnel : level.tunnels)
        for (const auto& queued : tunnel.dinosaurs) ++perColor[static_cast<int>(queued.color)];
    const auto free = [&level](int x, int y) {
        for (const auto& c : level.invalidCells)
            if (c.x == x && c.y == y) return false;
        for (const auto& t : level.tunnels) {
            if (t.x == x && t.y == y) return false;
            if (t.x == x && t.y - 1 == y && t.orientation == 0) return false;  // keep spawn points clear
        }
        return true;
    };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (free(x, y) && level.dinosaurs.size() < 84) {
                const auto color = static_cast<DinosaurColor>((x * 3 + y) % 5);
                level.dinosaurs.push_back({x, y, color, (x + y) % 7 == 0});
                ++perColor[static_cast<int>(color)];
            }
    for (int c = 0; c < 5; ++c) {
        // Split each colour over two stages, as a real sequence comes back to a colour.
        const int first = perColor[c] / 2;
        level.busSequence.push_back({static_cast<DinosaurColor>(c), 2 * c, first});
        level.busSequence.push_back({static_cast<DinosaurColor>(c), 2 * c + 1, perColor[c] - first});
    }
    return level;
}

void BM_ValidateLevelData(benchmark::State& state) {
    const LevelData level = FullBoard();
    const std::vector<LevelValidator::ValidationError> skip;
    if (!LevelValidator::ValidateLevelData(level, skip).first) state.SkipWithError("the benchmark level should pass");
    for (auto _ : state) {
        auto result = LevelValidator::ValidateLevelData(level, skip);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ValidateLevelData);

void BM_ValidateBrokenLevel(benchmark::State& state) {
    LevelData level = FullBoard();
    for (int x = 0; x < 10; ++x) level.invalidCells.push_back({x, 4});
    const std::vector<LevelValidator::ValidationError> skip;
    for (auto _ : state) {
        auto result = LevelValidator::ValidateLevelDataWithMessage(level, skip);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ValidateBrokenLevel);

}  // namespace

BENCHMARK_MAIN();
