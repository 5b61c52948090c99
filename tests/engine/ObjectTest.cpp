// Call-in order, handles, finding, transforms and late-bound calls.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Recorder;

namespace {

// Drives a World frame by frame and checks what its components were told to do, and when. Probe
// and Spawner write a line to the running test's Recorder through g_rec, which SetUp points at the
// fixture's rec, so they need the ObjectTest fixture around them. Greeter, LoudGreeter and
// Canceller count or cancel calls made by method name instead. A test builds objects straight in
// the world or through a template given to Instantiate, advances time with Frame, then compares
// recorded lines, counters, handles or positions.
Recorder* g_rec = nullptr;

class Probe : public Component {
public:
    ENGINE_TYPE(Probe)
    std::string label = "?";
    Ref<Component> sibling;  // wired by a template before Awake
    // The suffix depends on sibling being set by the time Awake runs. ProbeTemplate sets it on the
    // first probe alone, so template "a" gives "awake a sees sibling" and then "awake a2".
    void Awake() override { g_rec->Add("awake " + label + (sibling ? " sees sibling" : "")); }
    void Start() override { g_rec->Add("start " + label); }
    void Update() override { g_rec->Add("update " + label); }
    void OnDestroy() override { g_rec->Add("destroy " + label); }
};

class Spawner : public Component {
public:
    Prefab child;
    // The line is added after Instantiate returns, so the new object's own awake lines come before
    // it in the record.
    void Update() override {
        if (!spawned) {
            spawned = true;
            GameObject* o = world().Instantiate(child);
            g_rec->Add(std::string("instantiated, awake ran: ") + (o->GetComponent<Probe>()->HasAwoken() ? "yes" : "no"));
        }
    }
    // Limits the spawning to the first Update; later frames add no line from this component.
    bool spawned = false;
};

class Greeter : public Component {
public:
    ENGINE_TYPE(Greeter)
    ENGINE_METHODS(Component, Method("Greet", &Greeter::Greet), Method("Name", &Greeter::NameOf),
                   Method("Add", &Greeter::Add))
    void Greet() { ++greets; }
    // Reached by the string "Name", not by its C++ name. The result travels in a std::any, so the
    // caller must cast to exactly std::string.
    std::string NameOf() const { return "greeter"; }
    int Add(int a, int b) { return a + b; }
    int greets = 0;
};

// Cancels a call on another component (or itself) when its own call comes.
class Canceller : public Component {
public:
    ENGINE_METHODS(Component, Method("Cancel", &Canceller::Cancel))
    Component* target = nullptr;
    std::string name;  // empty: every call of the target
    bool sawPending = false;
    // The pending state is read before the cancel, because afterwards IsInvoking could no longer
    // tell a cancelled call from one that had already run.
    void Cancel() {
        sawPending = target->IsInvoking("Greet");
        if (name.empty())
            target->CancelInvoke();
        else
            target->CancelInvoke(name);
    }
};

class LoudGreeter : public Greeter {
public:
    // Gives this class a type name of its own; naming Greeter in the method table below keeps
    // "Greet", "Name" and "Add" callable on a LoudGreeter.
    ENGINE_TYPE(LoudGreeter)
    ENGINE_METHODS(Greeter, Method("Shout", &LoudGreeter::Shout))
    void Shout() { ++shouts; }
    int shouts = 0;
};

// The label is captured by value because the function runs later, inside Instantiate, when the
// argument may be gone. Label "b" yields one object with two probes, "b" and "b2", in that order.
Prefab ProbeTemplate(const std::string& label) {
    return {label, [label](World& w) {
                GameObject* o = w.CreateObject(label);
                auto* a = o->AddComponent<Probe>();
                a->label = label;
                auto* b = o->AddComponent<Probe>();
                b->label = label + "2";
                a->sibling = b;  // set after both exist, still before Awake
                return o;
            }};
}

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_rec = &rec; }
    // Declared before world and therefore destroyed after it, so the recorder outlives the
    // components that write to it.
    Recorder rec;
    World world;
};

}  // namespace

TEST_F(ObjectTest, CallInsRunInTheFrameOrderAndCreationOrder) {
    // Created before "a" so that its Update comes first in the frame: that is why b's awake lines
    // stand ahead of "update a".
    GameObject* spawnerObj = world.CreateObject("spawner");
    spawnerObj->AddComponent<Spawner>()->child = ProbeTemplate("b");
    world.Instantiate(ProbeTemplate("a"));
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"awake a sees sibling", "awake a2"}));
    rec.Clear();

    world.Frame(0.1f);  // a starts; spawner makes b during Update: b starts next frame
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"start a", "start a2", "awake b sees sibling", "awake b2",
                                                     "instantiated, awake ran: yes", "update a", "update a2"}));
    rec.Clear();
    // Both b probes start before any update of this frame, then updates follow creation order: a's
    // object first, b's last.
    world.Frame(0.1f);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"start b", "start b2", "update a", "update a2", "update b",
                                                     "update b2"}));
}

