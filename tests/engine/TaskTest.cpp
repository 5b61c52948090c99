// Frame tasks: what runs at once, when waits resume, and how tasks end.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Log.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Recorder;

namespace {

class Runner : public Component {
public:
    // Set by MakeRunner right after the component is added. Update and the task bodies use it
    // unchecked, so it must be set before a frame runs or a task starts.
    Recorder* rec = nullptr;
    bool flag = false;

    Task Inner(std::string tag) {
        rec->Add(tag + " inner begins");
        co_await NextFrame();
        rec->Add(tag + " inner ends");
    }
    Task Script(std::string tag) {
        rec->Add(tag + " begins");
        co_await Seconds(0.25f);
        rec->Add(tag + " after seconds");
        co_await NextFrame();
        rec->Add(tag + " after frame");
        // The lambda reads flag through this each time it is asked, so a test can end the wait by
        // setting the flag between frames.
        co_await Until([this] { return flag; });
        rec->Add(tag + " after condition");
        co_await Inner(tag);
        rec->Add(tag + " done");
    }
    Task Forever(std::string tag) {
        for (;;) {
            rec->Add(tag + " tick");
            co_await NextFrame();
        }
    }
    // With false it throws before its first wait, while the caller is still inside the co_await;
    // with true it throws when a later frame resumes it.
    Task Failing(bool waitFirst) {
        rec->Add("failing begins");
        if (waitFirst) co_await NextFrame();
        throw std::runtime_error("the bench is gone");
    }
    Task AwaitsAFailure(bool waitFirst) {
        rec->Add("outer begins");
        co_await Failing(waitFirst);
        rec->Add("outer goes on");
        co_await NextFrame();
        rec->Add("outer after frame");
    }
    // The co_return is what makes this a coroutine, though it has no wait.
    Task Immediate() {
        rec->Add("immediate");
        co_return;
    }
    void Update() override { rec->Add("update"); }
};

class TaskTest : public ::testing::Test {
protected:
    Runner* MakeRunner(const std::string& name = "r") {
        auto* r = world.CreateObject(name)->AddComponent<Runner>();
        r->rec = &rec;
        return r;
    }
    void Frame() { world.Frame(0.1f); }
    // Declared before world and so destroyed after it: the runners keep a pointer to it.
    Recorder rec;
    World world;
};

}  // namespace

TEST_F(TaskTest, BodyRunsAtOnceUpToItsFirstWaitAndWaitsResumeAfterUpdate) {
    Runner* r = MakeRunner();
    TaskHandle h = r->StartTask(r->Script("a"));
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"a begins"}));
    Frame();  // t = 0.1
    Frame();  // t = 0.2
    // After 0.2 of the 0.25 seconds the first line is still the only one from the task.
    EXPECT_EQ(rec.With("a").size(), 1u);
    rec.Clear();
    Frame();  // t = 0.3: the seconds are over, after this frame's Update
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"update", "a after seconds"}));
    rec.Clear();
    Frame();
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"update", "a after frame"}));
    // The flag is still false, so two more frames pass without ending the wait.
    Frame();
    Frame();
    EXPECT_EQ(rec.With("a after condition").size(), 0u);
    r->flag = true;
    rec.Clear();
    Frame();
    // The inner task runs inline; the outer goes on in the step where the inner ends.
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"update", "a after condition", "a inner begins"}));
    rec.Clear();
    EXPECT_TRUE(h.IsRunning());
    // The inner task waits for one frame, which ends here; "a done" in the same frame shows that
    // returning to the outer task costs no extra one.
    Frame();
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"update", "a inner ends", "a done"}));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(world.RunningTaskCount(), 0u);
}

TEST_F(TaskTest, ConditionAlreadyTrueDoesNotWaitAndFinishedTasksReportDone) {
    Runner* r = MakeRunner();
    r->flag = true;
    // The body finishes inside StartTask, so the handle reports the end before any frame has run.
    TaskHandle h = r->StartTask(r->Immediate());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"immediate"}));
}

TEST_F(TaskTest, ResumeOrderIsStartOrder) {
    Runner* first = MakeRunner("first");
    Runner* second = MakeRunner("second");
    // Started in the reverse of the order in which the objects were created, so "b tick" before "a
    // tick" can come from the start order alone.
    second->StartTask(second->Forever("b"));
    first->StartTask(first->Forever("a"));
    // Drops the first tick of each loop, logged at once when it started.
    rec.Clear();
    Frame();
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"update", "update", "b tick", "a tick"}));
}

