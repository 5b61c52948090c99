// A new player's first help: the pointing hand on level 1 until the first tap, and one card per new
// kind of board, once per player, that never stands in the way of the tap to start.
#include "game/ui/FirstSteps.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

class FirstStepsTest : public PlayFixture {};

TEST_F(FirstStepsTest, TheHandPointsAtAFreeDinosaurOnLevelOneUntilTheFirstTap) {
    struct Case {
        int number;
        bool hand;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.number);
        // The front dinosaur is free; the one behind it is not.
        Open(PlayLevel(1, 2, {Dino(0, 0), Dino(0, 1)}, {Stage(DinosaurColor::Red, 2)}, 30.0f), c.number);
        EXPECT_EQ(world.FindObject("FirstStepsHand"), nullptr) << "not before the start";
        Start();
        Step();
        EXPECT_EQ(world.FindObject("FirstStepsHand") != nullptr, c.hand);
        if (c.hand) {
            EXPECT_EQ(world.FindFirstObjectOfType<game::FirstSteps>()->pointedAt.get(), OnCell(0, 0));
        }
        TapCell(0, 0);
        Step();
        EXPECT_EQ(world.FindObject("FirstStepsHand"), nullptr);
        EXPECT_EQ(Last(taps.Lines()), "moved") << "the hand lets the tap through";
    }
}

TEST_F(FirstStepsTest, EachNewKindOfBoardShowsItsCardOnce) {
    struct Case {
        const char* kind;
        std::function<void(LevelData&)> make;
        const char* key;
    };
    const Case cases[] = {
        {"holes", [](LevelData& l) { l.invalidCells.push_back({1, 1}); }, "FirstSteps_Holes"},
        {"one seat", [](LevelData& l) { l.benchSlots = 1; }, "FirstSteps_OneSlot"},
        {"hidden", [](LevelData& l) { l.dinosaurs.push_back(Dino(0, 1, DinosaurColor::Red, true)); }, "FirstSteps_Hidden"},
    };
    int number = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        LevelData data = PlayLevel(2, 2, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 30.0f);
        c.make(data);
        for (int visit = 0; visit < 2; ++visit) {
            Open(data, number);
            EXPECT_EQ(world.FindObject("FirstStepsCard") != nullptr, visit == 0) << "visit " << visit;
            EXPECT_EQ(engine::Settings::GetInt(c.key, 0), 1);
            Start();  // a tap on the overlay's middle starts the level, card or not
            EXPECT_EQ(level->CurrentState(), GameState::Playing);
        }
        ++number;
    }
    // A plain board shows nothing.
    Open(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}), number);
    EXPECT_EQ(world.FindObject("FirstStepsCard"), nullptr);
}

// The hidden card shows and names a hidden dinosaur as the board draws it: black.
TEST_F(FirstStepsTest, TheHiddenCardShowsTheDinosaurAsTheBoardDrawsIt) {
    LevelData data = PlayLevel(1, 2, {Dino(0, 0), Dino(0, 1, DinosaurColor::Red, true)}, {Stage(DinosaurColor::Red, 2)}, 30.0f);
    Open(data, 2);
    engine::GameObject* card = world.FindObject("FirstStepsCard");
    ASSERT_NE(card, nullptr);
    const engine::GameObject* picture = world.FindObject("HiddenDinosaur");
    ASSERT_NE(picture, nullptr);
    const game::Dinosaur* hidden = OnCell(0, 1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(picture->GetComponent<engine::Image>()->color, hidden->GetComponent<engine::MeshRenderer>()->material().color);
    bool named = false;
    for (const engine::Text* t : card->GetComponentsInChildren<engine::Text>())
        named = named || t->text() == "A black dinosaur shows its colour once it has a way out.";
    EXPECT_TRUE(named);
}

TEST_F(FirstStepsTest, GotItPutsTheCardAwayAndShowsTheNextNewThing) {
    LevelData data = PlayLevel(2, 2, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 30.0f, 1);
    data.invalidCells.push_back({1, 1});
    Open(data, 3);
    ASSERT_NE(world.FindObject("FirstStepsCard"), nullptr);
    EXPECT_EQ(engine::Settings::GetInt("FirstSteps_Holes", 0), 1);
    EXPECT_EQ(engine::Settings::GetInt("FirstSteps_OneSlot", 0), 0);
    Click("GotItButton");
    Step();
    EXPECT_EQ(engine::Settings::GetInt("FirstSteps_OneSlot", 0), 1);
    EXPECT_NE(world.FindObject("FirstStepsCard"), nullptr);
    EXPECT_EQ(level->CurrentState(), GameState::Paused) << "Got it is no start";
}

}  // namespace game_test