TEST_F(ObjectTest, DestroyIsDeferredAndHandlesTurnFalseAfterTheFrame) {
    GameObject* o = world.Instantiate(ProbeTemplate("a"));
    world.Frame(0.1f);
    Ref<GameObject> ref(o);
    // A handle to the component is held beside the one to its object, to show that destroying the
    // object clears both.
    Ref<Probe> probe(o->GetComponent<Probe>());
    rec.Clear();
    world.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    world.Frame(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    EXPECT_EQ(rec.With("destroy"), (std::vector<std::string>{"destroy a", "destroy a2"}));
    EXPECT_EQ(world.FindFirstObjectOfType<Probe>(), nullptr);
}

TEST_F(ObjectTest, ObjectDestroyedBeforeItsFirstFrameNeverStarts) {
    GameObject* o = world.Instantiate(ProbeTemplate("a"));
    // No frame has run yet, so Awake is the one call-in the probes have had when the destroy is
    // requested.
    world.Destroy(o);
    world.Frame(0.1f);
    EXPECT_TRUE(rec.With("start").empty());
    EXPECT_TRUE(rec.With("update").empty());
    EXPECT_EQ(rec.With("destroy").size(), 2u);  // Awake ran, so OnDestroy does too
}

TEST_F(ObjectTest, InactiveObjectsNeitherStartNorUpdateNorAwakeUntilActivated) {
    Prefab inactive{"x", [](World& w) {
                        GameObject* o = w.CreateObject("x");
                        // Switched off before the component is added, so the probe belongs to an
                        // inactive object from the start and its Awake is held back.
                        o->SetActive(false);
                        o->AddComponent<Probe>()->label = "x";
                        return o;
                    }};
    GameObject* o = world.Instantiate(inactive);
    world.Frame(0.1f);
    EXPECT_TRUE(rec.Lines().empty());
    // Activation runs the held-back Awake at once, without a frame; Start and Update wait for the
    // next Frame.
    o->SetActive(true);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"awake x"}));
    world.Frame(0.1f);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"awake x", "start x", "update x"}));
    o->SetActive(false);
    rec.Clear();
    world.Frame(0.1f);
    EXPECT_TRUE(rec.Lines().empty());
    EXPECT_EQ(world.FindFirstObjectOfType<Probe>(), nullptr);
    // Passing true includes inactive objects, which the plain search just above leaves out.
    EXPECT_NE(world.FindFirstObjectOfType<Probe>(true), nullptr);
}

TEST_F(ObjectTest, FindingByTypeChildNameAndTypeName) {
    GameObject* root = world.CreateObject("root");
    GameObject* child = world.CreateObject("Child", root);
    GameObject* grandChild = world.CreateObject("Cube", child);
    auto* loud = grandChild->AddComponent<LoudGreeter>();
    EXPECT_EQ(root->FindChild("Child"), child);
    EXPECT_EQ(root->FindChild("Child/Cube"), grandChild);
    EXPECT_EQ(root->FindChild("Cube"), nullptr);  // only direct children
    // The search goes below direct children (the component sits two levels down) and a request for
    // Greeter accepts the derived LoudGreeter.
    EXPECT_EQ(root->GetComponentInChildren<Greeter>(), loud);
    EXPECT_EQ(world.FindFirstObjectOfType<Greeter>(), loud);
    EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 0u);
    EXPECT_EQ(world.FindComponentByTypeName("LoudGreeter"), loud);
    EXPECT_EQ(world.FindComponentByTypeName("Greeter"), nullptr);  // the most derived name only
}

TEST_F(ObjectTest, LateBoundCallsByNameIncludeTheBaseTable) {
    auto* g = world.CreateObject("g")->AddComponent<LoudGreeter>();
    // A true result means the method was found, even when it returns nothing, as Greet does.
    EXPECT_TRUE(g->CallMethod("Greet"));
    EXPECT_TRUE(g->CallMethod("Shout"));
    EXPECT_EQ(std::any_cast<std::string>(*g->CallMethod("Name")), "greeter");
    EXPECT_EQ(std::any_cast<int>(*g->CallMethod("Add", {2, 3})), 5);
    EXPECT_FALSE(g->CallMethod("Missing"));
    EXPECT_EQ(g->greets, 1);
    EXPECT_EQ(g->shouts, 1);

    // Capture begins here, so the count below covers just the mismatched call and not the lookup
    // of "Missing".
    ScopedLogCapture log;
    EXPECT_TRUE(g->CallMethod("Add", {std::string("2"), 3}));  // found, but the arguments do not fit
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
}

