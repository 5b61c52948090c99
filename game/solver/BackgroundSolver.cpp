#include "game/solver/BackgroundSolver.h"

#include <mutex>
#include <thread>
#include <utility>

#include "engine/Background.h"

namespace game {

// A job outlives a cancelled wait: the worker holds its own share and only writes into it.
struct BackgroundSolver::Job {
    std::mutex mutex;
    bool ready = false;
    BackgroundSolveAnswer answer;
    std::atomic<bool> cancelled{false};
    std::thread worker;
    std::optional<SlicedSolve> sliced;  // Slices: the search, one slice at each Poll
    std::optional<engine::SlicedWorkMark> mark;
};

BackgroundSolver::BackgroundSolver() : BackgroundSolver(engine::kHasThreads ? SolveRunMode::Thread : SolveRunMode::Slices) {}

BackgroundSolver::BackgroundSolver(SolveRunMode mode, double sliceSeconds) : mode_(mode), sliceSeconds_(sliceSeconds) {}

BackgroundSolver::~BackgroundSolver() { Cancel(); }

void BackgroundSolver::Start(const LevelData& level, const SolverOptions& options) {
    Cancel();
    auto job = std::make_shared<Job>();
    // The search looks at the job's flag, so a Cancel ends it within a few states.
    SolverOptions own = options;
    own.cancel = &job->cancelled;
    if (mode_ == SolveRunMode::Slices) {
        // The frame that asked is drawn first; the search then runs a slice in each frame that
        // asks for the answer, so the page keeps drawing while it thinks.
        std::optional<Puzzle> puzzle = Puzzle::FromLevel(level, &job->answer.error);
        if (puzzle) {
            job->sliced.emplace(*puzzle, own);
            job->mark.emplace();
        } else {
            job->ready = true;
        }
    } else {
        job->worker = std::thread([job, level, own] {
            BackgroundSolveAnswer answer;
            answer.result = LevelSolver::SolveLevel(level, own, &answer.error);
            std::lock_guard<std::mutex> lock(job->mutex);
            job->answer = std::move(answer);
            job->ready = true;
        });
    }
    job_ = std::move(job);
}

std::optional<BackgroundSolveAnswer> BackgroundSolver::Poll() {
    if (!job_) return std::nullopt;
    if (job_->sliced && job_->sliced->Run(sliceSeconds_)) {
        job_->answer.result = job_->sliced->TakeResult();
        job_->sliced.reset();
        job_->mark.reset();
        job_->ready = true;
    }
    {
        std::lock_guard<std::mutex> lock(job_->mutex);
        if (!job_->ready) return std::nullopt;
    }
    if (job_->worker.joinable()) job_->worker.join();
    BackgroundSolveAnswer answer = std::move(job_->answer);
    job_.reset();
    return answer;
}

void BackgroundSolver::Cancel() {
    if (!job_) return;
    job_->cancelled = true;
    if (job_->worker.joinable()) job_->worker.join();
    job_.reset();
}

bool BackgroundSolver::Busy() const { return job_ != nullptr; }

}  // namespace game
