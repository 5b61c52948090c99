// BackgroundSolver: one solve at a time beside the game, so the game keeps drawing while the
// solver thinks. The answer is picked up by polling from the game thread, at a later frame.
// Where there are threads (the desktop) the search runs on a worker thread; in the browser, whose
// page has one thread, each Poll runs one slice of it (a few milliseconds of the frame), and the
// answer is the same as the thread's (SlicedSolve).
//
// Contract:
//  - Start copies the level and begins at once; a Start while busy cancels the running solve first
//    (its answer is dropped).
//  - Poll returns the answer once, on the first call after it is ready; none before, none after.
//  - Cancel stops the running solve (the search sees the flag within a few states) and drops its
//    answer; the destructor cancels and waits. In Slices mode nothing runs between Polls.
//  - The options' time and memory limits hold as in LevelSolver: past either the answer is Unknown
//    (in Slices mode the time is the search's own, summed over its slices).
//    A cancel flag of the caller's in the options is replaced by the solver's own.
//  - A level the model refuses answers with no result and the reason in `error`.
// Callers: the autoplay bot, the level editor's verdict.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "game/data/Data.h"
#include "game/solver/LevelSolver.h"

namespace game {

struct BackgroundSolveAnswer {
    std::optional<SolveResult> result;  // none when the level was refused
    std::string error;                  // why it was refused
};

enum class SolveRunMode { Thread, Slices };

class BackgroundSolver {
public:
    // Of each frame, in Slices mode: half of a 60 Hz frame, so the frame's own work still fits.
    static constexpr double kSliceSeconds = 0.008;

    BackgroundSolver();  // Thread where the platform has threads, Slices where it has none
    explicit BackgroundSolver(SolveRunMode mode, double sliceSeconds = kSliceSeconds);
    ~BackgroundSolver();
    BackgroundSolver(const BackgroundSolver&) = delete;
    BackgroundSolver& operator=(const BackgroundSolver&) = delete;

    void Start(const LevelData& level, const SolverOptions& options = {});
    std::optional<BackgroundSolveAnswer> Poll();
    void Cancel();
    bool Busy() const;  // started and not yet polled

private:
    struct Job;
    SolveRunMode mode_;
    double sliceSeconds_;
    std::shared_ptr<Job> job_;
};

}  // namespace game
