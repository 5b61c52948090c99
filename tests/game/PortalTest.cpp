// The portal's stage sequence: counting, stage changes, events, and the jump point.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "game/gameplay/portals/Portal.h"
#include "game/gameplay/portals/PortalController.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Recorder.h"

using namespace game;
using testing_support::Recorder;

namespace {

// Drives a PortalController in a bare world: the tests hand it ShipData stages, report departures
// and boardings themselves, and read back the events as lines of text. Make has to come first,
// since it fills level, builds the controller and subscribes the recorder.
// InitializePortalSystem(level) then starts the sequence, so the events of the start itself are
// recorded too. Simulated time is advanced through run.RunSeconds, which lets a test look at a
// stage change while it is still pending.
engine::Prefab PortalTemplate() {
    return {"Portal", [](engine::World& w) {
                engine::GameObject* o = w.CreateObject("Portal");
                o->AddComponent<Portal>();
                w.CreateObject("Light", o)->AddComponent<engine::Light>();
                return o;
            }};
}

// The order comes last here so that it can be left out, but ShipData takes it before the capacity:
// Stage(Red, 3) becomes {Red, 0, 3}. Both are ints, so swapping them would still compile.
ShipData Stage(DinosaurColor c, int capacity, int order = 0) { return ShipData{c, order, capacity}; }

class PortalTest : public ::testing::Test {
protected:
    PortalController* Make(std::vector<ShipData> stages) {
        // The stages are only stored in level; the controller sees them when the test passes level
        // to InitializePortalSystem.
        level.busSequence = std::move(stages);
        engine::World::BuildScope build(world);
        engine::GameObject* spawn = world.CreateObject("Spawn");
        // The jump point test's expected numbers are worked out from this position.
        spawn->transform().localPosition = {0, 0, 8};
        portal = world.CreateObject("PortalController")->AddComponent<PortalController>();
        portal->portalPrefab = PortalTemplate();
        portal->portalSpawnPoint = spawn;
        portal->OnPortalColorChanged.Add([this](DinosaurColor c) { rec.Add("color " + ToString(c)); });
        portal->OnCapacityUpdated.Add(
            [this](int a, int b) { rec.Add("capacity " + std::to_string(a) + "/" + std::to_string(b)); });
        portal->OnSequenceCompleted.Add([this] { rec.Add("complete"); });
        // The first colour is the dinosaur's and the second the portal's, so "boarded wrong Cyan
        // Green" is a cyan dinosaur at a green portal.
        portal->OnDinosaurBoarded.Add([this](bool ok, DinosaurColor d, DinosaurColor p) {
            rec.Add(std::string("boarded ") + (ok ? "ok " : "wrong ") + ToString(d) + " " + ToString(p));
        });
        return portal;
    }
    // Makes one whole trip, departure before boarding. Tests about dinosaurs still on their way
    // call NoteDinosaurSent alone.
    void Arrive(DinosaurColor c) {
        portal->NoteDinosaurSent();
        portal->ProcessDinosaurBoarding(c);
    }
    LevelData level;
    // Declared before world so that it is destroyed after it: the controller's listeners write
    // here through this.
    Recorder rec;
    engine::World world;
    platform::HeadlessPlatform run{world};
    // Null until Make has run; the component belongs to an object in world.
    PortalController* portal = nullptr;
};

}  // namespace

TEST_F(PortalTest, TwoStagesFillInTurnAndCompleteOnce) {
    Make({Stage(DinosaurColor::Red, 3), Stage(DinosaurColor::Blue, 3)});
    portal->InitializePortalSystem(level);
    EXPECT_TRUE(portal->IsPortalReady());
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"color Red"}));  // no capacity event at start-up
    // Drops the start-up line, so the list checked below begins with the first boarding.
    rec.Clear();
    for (int i = 0; i < 3; ++i) Arrive(DinosaurColor::Red);
    EXPECT_FALSE(portal->CanAcceptMoreDinosaurs());
    EXPECT_TRUE(portal->IsStageChangePending());
    // The two waits bracket the delay: at 1.9 s the old colour must still stand, and by 2.1 s the
    // new one must have taken over.
    run.RunSeconds(1.9f);
    EXPECT_EQ(portal->GetCurrentPortalColor(), DinosaurColor::Red);
    run.RunSeconds(0.2f);
    EXPECT_EQ(portal->GetCurrentPortalColor(), DinosaurColor::Blue);
    // The order matters as well as the content: each boarding is reported before its count, and
    // the new colour before the count returns to 0/3.
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"boarded ok Red Red", "capacity 1/3", "boarded ok Red Red",
                                                     "capacity 2/3", "boarded ok Red Red", "capacity 3/3", "color Blue",
                                                     "capacity 0/3"}));
    rec.Clear();
    for (int i = 0; i < 3; ++i) Arrive(DinosaurColor::Blue);
    run.RunSeconds(2.1f);
    EXPECT_EQ(rec.With("complete").size(), 1u);
    EXPECT_FALSE(portal->isProcessingSequence);
}

