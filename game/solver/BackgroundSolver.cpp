#include "game/solver/BackgroundSolver.h"

#include <functional>
#include <mutex>
#include <utility>
#include <thread>

namespace game {

// A job outlives a cancelled wait: the worker holds its own share and only writes into it.
struct BackgroundSolver::Job {
    std::mutex mutex;
    bool ready = false;
    BackgroundSolveAnswer answer;
    std::atomic<bool> cancelled{false};
    std::thread worker;
#ifdef __EMSCRIPTEN__
    std::function<void()> deferred;  // no threads in the browser: the search runs at the next Poll
#endif
};

BackgroundSolver::BackgroundSolver() = default;

BackgroundSolver::~BackgroundSolver() { Cancel(); }

void BackgroundSolver::Start(const LevelData& level, const SolverOptions& options) {
    Cancel();
    auto job = std::make_shared<Job>();
    auto search = [job, level, options] {
        // The search looks at the job's flag, so a Cancel ends it within a few states.
        SolverOptions own = options;
        own.cancel = &job->cancelled;
        BackgroundSolveAnswer answer;
        answer.result = LevelSolver::SolveLevel(level, own, &answer.error);
        std::lock_guard<std::mutex> lock(job->mutex);
        job->answer = std::move(answer);
        job->ready = true;
    };
#ifdef __EMSCRIPTEN__
    // The frame that asked is drawn first; the search then runs within its own time and memory
    // limits on the page's one thread, in the frame that next asks for the answer.
    job->deferred = std::move(search);
#else
    job->worker = std::thread(std::move(search));
#endif
    job_ = std::move(job);
}

std::optional<BackgroundSolveAnswer> BackgroundSolver::Poll() {
    if (!job_) return std::nullopt;
#ifdef __EMSCRIPTEN__
    if (job_->deferred) std::exchange(job_->deferred, nullptr)();
#endif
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
#ifdef __EMSCRIPTEN__
    job_->deferred = nullptr;  // never run, and no longer holding its job
#endif
    if (job_->worker.joinable()) job_->worker.join();
    job_.reset();
}

bool BackgroundSolver::Busy() const { return job_ != nullptr; }

}  // namespace game
