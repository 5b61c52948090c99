// The portal's plan by the portal, as the player taps: the current stage's colour and count first,
// then the stages to come, finished ones gone, "done" at the end; the chips say the same.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ModelImage.h"
#include "game/data/ColorUtility.h"
#include "game/ui/PlanStrip.h"
#include "tests/game/PlayFixture.h"

namespace {

using game::DinosaurColor;

// Each test opens a level through the fixture, drives it with taps and compares three views of the
// plan: the strip's own text, the text described from the portal, and the labels and colours on
// the chip objects. The strip is looked up afresh on every call because each Open loads a new
// scene, so a pointer kept across two Opens would be stale.
class Plan : public game_test::PlayFixture {
protected:
    game::PlanStrip* Strip() const { return world.FindFirstObjectOfType<game::PlanStrip>(); }
    // The chips' labels, left to right, and their colours.
    std::vector<std::string> Chips(std::vector<glm::vec4>* colors = nullptr) const {
        // Colours are appended in step with the labels, so the two lists match index for index
        // only if the caller passes in an empty vector.
        std::vector<std::string> out;
        for (engine::GameObject* chip : Strip()->gameObject().children()) {
            // A chip marked for destruction can still be among the children, and counting it would
            // mix old labels with the new ones.
            if (chip->IsPendingDestroy()) continue;
            out.push_back(chip->GetComponentInChildren<engine::Text>()->text());
            if (colors) colors->push_back(chip->GetComponent<engine::Image>()->color);
        }
        return out;
    }
};

TEST_F(Plan, FollowsEveryArrivalAndStageChange) {
    // The stages hold 2 + 1 + 1 = 4, one place for each dinosaur, so tapping them in stage order
    // fills every stage and wins the level.
    Open(game_test::PlayLevel(3, 2,
                              {game_test::Dino(0, 0, DinosaurColor::Red), game_test::Dino(1, 0, DinosaurColor::Red),
                               game_test::Dino(2, 0, DinosaurColor::Blue), game_test::Dino(0, 1, DinosaurColor::Green)},
                              {game_test::Stage(DinosaurColor::Red, 2), game_test::Stage(DinosaurColor::Blue, 1),
                               game_test::Stage(DinosaurColor::Green, 1)}));
    Start();
    struct Look {
        int tapX, tapY;  // -1: no tap, just the first look
        const char* shown;
        std::vector<std::string> chips;
    };
    // The steps build on each other and must stay in this order. The current stage's chip reads
    // boarded/capacity, later ones only their capacity: Blue is "1" while it waits and "0/1" once
    // its turn comes.
    const std::vector<Look> steps = {
        {-1, -1, "Red 0/2, Blue 0/1, Green 0/1", {"0/2", "1", "1"}},
        {0, 0, "Red 1/2, Blue 0/1, Green 0/1", {"1/2", "1", "1"}},
        {1, 0, "Blue 0/1, Green 0/1", {"0/1", "1"}},
        {2, 0, "Green 0/1", {"0/1"}},
        {0, 1, "done", {"Done"}},
    };
    for (const Look& s : steps) {
        SCOPED_TRACE(s.shown);
        if (s.tapX >= 0) {
            TapCell(s.tapX, s.tapY);
            // Going idle includes the stage change, so a stage that fills is gone by the time the
            // strip is read: the second red gives "Blue 0/1", not "Red 2/2".
            ASSERT_TRUE(RunUntilIdle());
            Step();
        }
        EXPECT_EQ(Strip()->Shown(), s.shown);
        EXPECT_EQ(game::PlanStrip::Describe(portal), s.shown);
        std::vector<glm::vec4> colors;
        EXPECT_EQ(Chips(&colors), s.chips);
        if (s.tapX < 0) {
            ASSERT_EQ(colors.size(), 3u);
            // The level's colour shift goes into the expected colour, since the chips are tinted
            // with the shifted palette.
            EXPECT_EQ(colors[0], game::ColorUtility::GetColorFromType(DinosaurColor::Red, level->ColorShift()));
            EXPECT_EQ(colors[2], game::ColorUtility::GetColorFromType(DinosaurColor::Green, level->ColorShift()));
        }
    }
    EXPECT_EQ(level->CurrentState(), game::GameState::Won);
}

TEST_F(Plan, AfterTheLastStageFillsItStillShowsItUntilTheChange) {
    Open(game_test::PlayLevel(1, 1, {game_test::Dino(0, 0, DinosaurColor::Cyan)}, {game_test::Stage(DinosaurColor::Cyan, 1)}));
    Start();
    TapCell(0, 0);
    // Stops on the frame the count reaches 1. RunUntilIdle here would run past the stage change
    // and miss the full stage.
    ASSERT_TRUE(RunUntil([&] { return portal->GetDinosaursOnPortal() == 1; }));
    Step();
    EXPECT_EQ(Strip()->Shown(), "Cyan 1/1") << "full, waiting for the change";
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Strip()->Shown(), "done");
}

