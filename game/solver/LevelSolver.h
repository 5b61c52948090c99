// LevelSolver: decides whether a level can be won by careful play (the rules of Puzzle.h) and gives
// a winning order of taps when it can.
//
// The search is a depth-first walk over tap orders. It is exact:
//   - every state it leaves is dead: no winning order exists from it. Each tap takes one dinosaur
//     off the board or out of a tunnel for good, so no state comes back and the walk ends;
//   - visited states are remembered by their whole content, so a state reached again by another
//     tap order is not searched twice. Dinosaurs never move and tunnels fill their exits in a fixed
//     order, so which cells hold a dinosaur, the tunnels' release counts, the bench counts, the stage
//     and its count say everything (hidden flags never change what a tap does);
//   - a state is dropped at once when some colour has fewer dinosaurs left (board, tunnels that can
//     still release, bench) than the stages still ahead need, or when a stage ahead can never fill
//     (capacity 0 or less).
// Answers: Solved with the tap order, Unsolvable once the whole space is searched, Unknown when a
// limit stops it first (never a guess): the state budget, the time limit, the memory limit or a
// cancel from another thread. Taps that the portal takes are tried first, then bench taps of the
// colours needed soonest.
// Memory: every byte the search holds (visited states and their index, the walk's stack and tap
// lists, the tap path, its tables of the board) is counted against memoryBytes before it is taken,
// so the search never holds more, whatever its budget.
// Callers: the autoplay bot and the level editor (through BackgroundSolver), the level tool's
// `solve`, the level pack checks and the benchmark.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/data/Data.h"
#include "game/solver/Puzzle.h"

namespace game {

enum class SolveStatus { Solved, Unsolvable, Unknown };
std::string ToString(SolveStatus status);  // "solved", "unsolvable", "unknown"

// What stopped a search that answered Unknown.
enum class SolveLimit { None, States, Time, Memory, Cancelled };
std::string ToString(SolveLimit limit);  // "none", "states", "time", "memory", "cancelled"

struct SolverOptions {
    // Distinct states searched before the answer is Unknown (no count limit by default: time and
    // memory bound the search).
    std::uint64_t stateBudget = std::numeric_limits<std::uint64_t>::max();
    bool memoise = true;                          // remember visited states (off only to test that it is sound)
    double seconds = 2.0;                         // wall time; 0 or less answers Unknown before searching
    std::size_t memoryBytes = std::size_t{256} << 20;  // all the search holds at once
    const std::atomic<bool>* cancel = nullptr;    // set from another thread: Unknown at the next state
};

struct SolveResult {
    SolveStatus status = SolveStatus::Unknown;
    std::vector<Vector2Int> taps;           // Solved: the cell of each tapped dinosaur, in tap order
    std::uint64_t statesSearched = 0;       // distinct states reached (with memoise off: states expanded)
    SolveLimit stoppedBy = SolveLimit::None;  // Unknown: the limit that ended the search
    std::size_t peakMemoryBytes = 0;        // the most the search held at once
};

class LevelSolver {
public:
    static SolveResult Solve(const Puzzle& puzzle, const SolverOptions& options = {});
    // The level's puzzle, then Solve; none (with the reason in `error`) when the model refuses it.
    static std::optional<SolveResult> SolveLevel(const LevelData& level, const SolverOptions& options = {},
                                                 std::string* error = nullptr);
};

// The same search cut into slices, for a page with one thread: each Run searches for about
// sliceSeconds and returns, and the next Run goes on where it stopped, in the same order, so the
// answer is the one Solve gives. The time limit counts only the time spent in Run; the memory limit
// and the cancel flag hold as in Solve. The puzzle is copied.
class SlicedSolve {
public:
    SlicedSolve(const Puzzle& puzzle, const SolverOptions& options = {});
    ~SlicedSolve();
    SlicedSolve(SlicedSolve&&) noexcept;
    SlicedSolve& operator=(SlicedSolve&&) noexcept;

    bool Run(double sliceSeconds);  // true once the answer is known
    bool Done() const;
    SolveResult TakeResult();       // once Done

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

}  // namespace game
