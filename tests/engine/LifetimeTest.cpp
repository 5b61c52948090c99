// Object lifetimes at the edges: things destroyed together, work made while an object is being torn
// down, scene loads with destroys pending, and which world is current when worlds come and go.
// Most of these faults read freed memory; the sanitizer build shows them at once.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Log.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Recorder;

namespace {

Recorder* g_rec = nullptr;

class Probe : public Component {
public:
    std::string label = "?";
    void OnDisable() override { g_rec->Add("disable " + label); }
    void OnDestroy() override { g_rec->Add("destroy " + label); }
};

// Does something from one of its leaving call-ins, the way a popup or a board piece might.
class Leaver : public Component {
public:
    enum class Act { StartTask, AddChild, AddComponents };
    enum class When { OnDisable, OnDestroy };
    Act act = Act::StartTask;
    When when = When::OnDestroy;
    std::string label = "leaver";
    Ref<GameObject>* childOut = nullptr;  // held by the test: the leaver itself is freed

    Task Linger() {
        co_await NextFrame();
        g_rec->Add("task of " + label + " resumed");  // reads the component: must never run
    }
    void OnDisable() override {
        if (when == When::OnDisable) Do();
    }
    void OnDestroy() override {
        if (when == When::OnDestroy) Do();
    }

private:
    void Do() {
        switch (act) {
            case Act::StartTask: StartTask(Linger()); break;
            case Act::AddChild: {
                GameObject* c = world().CreateObject("late child", &gameObject());
                c->AddComponent<Probe>()->label = "late child";
                if (childOut) *childOut = c;
                break;
            }
            case Act::AddComponents:
                // Enough to move the object's component list to new storage.
                for (int i = 0; i < 8; ++i) gameObject().AddComponent<Probe>()->label = "added";
                break;
        }
    }
};

class LifetimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_rec = &rec;
        world.RegisterScene("Empty", [](World&) {});
        world.RegisterScene("Board", [](World& w) {
            w.CreateObject("cell")->AddComponent<Probe>()->label = "cell";
        });
    }
    void Frame() { world.Frame(0.1f); }
    Recorder rec;
    World world;
};

}  // namespace

TEST_F(LifetimeTest, DestroyingAComponentAndItsObjectInOneFrameEndsItOnce) {
    for (const bool componentFirst : {true, false}) {
        SCOPED_TRACE(componentFirst ? "component first" : "object first");
        rec.Clear();
        GameObject* o = world.CreateObject("piece");
        auto* p = o->AddComponent<Probe>();
        p->label = "piece";
        Ref<Probe> ref(p);
        Frame();
        if (componentFirst) {
            world.Destroy(p);
            world.Destroy(o);
        } else {
            world.Destroy(o);
            world.Destroy(p);
        }
        Frame();
        EXPECT_FALSE(ref);
        EXPECT_EQ(rec.With("destroy"), (std::vector<std::string>{"destroy piece"}));
        EXPECT_EQ(world.ObjectCount(), 0u);
    }
}

TEST_F(LifetimeTest, ATaskStartedWhileItsOwnerIsLeavingIsRefused) {
    enum class How { DestroyObject, DestroyComponent, LoadScene };
    struct Case {
        const char* name;
        How how;
        Leaver::When when;
    };
    const Case cases[] = {
        {"object destroyed, from OnDestroy", How::DestroyObject, Leaver::When::OnDestroy},
        {"object destroyed, from OnDisable", How::DestroyObject, Leaver::When::OnDisable},
        {"component destroyed, from OnDestroy", How::DestroyComponent, Leaver::When::OnDestroy},
        {"component destroyed, from OnDisable", How::DestroyComponent, Leaver::When::OnDisable},
        {"scene loaded, from OnDestroy", How::LoadScene, Leaver::When::OnDestroy},
        {"scene loaded, from OnDisable", How::LoadScene, Leaver::When::OnDisable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Clear();
        world.LoadSceneNow("Empty");
        auto* leaver = world.CreateObject("popup")->AddComponent<Leaver>();
        leaver->act = Leaver::Act::StartTask;
        leaver->when = c.when;
        Frame();
        ScopedLogCapture log;
        switch (c.how) {
            case How::DestroyObject: world.Destroy(&leaver->gameObject()); break;
            case How::DestroyComponent: world.Destroy(leaver); break;
            case How::LoadScene: world.LoadScene("Board"); break;
        }
        Frame();
        EXPECT_EQ(world.RunningTaskCount(), 0u);
        Frame();
        Frame();
        EXPECT_TRUE(rec.With("task of").empty());
        EXPECT_TRUE(log->ContainsSubstring("'popup' is being destroyed; the task was not started"));
    }
}

TEST_F(LifetimeTest, LoadingASceneAtOnceWithDestroysPendingFreesEachObjectOnce) {
    world.LoadSceneNow("Board");
    GameObject* keeper = world.CreateObject("keeper");
    world.DontDestroyOnLoad(keeper);
    auto* keptProbe = keeper->AddComponent<Probe>();
    keptProbe->label = "kept part";
    auto* keptOther = keeper->AddComponent<Probe>();
    keptOther->label = "kept other";
    GameObject* cell = world.FindObject("cell");
    GameObject* extra = world.CreateObject("extra");
    auto* extraProbe = extra->AddComponent<Probe>();
    extraProbe->label = "extra";
    Frame();
    rec.Clear();

    world.Destroy(cell);                    // an object of the scene
    world.Destroy(extraProbe);              // a component of the scene
    world.Destroy(keptProbe);               // a component of a persistent object: still goes
    Ref<GameObject> keptRef(keeper);
    world.LoadSceneNow("Board");
    EXPECT_EQ(rec.With("destroy"), (std::vector<std::string>{"destroy cell", "destroy extra", "destroy kept part"}));
    EXPECT_TRUE(keptRef);
    EXPECT_EQ(keeper->components().size(), 1u);
    Frame();
    EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 2u);  // the new cell and the kept other
}