TEST_F(Plan, ALongPlanSumsUpWhatDoesNotFit) {
    std::vector<game::ShipData> stages;
    // Colours repeat every five stages and capacities every three: i = 7 gives colour 2 and
    // capacity 1 + 1, the "Blue 0/2" in the text below.
    for (int i = 0; i < 9; ++i) stages.push_back(game_test::Stage(static_cast<DinosaurColor>(i % 5), 1 + i % 3));
    Open(game_test::PlayLevel(1, 1, {game_test::Dino(0, 0, DinosaurColor::Red)}, stages));
    Step();
    const auto chips = Chips();
    // The extra chip is the summary. With a maxChips of 5, for example, there would be six chips,
    // the last reading "+4".
    ASSERT_EQ(static_cast<int>(chips.size()), Strip()->maxChips + 1);
    EXPECT_EQ(chips.back(), "+" + std::to_string(9 - Strip()->maxChips));
    // The description is not cut to maxChips; it names all nine stages.
    EXPECT_EQ(game::PlanStrip::Describe(portal),
              "Red 0/1, Green 0/2, Blue 0/3, Purple 0/1, Cyan 0/2, Red 0/3, Green 0/1, Blue 0/2, Purple 0/3");
}

// Each chip carries its colour's symbol, the one the dinosaurs of that colour carry; with symbols
// turned off the chips show colour and count only.
TEST_F(Plan, EachChipCarriesItsColoursSymbolUnlessSymbolsAreOff) {
    const std::vector<game::ShipData> stages = {game_test::Stage(DinosaurColor::Red, 2),
                                                game_test::Stage(DinosaurColor::Blue, 1),
                                                game_test::Stage(DinosaurColor::Cyan, 2)};
    for (const int shown : {1, 0}) {
        SCOPED_TRACE(shown ? "symbols on" : "symbols off");
        // Set before Open, so that the strip is built with the setting already in place.
        engine::Settings::SetInt(game::ColorUtility::SYMBOLS_KEY, shown);
        Open(game_test::PlayLevel(1, 1, {game_test::Dino(0, 0, DinosaurColor::Red)}, stages));
        Step();
        std::vector<std::string> meshes;
        for (engine::GameObject* chip : Strip()->gameObject().children()) {
            if (chip->IsPendingDestroy()) continue;
            const auto* symbol = chip->GetComponentInChildren<engine::ModelImage>();
            // A chip without a symbol still adds an empty entry, so the symbols-off case also
            // checks that all three chips are there.
            meshes.push_back(symbol ? symbol->mesh : "");
        }
        const int shift = world.FindFirstObjectOfType<game::PortalController>()->ColorShift();
        const std::vector<std::string> expected =
            shown ? std::vector<std::string>{game::ColorUtility::SymbolMesh(DinosaurColor::Red, shift),
                                             game::ColorUtility::SymbolMesh(DinosaurColor::Blue, shift),
                                             game::ColorUtility::SymbolMesh(DinosaurColor::Cyan, shift)}
                  : std::vector<std::string>{"", "", ""};
        EXPECT_EQ(meshes, expected);
    }
    // Otherwise the loop's last value, 0, would stay behind in the settings.
    engine::Settings::DeleteKey(game::ColorUtility::SYMBOLS_KEY);
}

}  // namespace