TEST_F(PortalTest, WrongColourIsReportedButNotCounted) {
    Make({Stage(DinosaurColor::Green, 2)});
    portal->InitializePortalSystem(level);
    rec.Clear();
    engine::ScopedLogCapture log;
    Arrive(DinosaurColor::Cyan);
    // Comparing the whole list also proves that no capacity line followed the boarding.
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"boarded wrong Cyan Green"}));
    EXPECT_EQ(portal->GetDinosaursOnPortal(), 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "Wrong color dinosaur attempted to board! Expected: Green, Got: Cyan"));
}

TEST_F(PortalTest, DinosaursOnTheirWayTakeTheStagesRoom) {
    Make({Stage(DinosaurColor::Red, 2), Stage(DinosaurColor::Blue, 1)});
    portal->InitializePortalSystem(level);
    // One of the two places is now taken by a dinosaur under way, which leaves room for one more.
    portal->NoteDinosaurSent();
    EXPECT_TRUE(portal->CanAcceptMoreDinosaurs());
    portal->NoteDinosaurSent();
    EXPECT_FALSE(portal->CanAcceptMoreDinosaurs());  // both places are spoken for
    EXPECT_TRUE(portal->HasRoomByArrivals());        // yet the lose rule still sees room
    // A dinosaur that never arrives gives its place back, so one of the two is free again.
    portal->NoteDinosaurLost();
    EXPECT_TRUE(portal->CanAcceptMoreDinosaurs());
}

TEST_F(PortalTest, StagesPlayInFileOrderWhateverTheirArrivalOrder) {
    // The order values are 2, 0 and 1. Sorting by them would give Red, Green, Purple, while the
    // list order expected below is Purple, Red, Green.
    Make({Stage(DinosaurColor::Purple, 1, 2), Stage(DinosaurColor::Red, 1, 0), Stage(DinosaurColor::Green, 1, 1)});
    portal->InitializePortalSystem(level);
    std::vector<DinosaurColor> seen{portal->GetCurrentPortalColor()};
    // Two changes are enough for three stages, because the first colour is noted before the loop.
    // Each stage holds one dinosaur, so a single arrival fills it.
    for (int i = 0; i < 2; ++i) {
        Arrive(portal->GetCurrentPortalColor());
        run.RunSeconds(2.1f);
        seen.push_back(portal->GetCurrentPortalColor());
    }
    EXPECT_EQ(seen, (std::vector<DinosaurColor>{DinosaurColor::Purple, DinosaurColor::Red, DinosaurColor::Green}));
}

TEST_F(PortalTest, EmptySequenceOrMissingTemplateLeavesThePortalNotReady) {
    engine::ScopedLogCapture log;
    Make({});
    portal->InitializePortalSystem(level);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "No bus sequence found in level data"));
    EXPECT_FALSE(portal->IsPortalReady());

    // The same controller is started again with a valid sequence, so this time the prefab alone is
    // to blame.
    level.busSequence = {Stage(DinosaurColor::Red, 1)};
    portal->portalPrefab = engine::Prefab{"NoPortal", [](engine::World& w) { return w.CreateObject("Empty"); }};
    portal->InitializePortalSystem(level);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Portal prefab does not have a Portal component!"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Failed to initialize portal! Cannot start portal sequence."));
    EXPECT_FALSE(portal->IsPortalReady());
}

TEST_F(PortalTest, JumpPointSitsAboveAndInFrontOfThePortal) {
    Make({Stage(DinosaurColor::Red, 1)});
    portal->InitializePortalSystem(level);
    // The expected point is the portal's position plus 1.5 up and 2 along its facing: (0, 0 + 1.5,
    // 8 + 2).
    glm::vec3 jump = portal->GetPortalJumpPosition();  // portal at (0, 0, 8) facing +z
    EXPECT_NEAR(jump.x, 0.0f, 1e-5f);
    EXPECT_NEAR(jump.y, 1.5f, 1e-5f);
    EXPECT_NEAR(jump.z, 10.0f, 1e-5f);
    // With the custom position off, the anchor lies on the portal itself, with neither the height
    // nor the forward distance added.
    portal->useCustomJumpPosition = false;
    engine::GameObject* anchor = portal->CreateJumpAnchor();
    EXPECT_NEAR(glm::distance(anchor->transform().position(), glm::vec3(0, 0, 8)), 0.0f, 1e-5f);
}

TEST_F(PortalTest, PortalLightFollowsTheStageColourWithTheShift) {
    Make({Stage(DinosaurColor::Red, 1)});
    // Set before the start, so the first stage is already drawn with the shift.
    portal->SetColorShift(1);
    portal->InitializePortalSystem(level);
    Portal* p = portal->GetActivePortal();
    // An assertion rather than an expectation, because the next check dereferences the light.
    ASSERT_TRUE(p->pointLight);
    EXPECT_EQ(p->pointLight->color, glm::vec4(0.2f, 1.0f, 0.2f, 1.0f));  // Red shifted by one is drawn green
}