TEST_F(LifetimeTest, WorkMadeInALeavingCallInGoesWithTheObject) {
    struct Case {
        const char* name;
        Leaver::Act act;
        Leaver::When when;
    };
    const Case cases[] = {
        {"child made in OnDestroy", Leaver::Act::AddChild, Leaver::When::OnDestroy},
        {"child made in OnDisable", Leaver::Act::AddChild, Leaver::When::OnDisable},
        {"components added in OnDestroy", Leaver::Act::AddComponents, Leaver::When::OnDestroy},
        {"components added in OnDisable", Leaver::Act::AddComponents, Leaver::When::OnDisable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Clear();
        world.LoadSceneNow("Empty");
        GameObject* board = world.CreateObject("board");
        auto* leaver = board->AddComponent<Leaver>();
        leaver->act = c.act;
        leaver->when = c.when;
        Ref<GameObject> child;
        leaver->childOut = &child;
        Ref<GameObject> boardRef(board);
        Frame();
        world.Destroy(board);
        Frame();
        EXPECT_FALSE(boardRef);
        if (c.act == Leaver::Act::AddChild) {
            EXPECT_FALSE(child);
            EXPECT_EQ(rec.With("destroy late child").size(), 1u);
        }
        EXPECT_EQ(world.ObjectCount(), 0u);
        EXPECT_TRUE(world.FindObjectsOfType<Probe>(true).empty());
        // Whatever got its Awake also gets its OnDestroy.
        const size_t made = c.act == Leaver::Act::AddChild ? 1u : 8u;
        EXPECT_EQ(rec.With("destroy").size(), made);
        Frame();  // nothing left that points at the freed board
    }
}

TEST_F(LifetimeTest, ComponentsAddedWhileTheObjectIsBeingDeactivatedDoNotBreakTheWalk) {
    GameObject* o = world.CreateObject("panel");
    auto* first = o->AddComponent<Probe>();
    first->label = "first";
    auto* leaver = o->AddComponent<Leaver>();
    leaver->act = Leaver::Act::AddComponents;
    leaver->when = Leaver::When::OnDisable;
    auto* last = o->AddComponent<Probe>();
    last->label = "last";
    Frame();
    rec.Clear();
    o->SetActive(false);
    // The added ones never got OnEnable, so they get no OnDisable either.
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"disable first", "disable last"}));
    EXPECT_EQ(o->components().size(), 11u);
    o->SetActive(true);
    Frame();
    EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 10u);
}

TEST_F(LifetimeTest, DestroyingAWorldRestoresTheOneItReplacedOrNone) {
    World* fixture = &world;
    {
        // Made current over the fixture, then gone: the fixture is current again.
        World other;
        EXPECT_EQ(World::CurrentOrNull(), &other);
    }
    EXPECT_EQ(World::CurrentOrNull(), fixture);
    {
        // The world a newer one replaced is gone before it: nothing is current, nothing dangles.
        auto older = std::make_unique<World>();
        auto newer = std::make_unique<World>();
        older.reset();
        EXPECT_EQ(World::CurrentOrNull(), newer.get());
        newer.reset();
        EXPECT_EQ(World::CurrentOrNull(), nullptr);
    }
    {
        // MakeCurrent remembers what it replaced; making the current world current again changes nothing.
        world.MakeCurrent();
        World other;
        world.MakeCurrent();
        world.MakeCurrent();
        other.MakeCurrent();
        EXPECT_EQ(World::CurrentOrNull(), &other);
    }
    EXPECT_EQ(World::CurrentOrNull(), fixture);
}
