// LevelSolver: decides whether a level can be won by careful play (the rules of Puzzle.h) and gives
// a winning order of taps when it can.
//
// The search is a depth-first walk over tap orders. It is exact:
//   - every state it leaves is dead: no winning order exists from it. Each tap takes one dinosaur
//     off the board or out of a tunnel for good, so no state comes back and the walk ends;
//   - visited states are remembered by their whole content (board, tunnel queues, bench counts,
//     stage and count; hidden flags left out), packed into a few machine words per state, so a
//     state reached again by another tap order is not searched twice;
//   - a state is dropped at once when some colour has fewer dinosaurs left (board, tunnels that can
//     still release, bench) than the stages still ahead need, or when a stage ahead can never fill
//     (capacity 0 or less).
// Answers: Solved with the tap order, Unsolvable once the whole space is searched, Unknown when the
// state budget runs out first (never a guess). Taps that the portal takes are tried first, then
// bench taps of the colours needed soonest.
// Callers: the autoplay bot, the level tool's `solve`, the level pack checks and the benchmark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/data/Data.h"
#include "game/solver/Puzzle.h"

namespace game {

enum class SolveStatus { Solved, Unsolvable, Unknown };
std::string ToString(SolveStatus status);  // "solved", "unsolvable", "unknown"

struct SolverOptions {
    std::uint64_t stateBudget = 2'000'000;  // distinct states searched before the answer is Unknown
    bool memoise = true;                    // remember visited states (off only to test that it is sound)
};

struct SolveResult {
    SolveStatus status = SolveStatus::Unknown;
    std::vector<Vector2Int> taps;           // Solved: the cell of each tapped dinosaur, in tap order
    std::uint64_t statesSearched = 0;       // distinct states reached (with memoise off: states expanded)
};

class LevelSolver {
public:
    static SolveResult Solve(const Puzzle& puzzle, const SolverOptions& options = {});
    // The level's puzzle, then Solve; none (with the reason in `error`) when the model refuses it.
    static std::optional<SolveResult> SolveLevel(const LevelData& level, const SolverOptions& options = {},
                                                 std::string* error = nullptr);
};

}  // namespace game
