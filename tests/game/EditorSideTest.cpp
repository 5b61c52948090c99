// What the editor shows of the game: the portal's side of the board and its first row, a board
// that stays where it is while the panels under it change, a time limit set to the second, sliders
// over every value a level may hold, and a test-play that says it is one and leads back.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/ui/Graphic.h"
#include "game/core/DailyPlay.h"
#include "game/core/GameManager.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/Portal.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/ui/UIController.h"
#include "tests/game/EditorFixture.h"

namespace game_test {
namespace {

using engine::Rect;

class EditorSideTest : public EditorFixture {
protected:
    // Screen y of a world point (origin bottom-left: larger is higher on the screen).
    static float ScreenY(glm::vec3 p) { return engine::Camera::main()->WorldToScreenPoint(p).y; }
    std::string ButtonLabel(const std::string& button) const {
        engine::GameObject* o = world.FindObject(button);
        engine::GameObject* label = o ? o->FindChild("Label") : nullptr;
        auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
        return text ? text->text() : "<no " + button + ">";
    }
    // Taps the three reds of the first row, then waits for the win popup.
    void WinByTaps(game::LevelController& play) {
        for (int x = 0; x < 3; ++x) {
            ClickAt(glm::vec2(engine::Camera::main()->WorldToScreenPoint(play.grid->GetWorldPosition({x, 0}) +
                                                                         glm::vec3(0.0f, 0.3f, 0.0f))));
            StepSeconds(0.2f);
        }
        for (int i = 0; i < 60 * 20 && play.CurrentState() == game::GameState::Playing; ++i) platform.Step();
        StepSeconds(1.5f);
    }
    std::string HudLevelText() const {
        auto* level = world.FindFirstObjectOfType<game::LevelController>();
        return level && level->uiController && level->uiController->levelText ? level->uiController->levelText->text()
                                                                              : "<no HUD>";
    }
};

// ---------------------------------------------------------------------------------------------
// The game's side

// The editor draws the portal beyond the first row, as play puts it, with the first row's edge
// between them and a label saying so, inside the board's part of the screen at every shape.
TEST_F(EditorSideTest, ThePortalStandsBeyondTheFirstRowAsInPlay) {
    Write(1, WinnableLevel());
    for (const ScreenSize screen : kEditorScreens) {
        SCOPED_TRACE(ScreenName(screen));
        Open(screen);
        Edit("level_1");
        platform.Step();
        engine::GameObject* portal = world.FindObject("EditorPortal");
        engine::GameObject* edge = world.FindObject("FirstRowEdge");
        ASSERT_TRUE(portal && portal->activeInHierarchy());
        ASSERT_TRUE(edge && edge->activeInHierarchy());
        const float row0 = ScreenY(grid->GetWorldPosition({1, 0}));
        const float row1 = ScreenY(grid->GetWorldPosition({1, 1}));
        const float edgeY = ScreenY(edge->transform().position());
        const float portalY = ScreenY(portal->transform().position());
        EXPECT_GT(row0, row1) << "row 0 lies towards the portal";
        EXPECT_GT(edgeY, row0) << "the edge runs beyond row 0";
        EXPECT_GT(portalY, edgeY) << "the portal stands beyond the edge";
        EXPECT_NEAR(engine::Camera::main()->WorldToScreenPoint(portal->transform().position()).x,
                    engine::Camera::main()->WorldToScreenPoint(grid->GetWorldPosition({1, 0})).x, 2.0f)
            << "the portal faces the middle of the first row";

        ASSERT_TRUE(Shown("PortalSideText"));
        EXPECT_EQ(Text("PortalSideText"), "Portal side: the first row faces it");
        const Rect label = document->ScreenRectOf(*Element("PortalSideText"));
        const Rect area = document->ScreenRectOf(*Element("BoardArea"));
        EXPECT_TRUE(area.Contains(label.min()) && area.Contains(label.max())) << "the label stays on the board's part";
        EXPECT_GT(label.yMin() + 1.0f, portalY) << "the label names the portal over it";
        // The portal's foot shows over the heads of the first row's dinosaurs, not behind them.
        const float scale = grid->transform().localScale.x;
        for (int x = 0; x < 3; ++x) {
            const glm::vec3 head = grid->GetWorldPosition({x, 0}) + glm::vec3(0.0f, 0.95f * scale, 0.7f * scale);
            EXPECT_GT(portalY, ScreenY(head)) << "behind the head of (" << x << ", 0)";
        }
        // The portal's whole model is on the board's part of the screen too.
        const glm::vec3 foot = portal->transform().position();
        for (const glm::vec3 corner : {foot + glm::vec3(-0.9f, 1.95f, 0.35f), foot + glm::vec3(0.9f, 0.0f, -0.35f)}) {
            const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(corner);
            EXPECT_TRUE(area.Contains({p.x, p.y})) << p.x << ", " << p.y;
        }
    }

    // Played, the same level puts its portal on the same side of row 0.
    Open();
    Edit("level_1");
    Click("PlayButton");
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    platform.Step();
    auto* level = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(level, nullptr);
    const game::Portal* playPortal = level->GetPortalController()->GetActivePortal();
    ASSERT_NE(playPortal, nullptr);
    EXPECT_GT(ScreenY(playPortal->transform().position()), ScreenY(level->grid->GetWorldPosition({1, 0})));
    EXPECT_GT(ScreenY(level->grid->GetWorldPosition({1, 0})), ScreenY(level->grid->GetWorldPosition({1, 1})));
}

// Whatever panel opens under the board, and however long the checks' message grows, every cell
// stays on the same screen point.
TEST_F(EditorSideTest, TheBoardStaysPutWhileThePanelsChange) {
    LevelData level = Level(4, 3, {Dino(0, 0), Dino(1, 0), Dino(2, 0)}, {TunnelAt(3, 2, 0, {DinosaurColor::Red})});
    level.busSequence = {game::ShipData{DinosaurColor::Red, 0, 4}};
    level.timeLimit = 40.0f;
    Write(1, level);
    for (const ScreenSize screen : kEditorScreens) {
        SCOPED_TRACE(ScreenName(screen));
        Open(screen);
        platform.Step();
        glm::vec2 first = CellPoint(0, 0), last = CellPoint(3, 2);
        const auto expectStill = [&](const std::string& after) {
            platform.Step();
            EXPECT_LT(glm::distance(CellPoint(0, 0), first), 0.5f) << "after " << after;
            EXPECT_LT(glm::distance(CellPoint(3, 2), last), 0.5f) << "after " << after;
        };
        // The preview on the selection screen, under the delete question.
        Click("RemoveButton");
        ASSERT_TRUE(Shown("ConfirmationBox"));
        expectStill("the delete question");
        Click("BackButton");
        expectStill("keeping the level");
        Edit("level_1");
        platform.Step();
        first = CellPoint(0, 0);
        last = CellPoint(3, 2);
        TapCell(1, 1);
        expectStill("selecting an empty cell");
        TapCell(0, 0);
        Click("ConfigButton");
        ASSERT_TRUE(Shown("PassengerOptionsPanel"));
        expectStill("the dinosaur's panel");
        TapCell(3, 2);
        Click("ConfigButton");
        ASSERT_TRUE(Shown("TunnelOptionsPanel"));
        expectStill("the tunnel's panel");
        // Holes under every dinosaur: the validator has several lines to say.
        for (const Vector2Int cell : {Vector2Int{0, 0}, Vector2Int{1, 0}, Vector2Int{2, 0}, Vector2Int{3, 2}}) {
            TapCell(cell.x, cell.y);
            Click("InvalidCell");
        }
        EXPECT_NE(Text("ValidationText"), "Ready to save");
        expectStill("a long message");
        for (int i = 0; i < 4; ++i) Click("UndoButton");
        EXPECT_EQ(Text("ValidationText"), "Ready to save");
        expectStill("undoing it all");
    }
}

// ---------------------------------------------------------------------------------------------
// Sliders and steps

// The time limit moves a second or ten at a time from what the level holds, stays inside the
// slider's range, and a limit stepped back to where it was is left as the file holds it.
TEST_F(EditorSideTest, TheTimeLimitStepsBySeconds) {
    struct Case {
        float held;
        std::vector<const char*> presses;
        float written;
    };
    const Case cases[] = {
        {45.7f, {"TimePlus1Button"}, 46.0f},  // the slider shows 45: one up is 46
        {3000.0f, {"TimeMinus10Button", "TimeMinus1Button"}, 2989.0f},
        {3595.0f, {"TimePlus10Button"}, 3600.0f},  // the top of the range
        {2.0f, {"TimeMinus1Button", "TimeMinus10Button"}, 1.0f},  // the bottom of the range
        {600.0f, {"TimePlus10Button", "TimePlus10Button", "TimePlus1Button"}, 621.0f},  // past the old top
        {12.5f, {"TimePlus1Button", "TimeMinus1Button"}, 12.5f},  // back where it was: untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " s");
        LevelData level = WinnableLevel();
        level.timeLimit = c.held;
        Write(1, level);
        Open();
        Edit("level_1");
        Click("ShipsButton");
        for (const char* press : c.presses) Click(press);
        Click("ApplyShipsButton");
        EXPECT_EQ(grid->GetLevelData().timeLimit, c.written);
    }
}

// Board sizes up to the game's one limit and times up to an hour are under the sliders' presses.
TEST_F(EditorSideTest, TheSlidersReachEverySizeAndTimeALevelMayHold) {
    Write(1, WinnableLevel());
    Open();
    Edit("level_1");
    Click("SizeButton");
    for (const char* slider : {"WidthSlider", "HeightSlider"}) {
        Slide(slider, game::LevelLimits::MAX_GRID_SIZE);
        EXPECT_EQ(Field<engine::SliderInt>(slider)->value(), game::LevelLimits::MAX_GRID_SIZE) << slider;
        Slide(slider, game::LevelLimits::MIN_GRID_SIZE);
        EXPECT_EQ(Field<engine::SliderInt>(slider)->value(), game::LevelLimits::MIN_GRID_SIZE) << slider;
    }
    Slide("WidthSlider", 15);  // wider than the sliders once reached
    Slide("HeightSlider", 3);
    Click("ApplySizeButton");
    EXPECT_EQ(grid->GetLevelData().gridSize, (SerializableVector2Int{15, 3}));

    Click("ShipsButton");
    Slide("TimeLimitSlider", 3600);
    Click("ApplyShipsButton");
    EXPECT_EQ(grid->GetLevelData().timeLimit, 3600.0f);
    Click("ShipsButton");
    Slide("TimeLimitSlider", 1);
    Click("ApplyShipsButton");
    EXPECT_EQ(grid->GetLevelData().timeLimit, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Test-play

// The editor's Play names itself a trial, and its end popups lead back to the editor, won or lost.
TEST_F(EditorSideTest, ATrialSaysSoAndItsEndPopupsLeadBackToTheEditor) {
    for (const bool win : {true, false}) {
        SCOPED_TRACE(win ? "won" : "lost");
        LevelData level = WinnableLevel();
        level.timeLimit = win ? 40.0f : 2.0f;
        Write(1, level);
        Open();
        Edit("level_1");
        TapCell(2, 2);
        Click("InvalidCell");  // an unsaved edit the way back keeps
        const LevelData edited = grid->GetLevelData();
        Click("PlayButton");
        ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
        platform.Step();
        platform.Step();
        EXPECT_EQ(HudLevelText(), "Trial");
        TapObject("TapToStart");
        auto* play = world.FindFirstObjectOfType<game::LevelController>();
        ASSERT_NE(play, nullptr);
        if (win) WinByTaps(*play);
        for (int i = 0; i < 60 * 20 && play->CurrentState() == game::GameState::Playing; ++i) platform.Step();
        // The lost trial may first offer extra time; no coins change hands in a trial, so it is declined.
        if (!win && world.FindObject("CancelButton") && world.FindObject("CancelButton")->activeInHierarchy()) TapObject("CancelButton");
        StepSeconds(1.5f);
        ASSERT_EQ(play->CurrentState(), win ? game::GameState::Won : game::GameState::Failed);
        ASSERT_NE(world.FindObject(win ? "WinPopup" : "LosePopup"), nullptr);
        EXPECT_EQ(ButtonLabel("MainMenuButton"), "Back to editor");
        EXPECT_EQ(ButtonLabel("PlayAgainButton"), win ? "Play again" : "Retry");
        TapObject("MainMenuButton");
        platform.Step();
        ASSERT_EQ(world.activeSceneName(), game::kLevelEditorScene);
        platform.Step();
        Hook();
        EXPECT_TRUE(editor->OnEditingScreen());
        EXPECT_EQ(grid->GetLevelData(), edited);
    }
}

// A won trial's "Play again" plays the same unsaved level again, still a trial.
TEST_F(EditorSideTest, AWonTrialPlaysAgainAsATrial) {
    Write(1, WinnableLevel());
    Open();
    Edit("level_1");
    TapCell(2, 2);
    Click("InvalidCell");
    const LevelData edited = grid->GetLevelData();
    Click("PlayButton");
    platform.Step();
    platform.Step();
    TapObject("TapToStart");
    auto* play = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(play, nullptr);
    WinByTaps(*play);
    ASSERT_EQ(play->CurrentState(), game::GameState::Won);
    TapObject("PlayAgainButton");
    platform.Step();
    platform.Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    play = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->GetLevelData(), nullptr);
    EXPECT_EQ(*play->GetLevelData(), edited);
    EXPECT_EQ(HudLevelText(), "Trial");
}

// The daily level is played as a trial too, but it is no test-play: its HUD names it and its
// popup keeps the way to the menu.
TEST_F(EditorSideTest, TheDailyLevelIsNoTestPlay) {
    game::DailyPlay::SetMaker([](const std::string&, int) -> std::optional<LevelData> { return WinnableLevel(); });
    game::DailyPlay::SetDate("2027-01-01");
    Write(1, WinnableLevel());
    world.SetScreenSize(540, 960);
    world.LoadSceneNow(game::kMainMenuScene);
    platform.Step();
    TapObject("DailyButton");
    platform.Step();
    platform.Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    EXPECT_EQ(HudLevelText(), "Daily");
    TapObject("TapToStart");
    auto* play = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(play, nullptr);
    WinByTaps(*play);
    ASSERT_EQ(play->CurrentState(), game::GameState::Won);
    EXPECT_EQ(ButtonLabel("MainMenuButton"), "Menu");
    EXPECT_EQ(ButtonLabel("PlayAgainButton"), "Next");
    game::DailyPlay::SetMaker(nullptr);
    game::DailyPlay::SetDate("");
}

// ---------------------------------------------------------------------------------------------
// A save asked for while the verdict is pending

// Save pressed while the solver is still out waits for its verdict; closing the popup, an edit, or
// leaving the level drops that save, so the verdict that comes afterwards writes nothing. The
// editor's frame is held while the presses land, so the verdict is
// surely still out when Save is pressed and comes only when the test lets it.
TEST_F(EditorSideTest, APendingSaveIsDroppedByClosingEditingOrLeaving) {
    enum class Way { Wait, ClosePopup, Edit, Leave };
    struct Case {
        Way way;
        const char* name;
        bool saved;
    };
    for (const Case& c : {Case{Way::Wait, "waited for", true}, Case{Way::ClosePopup, "popup closed", false},
                          Case{Way::Edit, "edited after", false}, Case{Way::Leave, "left the level", false}}) {
        SCOPED_TRACE(c.name);
        Write(1, WinnableLevel());
        const LevelData before = ReadLevel("level_1");
        Open();
        Edit("level_1");
        WaitForVerdict();
        editor->SetEnabled(false);  // its frame (which polls the verdict) waits
        TapCell(2, 2);
        Click("InvalidCell");
        const LevelData asked = grid->GetLevelData();
        ASSERT_TRUE(editor->VerdictPending());
        Click("SaveButton");
        ASSERT_TRUE(Shown("SaveFailedPopup"));
        EXPECT_EQ(Text("SaveFailedText"), "Checking whether level_1 can be won...");
        switch (c.way) {
            case Way::Wait: break;
            case Way::ClosePopup: Click("CloseSaveFailed"); break;
            case Way::Edit:
                Click("CloseSaveFailed");
                TapCell(1, 1);
                Click("InvalidCell");
                break;
            case Way::Leave:
                Click("CloseSaveFailed");
                Click("BackToSelectionButton");
                ASSERT_TRUE(Shown("UnsavedPopup"));
                Click("UnsavedDiscardButton");
                ASSERT_FALSE(editor->OnEditingScreen());
                break;
        }
        editor->SetEnabled(true);
        WaitForVerdict();
        platform.Step();
        EXPECT_EQ(ReadLevel("level_1"), c.saved ? asked : before);
        EXPECT_EQ(Shown("SaveFailedPopup") && Text("SaveFailedText") == "Successfully Saved!", c.saved);
    }
}

}  // namespace
}  // namespace game_test
