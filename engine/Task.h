// Frame tasks: C++20 coroutines that run across frames.
//
//   Task Walk() { co_await Seconds(0.5f); co_await NextFrame(); co_await Until(pred); co_await Other(); }
//
// Contract:
//  - Component::StartTask runs the body at once, up to its first wait, inside the caller.
//  - A wait placed in frame N resumes in a later frame's task step (after every Update), in the order
//    the tasks were started: NextFrame in the next frame, Seconds once that much game time has passed,
//    Until once its condition holds (a condition that already holds does not wait at all).
//  - `co_await OtherTask()` runs the inner task at once, inline; the outer one goes on in the same
//    step where the inner one ends. An exception out of the inner task ends the outer one too.
//  - A task ends with its component's object (destroyed or deactivated), or by StopTask/StopAllTasks.
//    Stopping a task from inside itself takes effect at its next wait. A component that is being
//    torn down (in its OnDisable or OnDestroy) cannot start one.
//
// Compiler note: the compiler this game builds with (GCC 12) destroys a lambda twice when the lambda
// is written inside a co_await expression and captures something with a destructor (a Ref, a
// string). Name the lambda first:
//     const auto ready = [ref] { return !ref || ref->done; };
//     co_await Until(ready);
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Component;
struct TaskState;

class Task {
public:
    struct promise_type {
        std::shared_ptr<TaskState> state;      // the top-level task this frame runs in
        std::coroutine_handle<> continuation;  // the outer task awaiting this one, if any

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a task runs it inline; the awaiting task resumes when it ends.
    struct Awaiter {
        Handle inner;
        bool await_ready() const noexcept { return !inner || inner.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> outer) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{handle_}; }

private:
    Handle handle_;
};

enum class WaitKind { None, Frame, Seconds, Until };

// Shared by the scheduler, the handles and the coroutine frames of one started task.
struct TaskState {
    Component* owner = nullptr;
    std::shared_ptr<const struct Life> ownerLife;
    uint64_t sequence = 0;
    Task::Handle root;                 // owned: destroyed when the task ends or is stopped
    std::coroutine_handle<> current;  // innermost frame, the one that waits
    WaitKind wait = WaitKind::None;
    uint64_t placedFrame = 0;
    double wakeTime = 0.0;
    std::function<bool()> condition;
    bool running = false;
    bool finished = false;
    bool stopped = false;
    bool failed = false;  // an exception ended one of its frames: the awaiting ones do not go on
};

// Returned by StartTask; lets the starter stop the task or ask whether it still runs.
struct TaskHandle {
    std::shared_ptr<TaskState> state;
    bool IsRunning() const { return state && !state->finished && !state->stopped; }
    explicit operator bool() const { return IsRunning(); }
};

// Waits.
struct Seconds {
    explicit Seconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct Until {
    explicit Until(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Task::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Waits for a task started elsewhere to end.
Until WaitFor(TaskHandle handle);

}  // namespace engine
