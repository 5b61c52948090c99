// The end of a level says what happened: the win popup lists the coins the level paid, kind by
// kind, and the rule that gave its stars; the lose popup says why the level ended and how many
// dinosaurs got home. A relaxed timer's one-star cap is said in the HUD from the start.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/systems/Stars.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

class EndOfLevel : public PlayFixture {
protected:
    // The text of a label on the popup on show, or "(none)".
    std::string Shown(const std::string& name) const {
        for (const char* popup : {"WinPopup", "LosePopup"})
            if (engine::GameObject* p = world.FindObject(popup))
                if (engine::GameObject* o = p->FindChild("Card") ? p->FindChild("Card")->FindChild(name) : nullptr)
                    if (auto* text = o->GetComponent<engine::Text>()) return text->text();
        return "(none)";
    }
    void EndAt(const char* popup) { ASSERT_TRUE(RunUntil([&] { return world.FindObject(popup) != nullptr; }, 30.0f)) << popup; }
};

TEST_F(EndOfLevel, AWinListsWhatItPaidAndTheRuleBehindItsStars) {
    Open(PlayLevel(2, 1, {Dino(0, 0), Dino(1, 0)}, {Stage(DinosaurColor::Red, 2)}, 60.0f));
    Start();
    TapCell(0, 0);
    TapCell(1, 0);
    EndAt("WinPopup");
    const std::string lines = Shown("Earnings");
    EXPECT_TRUE(std::regex_match(lines, std::regex("Boardings \\+30\nSequence \\+50\nTime \\+[0-9]+\nPerfect \\+100"))) << lines;
    EXPECT_EQ(Shown("StarRule"), "Half the clock or more left: 3 stars");
}

TEST_F(EndOfLevel, ALossSaysWhyAndHowManyGotHome) {
    struct Case {
        const char* why;
        LevelData level;
        std::vector<Vector2Int> taps;
        const char* subtitle;
        const char* progress;
    };
    const Case cases[] = {
        {"the clock", PlayLevel(2, 1, {Dino(0, 0), Dino(1, 0)}, {Stage(DinosaurColor::Red, 2)}, 2.0f), {{0, 0}}, "Time's up",
         "1 of 2 dinosaurs home"},
    };
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Open(c.level, number++);
        Start();
        for (const Vector2Int cell : c.taps) TapCell(cell.x, cell.y);
        ASSERT_TRUE(RunUntil([&] { return world.FindObject("PurchasePopup") != nullptr; }, 30.0f)) << "the offer first";
        Click("CancelButton");
        EndAt("LosePopup");
        EXPECT_EQ(Shown("Subtitle"), c.subtitle);
        EXPECT_EQ(Shown("Progress"), c.progress);
    }
}

TEST_F(EndOfLevel, NoMovesLeftSaysHowManyGotHome) {
    // A blue on the only seat, a red stage, and nothing else that can move.
    Open(PlayLevel(2, 1, {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0, DinosaurColor::Blue)},
                   {Stage(DinosaurColor::Red, 1), Stage(DinosaurColor::Blue, 2)}, 60.0f, 1));
    Start();
    TapCell(0, 0);
    EndAt("LosePopup");
    EXPECT_EQ(Shown("Title"), "No moves left");
    EXPECT_EQ(Shown("Progress"), "0 of 3 dinosaurs home");
}

TEST_F(EndOfLevel, TheRelaxedTimersCapIsSaidInTheHudAndOnTheWin) {
    engine::Settings::SetInt(game::Stars::RELAXED_TIMER_KEY, 1);
    Open(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 60.0f));
    engine::GameObject* note = world.FindObject("RelaxedNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetComponent<engine::Text>()->text(), "Relaxed timer: 1 star at most");
    Start();
    TapCell(0, 0);
    EndAt("WinPopup");
    EXPECT_EQ(Shown("StarRule"), "Relaxed timer: 1 star at most");
    engine::Settings::DeleteKey(game::Stars::RELAXED_TIMER_KEY);
}

}  // namespace
}  // namespace game_test