TEST_F(ObjectTest, SendMessageReportsAMissingReceiverOnlyWhenRequired) {
    GameObject* o = world.CreateObject("o");
    auto* g = o->AddComponent<Greeter>();
    ScopedLogCapture log;
    o->SendMessage("Greet");
    EXPECT_EQ(g->greets, 1);
    // Same unknown message as the one sent below, but with the option that accepts having no
    // receiver; the error count must still be 0 after it.
    o->SendMessage("Nobody", {}, SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
    o->SendMessage("Nobody");
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
}

TEST_F(ObjectTest, InvokeCallsByNameAfterTheDelay) {
    auto* g = world.CreateObject("g")->AddComponent<Greeter>();
    g->Invoke("Greet", 0.25f);
    EXPECT_TRUE(g->IsInvoking("Greet"));
    // Two frames of 0.1 s reach 0.2 s, short of the 0.25 s delay; the third passes it at 0.3 s and
    // the call runs once.
    world.Frame(0.1f);
    world.Frame(0.1f);
    EXPECT_EQ(g->greets, 0);
    world.Frame(0.1f);
    EXPECT_EQ(g->greets, 1);
    g->Invoke("Greet", 0.0f);  // not in the frame that asked
    EXPECT_EQ(g->greets, 1);
    world.Frame(0.1f);
    EXPECT_EQ(g->greets, 2);
    g->Invoke("Greet", 1.0f);
    g->CancelInvoke("Greet");
    // The frame is longer than the 1 s delay, so a call that survived the cancel would have raised
    // greets to 3.
    world.Frame(2.0f);
    EXPECT_EQ(g->greets, 2);
}

TEST_F(ObjectTest, TransformsComposeThroughParents) {
    GameObject* parent = world.CreateObject("p");
    parent->transform().localPosition = {1, 0, 0};
    parent->transform().localScale = glm::vec3(2.0f);
    parent->transform().localRotation = Euler(0, 90, 0);  // +z turns toward +x
    GameObject* child = world.CreateObject("c", parent);
    child->transform().localPosition = {0, 0, 1};
    // Scale, then turn, then offset: (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0), and the
    // parent's (1, 0, 0) makes it (3, 0, 0).
    const glm::vec3 p = child->transform().position();
    EXPECT_TRUE(glm::all(glm::epsilonEqual(p, glm::vec3(3, 0, 0), 1e-5f))) << p.x << " " << p.y << " " << p.z;

    // Takes a world position, so the parent must be undone: (1, 0, 4) less (1, 0, 0) is (0, 0, 4),
    // which turns back to (-4, 0, 0) and halves to a local (-2, 0, 0).
    child->transform().SetPosition({1, 0, 4});
    EXPECT_TRUE(glm::all(glm::epsilonEqual(child->transform().position(), glm::vec3(1, 0, 4), 1e-5f)));

    GameObject* eye = world.CreateObject("eye");
    eye->transform().localPosition = {0, 5, -5};
    eye->transform().LookAt({0, 0, 0});
    const glm::vec3 f = eye->transform().forward();
    EXPECT_TRUE(glm::all(glm::epsilonEqual(f, glm::normalize(glm::vec3(0, -1, 1)), 1e-5f)));
    EXPECT_NEAR(eye->transform().right().x, 1.0f, 1e-5f);  // looking toward +z keeps +x on the right
}

TEST_F(ObjectTest, ReparentingKeepsTheWorldPlaceUnlessAsked) {
    GameObject* a = world.CreateObject("a");
    a->transform().localPosition = {5, 0, 0};
    GameObject* b = world.CreateObject("b");
    b->transform().localPosition = {1, 1, 1};
    // The world position stays at (1, 1, 1), which means the local one has to become (-4, 1, 1)
    // under a parent at x = 5.
    b->SetParent(a);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(b->transform().position(), glm::vec3(1, 1, 1), 1e-5f)));
    GameObject* c = world.CreateObject("c");
    c->transform().localPosition = {1, 1, 1};
    // With false the local position is kept instead, so the object moves: (5, 0, 0) plus (1, 1, 1)
    // gives (6, 1, 1).
    c->SetParent(a, false);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(c->transform().position(), glm::vec3(6, 1, 1), 1e-5f)));
    ScopedLogCapture log;
    a->SetParent(c);  // a cycle is refused
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
}

TEST_F(ObjectTest, CancellingACallDueLaterInTheSameFrameStopsIt) {
    struct Case {
        const char* name;
        std::string cancelName;
        bool sameObject;
    };
    const Case cases[] = {
        {"by name, on another object", "Greet", false},
        {"every call, on another object", "", false},
        {"by name, on the same object", "Greet", true},
    };
    // Objects from earlier cases stay in the world, but each case makes its own canceller and
    // greeter, so the counters start at zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = world.CreateObject("caller");
        auto* canceller = o->AddComponent<Canceller>();
        auto* g = (c.sameObject ? o : world.CreateObject("greeter"))->AddComponent<Greeter>();
        canceller->target = g;
        canceller->name = c.cancelName;
        canceller->Invoke("Cancel", 0.1f);
        g->Invoke("Greet", 0.2f);  // both come due in the next frame, the cancel first
        // One 0.5 s step passes both delays, so the cancel has to take effect on a call that is
        // already due.
        world.Frame(0.5f);
        EXPECT_TRUE(canceller->sawPending);  // still waiting when the cancel ran
        EXPECT_EQ(g->greets, 0);
        EXPECT_FALSE(g->IsInvoking("Greet"));
        // A second long frame shows that the call was dropped and not merely put off.
        world.Frame(0.5f);
        EXPECT_EQ(g->greets, 0);
    }
}
