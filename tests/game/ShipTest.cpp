// Ships: the count label turning green, the departure (jet, shrinking label, pops, sound) once full
// and again for boardings past it, a ship nobody fits, the level's palette, the ship controller's
// sequence, and the level controller's entry points for ships.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/portals/Portal.h"
#include "game/gameplay/ships/Ship.h"
#include "game/gameplay/ships/ShipController.h"
#include "tests/game/PlayFixture.h"

namespace {

using game::DinosaurColor;
using game::ShipData;

// Each test starts with a fresh two-stage level and one ship controller, then makes ships by hand
// and calls their methods directly, so boardings happen exactly when the test says and not when a
// dinosaur arrives.
class Ships : public game_test::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // Seeded before the level opens, because the palette test needs a level whose drawn colour
        // shift is not zero.
        engine::Random::InitState(3);
        // The number in each stage is how many boardings finish it: one for red, then two for
        // blue.
        Open(game_test::PlayLevel(2, 1, {game_test::Dino(0, 0, DinosaurColor::Red), game_test::Dino(1, 0, DinosaurColor::Blue)},
                                  {game_test::Stage(DinosaurColor::Red, 1), game_test::Stage(DinosaurColor::Blue, 2)}));
        engine::GameObject* o = world.CreateObject("ShipController");
        // No step follows, so a test begins before this controller's own start has run; the
        // sequence test checks that state first.
        o->AddComponent<game::ShipController>();
        ships = o->GetComponent<game::ShipController>();
    }
    // The last value in the data is the capacity. The middle one is not a head count: {Blue, 1, 4}
    // reads "1/4" after its first boarding.
    game::Ship* NewShip(ShipData data) {
        game::Ship* ship = world.Instantiate(game::ShipTemplate(), glm::vec3(0.0f))->GetComponent<game::Ship>();
        ship->Initialize(data, ships);
        return ship;
    }
    int Pops() const {
        int n = 0;
        // Empty slots and objects already marked for destruction are skipped, so this counts only
        // the pops alive at the moment of the call.
        for (const auto& o : world.objects())
            if (o && o->name() == "ShipPop" && !o->IsPendingDestroy()) ++n;
        return n;
    }
    game::ShipController* ships = nullptr;
};

TEST_F(Ships, TheLabelTurnsGreenAndTheFullShipDepartsOnce) {
    game::Ship* ship = NewShip({DinosaurColor::Blue, 1, 4});
    struct Boarding {
        const char* label;
        float red;  // the label is (red, 1, red, 1): white turning green
        int departures;
    };
    // Red is 1 - boarded / capacity, so one of four gives 0.75. Quarters are exact in floating
    // point, which lets the colours be compared with plain equality.
    for (const Boarding s : {Boarding{"1/4", 0.75f, 0}, Boarding{"2/4", 0.5f, 0}, Boarding{"3/4", 0.25f, 0}, Boarding{"4/4", 0.0f, 1}}) {
        SCOPED_TRACE(s.label);
        ship->DinosaurBoarded();
        EXPECT_EQ(ship->countText->text(), s.label);
        EXPECT_EQ(ship->countText->color, glm::vec4(s.red, 1.0f, s.red, 1.0f));
        EXPECT_EQ(ship->Departures(), s.departures);
    }
    EXPECT_EQ(sounds.CountSince("bloop3"), 1);
    EXPECT_TRUE(ship->waterJet->isPlaying());
    RunSeconds(0.3f);
    EXPECT_FLOAT_EQ(ship->waterJet->emissionRate, ship->targetEmissionRate) << "the jet swells in over 0.25 s";
    EXPECT_EQ(Pops(), 2) << "one at the hull, one at the cabin";
    // 1.1 s after the departure in all, enough for the label to finish shrinking.
    RunSeconds(0.8f);
    EXPECT_FALSE(ship->countText->gameObject().activeSelf()) << "the label shrank away";
    // One more boarding than fits: the departure plays again and the label comes back at its size.
    ship->DinosaurBoarded();
    // No time passes after the extra boarding, so the text, the visibility and the size must all
    // be restored within that call.
    EXPECT_EQ(ship->countText->text(), "5/4");
    EXPECT_TRUE(ship->countText->gameObject().activeSelf());
    EXPECT_GT(ship->countText->fontSize, 60.0f) << "back from nothing, wobbling from its own size";
    EXPECT_EQ(ship->Departures(), 2);
    EXPECT_EQ(sounds.CountSince("bloop3"), 2);
}

