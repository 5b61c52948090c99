/*
 * Connects frame tasks to each other and to the waits they stop on. An awaited task shares its
 * awaiter's state and runs at once; when it ends normally, control passes straight back. A wait
 * suspends the coroutine and writes into the shared state what must happen before it goes on. An
 * exception ends the whole chain, not just the task that threw.
 */
#include "engine/Task.h"

#include <exception>

#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.state && p.state->failed) return std::noop_coroutine();  // the whole task ends here
    if (p.continuation) {
        if (p.state) p.state->current = p.continuation;
        return p.continuation;  // the awaiting task goes on at once
    }
    if (p.state) p.state->finished = true;
    return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A frame task ended with an exception: ") + e.what());
    } catch (...) {
        Log::Error("A frame task ended with an unknown exception");
    }
    if (state) {
        // FinalAwaiter reads failed after this and then skips the continuation, so no awaiting
        // task resumes.
        state->failed = true;
        state->stopped = true;
    }
}

std::coroutine_handle<> Task::Awaiter::await_suspend(std::coroutine_handle<promise_type> outer) noexcept {
    auto& ip = inner.promise();
    auto& op = outer.promise();
    ip.state = op.state;
    ip.continuation = outer;
    // current follows the coroutine to resume: the inner one now, the outer again once
    // FinalAwaiter hands back.
    if (op.state) op.state->current = inner;
    return inner;  // run the inner task now, inline
}

namespace {
void Place(Task::Handle h, WaitKind kind) {
    auto& state = h.promise().state;
    if (!state) {
        Log::Error("A frame task waited without being started by StartTask");
        return;
    }
    state->wait = kind;
    state->placedFrame = state->owner ? state->owner->world().frameCount() : World::Current().frameCount();
}
}  // namespace

void Seconds::await_suspend(Task::Handle h) const noexcept {
    Place(h, WaitKind::Seconds);
    if (auto& state = h.promise().state) {
        const World& world = state->owner ? state->owner->world() : World::Current();
        // Stored as an absolute time: a wait of 0.5 s begun at 12.0 is due at 12.5.
        state->wakeTime = world.time() + static_cast<double>(seconds);
    }
}

void NextFrame::await_suspend(Task::Handle h) const noexcept { Place(h, WaitKind::Frame); }

void Until::await_suspend(Task::Handle h) noexcept {
    Place(h, WaitKind::Until);
    if (auto& state = h.promise().state) state->condition = std::move(condition);
}

Until WaitFor(TaskHandle handle) {
    // The handle is captured by value, so the condition can outlive this call's parameter.
    return Until([handle]() { return !handle.IsRunning(); });
}

}  // namespace engine
