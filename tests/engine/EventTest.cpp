// Multicast events: order, removal by (object, member), changes during a call.
#include <gtest/gtest.h>

#include "engine/Event.h"
#include "support/Recorder.h"

using engine::Event;
using testing_support::Recorder;

namespace {

// Exercises a multicast event by letting handlers write to a shared Recorder, whose lines then
// show who ran and in what order. Listener supplies member handlers that can be removed by object
// and member pair; its event pointer must be set before OnValueRemoveSelf runs, while OnValue does
// without it.
struct Listener {
    Recorder* rec;
    std::string name;
    Event<int>* event = nullptr;
    void OnValue(int v) { rec->Add(name + " " + std::to_string(v)); }
    void OnValueRemoveSelf(int v) {
        rec->Add(name + " once " + std::to_string(v));
        event->Remove(this, &Listener::OnValueRemoveSelf);
    }
};

}  // namespace

TEST(EventTest, HandlersRunInAddOrderAndRemoveByTheSamePair) {
    Recorder rec;
    Event<int> e;
    Listener a{&rec, "a"}, b{&rec, "b"};
    e.Add(&a, &Listener::OnValue);
    e.Add(&b, &Listener::OnValue);
    e.Add([&](int v) { rec.Add("lambda " + std::to_string(v)); });
    e.Invoke(1);
    EXPECT_TRUE(e.Remove(&a, &Listener::OnValue));
    // The return value tells whether a handler was found, so a repeated removal gives false.
    EXPECT_FALSE(e.Remove(&a, &Listener::OnValue));
    EXPECT_FALSE(e.Remove(&b, &Listener::OnValueRemoveSelf));  // same object, other member
    e.Invoke(2);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"a 1", "b 1", "lambda 1", "b 2", "lambda 2"}));
}

TEST(EventTest, ChangesDuringACallAreSafe) {
    Recorder rec;
    Event<int> e;
    Listener once{&rec, "o", &e}, late{&rec, "late"}, victim{&rec, "victim"};
    e.Add(&once, &Listener::OnValueRemoveSelf);
    e.Add([&](int) {
        e.Add(&late, &Listener::OnValue);            // heard from the next call on
        e.Remove(&victim, &Listener::OnValue);       // not called by this call any more
    });
    e.Add(&victim, &Listener::OnValue);
    e.Invoke(1);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"o once 1"}));
    rec.Clear();
    // This call adds late a second time, yet late is heard once, since additions wait for the next
    // call.
    e.Invoke(2);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"late 2"}));
}

TEST(EventTest, RemoveByIdAndClear) {
    Event<> e;
    int calls = 0;
    // A lambda has no object and member pair, so the id is its handle for removal. The steps of 1
    // and 10 tell the handlers apart: 11 would mean the removed one still ran.
    auto id = e.Add([&] { ++calls; });
    e.Add([&] { calls += 10; });
    EXPECT_TRUE(e.Remove(id));
    e.Invoke();
    EXPECT_EQ(calls, 10);
    e.Clear();
    e.Invoke();
    EXPECT_EQ(calls, 10);
    EXPECT_TRUE(e.Empty());
}