TEST_F(Ships, AShipNobodyFitsIsFullAndLeavesAtItsFirstBoarding) {
    // The usual fraction is no use here: one boarded of -2 would give a red of 1.5, yet the label
    // must be plain green.
    for (const int capacity : {0, -2}) {
        SCOPED_TRACE(capacity);
        game::Ship* ship = NewShip({DinosaurColor::Red, 0, capacity});
        EXPECT_TRUE(ship->IsFull());
        ship->DinosaurBoarded();
        EXPECT_EQ(ship->Departures(), 1);
        EXPECT_EQ(ship->countText->color, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    }
    game::Ship* roomy = NewShip({DinosaurColor::Red, 0, 2});
    // Fullness follows assignments: two fill this ship although nobody has boarded.
    roomy->DinosaurAssigned();
    EXPECT_FALSE(roomy->IsFull());
    roomy->DinosaurAssigned();
    EXPECT_TRUE(roomy->IsFull());
}

TEST_F(Ships, ShipsAndPortalWearTheLevelsPalette) {
    // With a shift of zero, a ship that ignored the palette would pass the checks below too.
    ASSERT_NE(level->ColorShift(), 0) << "this seed draws a shift";
    EXPECT_EQ(ships->ColorShift(), level->ColorShift());
    game::Ship* ship = NewShip({DinosaurColor::Green, 0, 3});
    for (const auto& part : ship->shipMeshRenderers)
        EXPECT_EQ(part->material().color, game::ColorUtility::GetColorFromType(DinosaurColor::Green, level->ColorShift()));
}

TEST_F(Ships, TheControllerRunsTheStagesAndCountsOnlyBoardings) {
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "ShipController initialized for portal-based system"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Portal point not assigned in ShipController"));
    ASSERT_TRUE(portal->IsPortalReady());
    EXPECT_FALSE(ships->IsPortalReady()) << "not before its own start";
    EXPECT_EQ(ships->GetDockedShip(), nullptr);
    int completed = 0;
    ships->OnSequenceCompleted.Add([&] { ++completed; });
    // Makes the controller ready at once, without waiting for its start, and shows the first
    // stage's colour on the portal.
    ships->InitializeShipSpawner(*level->GetLevelData());
    EXPECT_TRUE(ships->IsPortalReady());
    EXPECT_EQ(ships->GetCurrentPortalColor(), DinosaurColor::Red);
    EXPECT_EQ(portal->GetActivePortal()->currentColor, game::ColorUtility::GetColorFromType(DinosaurColor::Red, level->ColorShift()));
    game::Ship* ship = NewShip({DinosaurColor::Red, 0, 1});
    ships->DepartShip(ship);
    ships->RemoveShip(ship);
    // Longer than the 2.1 s allowed for a stage change below, so a departure wrongly counted as a
    // boarding would show.
    RunSeconds(2.5f);
    EXPECT_EQ(ships->GetCurrentPortalColor(), DinosaurColor::Red) << "a ship leaving is no arrival";
    EXPECT_EQ(ships->GetDinosaursOnPortal(), 0);
    ships->ProcessDinosaurBoarding();
    RunSeconds(2.1f);
    EXPECT_EQ(ships->GetCurrentPortalColor(), DinosaurColor::Blue);
    // Both entry points count a boarding: the other one finished red, and two calls of this one
    // finish blue and end the sequence.
    ships->OnDinosaurBoarded();
    ships->OnDinosaurBoarded();
    RunSeconds(2.1f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(ships->isProcessingSequence);
    EXPECT_EQ(ships->GetDockedShip(), nullptr);
}

TEST_F(Ships, TheLevelControllerBoardsByColourAndWinsOnTheLastShip) {
    const game::Dinosaur* red = OnCell(0, 0);
    ASSERT_NE(red, nullptr);
    game::Ship* redShip = NewShip({DinosaurColor::Red, 0, 1});
    game::Ship* blueShip = NewShip({DinosaurColor::Blue, 1, 2});
    EXPECT_TRUE(level->CheckCanBoardDinosaur(red, redShip));
    EXPECT_FALSE(level->CheckCanBoardDinosaur(red, blueShip));
    // The assignment alone takes the only place, so the same dinosaur and ship that matched above
    // are now refused.
    redShip->DinosaurAssigned();
    EXPECT_FALSE(level->CheckCanBoardDinosaur(red, redShip)) << "full";
    EXPECT_FALSE(level->CheckCanBoardDinosaur(red, nullptr));
    Start();
    level->ShipDeparted(redShip);
    EXPECT_EQ(level->CurrentState(), game::GameState::Playing) << "not the last stage";
    // Nobody was assigned to this ship or boarded it; the win comes from the reported departure,
    // not from its load.
    level->ShipDeparted(blueShip);
    EXPECT_EQ(level->CurrentState(), game::GameState::Won);
}

}  // namespace
