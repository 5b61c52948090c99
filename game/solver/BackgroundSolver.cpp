#include "game/solver/BackgroundSolver.h"

#include <mutex>
#include <thread>

namespace game {

// A job outlives a cancelled wait: the worker holds its own share and only writes into it.
struct BackgroundSolver::Job {
    std::mutex mutex;
    bool ready = false;
    BackgroundSolveAnswer answer;
    std::atomic<bool> cancelled{false};
    std::thread worker;
};

BackgroundSolver::BackgroundSolver() = default;

BackgroundSolver::~BackgroundSolver() { Cancel(); }

void BackgroundSolver::Start(const LevelData& level, const SolverOptions& options) {
    Cancel();
    auto job = std::make_shared<Job>();
    job->worker = std::thread([job, level, options] {
        // The search looks at the job's flag, so a Cancel ends it within a few states.
        SolverOptions own = options;
        own.cancel = &job->cancelled;
        BackgroundSolveAnswer answer;
        answer.result = LevelSolver::SolveLevel(level, own, &answer.error);
        std::lock_guard<std::mutex> lock(job->mutex);
        job->answer = std::move(answer);
        job->ready = true;
    });
    job_ = std::move(job);
}

std::optional<BackgroundSolveAnswer> BackgroundSolver::Poll() {
    if (!job_) return std::nullopt;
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