TEST_F(TaskTest, TasksEndWithTheirObjectOnDestroyAndDeactivation) {
    Runner* r = MakeRunner();
    TaskHandle h1 = r->StartTask(r->Forever("x"));
    Frame();
    r->gameObject().SetActive(false);
    // Deactivation ends the task immediately, with no frame between; after Destroy below, the
    // handle is checked once a frame has passed.
    EXPECT_FALSE(h1.IsRunning());
    r->gameObject().SetActive(true);
    TaskHandle h2 = r->StartTask(r->Forever("y"));
    world.Destroy(&r->gameObject());
    Frame();
    EXPECT_FALSE(h2.IsRunning());
    rec.Clear();
    // Neither an update nor a tick may appear now, since the object is gone.
    Frame();
    EXPECT_TRUE(rec.Lines().empty());
}

TEST_F(TaskTest, StopOneAndStopAll) {
    Runner* r = MakeRunner();
    TaskHandle a = r->StartTask(r->Forever("a"));
    TaskHandle b = r->StartTask(r->Forever("b"));
    r->StopTask(a);
    rec.Clear();
    Frame();
    EXPECT_EQ(rec.With("a").size(), 0u);
    EXPECT_EQ(rec.With("b").size(), 1u);
    r->StopAllTasks();
    EXPECT_FALSE(b.IsRunning());
    rec.Clear();
    Frame();
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"update"}));
}

TEST_F(TaskTest, StoppingAnOuterTaskEndsTheInnerOneAndWaitForSeesTheEnd) {
    Runner* r = MakeRunner();
    // Set before the task gets to its condition, so that wait passes without a frame and two
    // frames are enough to reach the inner task.
    r->flag = true;
    TaskHandle h = r->StartTask(r->Script("s"));
    // 0.3 is more than the 0.25 seconds waited for, so one frame ends that wait.
    world.Frame(0.3f);
    Frame();  // after frame, after condition, inner begins
    EXPECT_EQ(rec.With("s inner begins").size(), 1u);
    struct Waiter : Component {
        bool seen = false;
        Task Watch(TaskHandle other) {
            co_await WaitFor(other);
            seen = true;
        }
    };
    auto* w = world.CreateObject("w")->AddComponent<Waiter>();
    w->StartTask(w->Watch(h));
    // The watcher is already waiting when the task is stopped, so WaitFor must also notice an end
    // that is not a normal finish.
    r->StopTask(h);
    Frame();
    EXPECT_TRUE(w->seen);
    // The inner task was due to resume in this frame, so a missing line means that it ended with
    // the outer one.
    EXPECT_EQ(rec.With("s inner ends").size(), 0u);
}

TEST_F(TaskTest, StartingOnAnInactiveObjectIsRefused) {
    Runner* r = MakeRunner();
    r->gameObject().SetActive(false);
    TaskHandle h = r->StartTask(r->Forever("z"));
    EXPECT_FALSE(h.IsRunning());
    // Forever logs a tick before its first wait, so an empty record shows that the body did not
    // start at all.
    EXPECT_TRUE(rec.Lines().empty());
}

TEST_F(TaskTest, AnExceptionInAnInnerTaskEndsTheTaskThatAwaitsIt) {
    for (const bool waitFirst : {false, true}) {
        SCOPED_TRACE(waitFirst ? "throws after a wait" : "throws at once");
        rec.Clear();
        Runner* r = MakeRunner();
        ScopedLogCapture log;
        TaskHandle h = r->StartTask(r->AwaitsAFailure(waitFirst));
        // One frame lets the failing task throw after its wait. The others would expose an outer
        // task that wrongly went on past its own.
        for (int i = 0; i < 3; ++i) Frame();
        // The runners also log updates, the one from the first pass included, so the lines are
        // picked by their text.
        EXPECT_EQ(rec.With("failing"), (std::vector<std::string>{"failing begins"}));
        EXPECT_TRUE(rec.With("outer goes").empty());
        EXPECT_TRUE(rec.With("outer after").empty());
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(world.RunningTaskCount(), 0u);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "A frame task ended with an exception: the bench is gone"));
        // One error for the whole chain: the exception passes through the outer task and is logged
        // once, not once per task.
        EXPECT_EQ(log->Count(LogLevel::Error), 1u);
    }
}
