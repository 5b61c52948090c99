// The level HUD: the countdown's text, colour and growth, the colour override, the tap-to-start
// overlay, the end-of-level popups and where their buttons lead.
#include <cmath>

#include "game/templates/PlayTemplates.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using game::UIController;

// A HUD of its own: a canvas with the controller, a level label and a countdown label, each with
// the local scale the test asks for (the controller takes its base scale from the level label).
class HudTest : public ::testing::Test {
protected:
    UIController* MakeHud(float levelScale, float timerScale) {
        engine::World::BuildScope build(world);
        engine::GameObject* canvas = game::ui::Canvas(world, "GameCanvas");
        auto* hud = canvas->AddComponent<UIController>();
        hud->levelText = game::ui::Label(world, canvas, "LevelText", game::ui::kTopLeft, {20, -10}, {200, 70}, "Level", 34);
        hud->timerText = game::ui::Label(world, canvas, "TimerText", game::ui::kTopRight, {-20, -10}, {90, 70}, "0", 40);
        hud->levelText->transform().localScale = glm::vec3(levelScale);
        hud->timerText->transform().localScale = glm::vec3(timerScale);
        return hud;
    }
    static void ExpectVec(const glm::vec4& got, const glm::vec4& want) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
    }

    engine::World world;
};

TEST_F(HudTest, CountdownGrowsAndReddensInTheLastTenSeconds) {
    const glm::vec4 white{1, 1, 1, 1};
    const glm::vec4 red{1, 0, 0, 1};
    struct Case {
        float levelScale;
        float timeLeft;
        std::string text;
        glm::vec4 color;
        float factor;  // of the level label's scale
    };
    for (const Case& c : {
             Case{1.0f, 10.4f, "10", white, 1.0f},  // above ten seconds: base look
             Case{1.0f, 10.0f, "10", white, 1.0f},  // at ten: the warning look, not grown yet
             Case{1.0f, 5.0f, "5", {1, 0.5f, 0.5f, 1}, 1.5f},
             Case{1.0f, 2.5f, "3", {1, 0.25f, 0.25f, 1}, 1.75f},  // halves round away from zero
             Case{1.0f, 0.0f, "0", red, 2.0f},
             Case{1.0f, -1.0f, "-1", red, 2.0f},
             Case{1.0f, -2.5f, "-3", red, 2.0f},
             Case{0.8f, 2.5f, "3", {1, 0.25f, 0.25f, 1}, 0.8f * 1.75f},
             Case{0.8f, 30.0f, "30", white, 0.8f},
         }) {
        SCOPED_TRACE("level label scale " + std::to_string(c.levelScale) + ", " + std::to_string(c.timeLeft) + " s");
        // The countdown's own scale plays no part.
        UIController* hud = MakeHud(c.levelScale, 1.3f);
        hud->SetTimerText(c.timeLeft);
        EXPECT_EQ(hud->timerText->text(), c.text);
        ExpectVec(hud->timerText->color, c.color);
        const glm::vec3 scale = hud->timerText->transform().localScale;
        EXPECT_NEAR(scale.x, c.factor, 1e-5f);
        EXPECT_NEAR(scale.y, c.factor, 1e-5f);
        EXPECT_NEAR(scale.z, c.factor, 1e-5f);
    }
}

TEST_F(HudTest, ColourOverrideTakesOverAtTheNextRefreshUntilCleared) {
    UIController* hud = MakeHud(0.8f, 1.0f);
    hud->SetTimerText(3.0f);
    const glm::vec4 blue{0, 0, 1, 1};
    hud->SetTimerColorOverride(blue);
    ExpectVec(hud->timerText->color, {1, 0.3f, 0.3f, 1});  // not before the next refresh
    hud->SetTimerText(3.0f);
    EXPECT_EQ(hud->timerText->text(), "3");
    ExpectVec(hud->timerText->color, blue);
    EXPECT_NEAR(hud->timerText->transform().localScale.x, 0.8f, 1e-5f);  // the base scale, not grown
    hud->ClearTimerColorOverride();
    hud->SetTimerText(3.0f);
    ExpectVec(hud->timerText->color, {1, 0.3f, 0.3f, 1});
    EXPECT_NEAR(hud->timerText->transform().localScale.x, 0.8f * 1.7f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// The HUD of the real gameplay scene

class HudSceneTest : public PlayFixture {
protected:
    // One red for a one-place red stage: a tap wins the level.
    static LevelData OneTapLevel(float timeLimit = 60.0f) {
        return PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, timeLimit);
    }
};

TEST_F(HudSceneTest, TapToStartPlaysBloopAndTheOverlayGoesForGood) {
    Open(OneTapLevel());
    EXPECT_FALSE(hud->BottomBar->activeSelf());
    const uint64_t frame = Frame() + 1;
    Start();
    EXPECT_EQ(sounds.CountSince("bloop1", frame), 1);
    EXPECT_EQ(sounds.FirstFrame("bloop1", frame), Frame());  // in the frame of the release
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
    EXPECT_EQ(world.FindObject("TapToStart"), nullptr);
    EXPECT_FALSE(hud->tapToStart);
    EXPECT_TRUE(hud->BottomBar->activeSelf());
}

TEST_F(HudSceneTest, WinThenLoseLeavesOnlyTheLosePopup) {
    Open(OneTapLevel());
    Start();
    hud->LevelWon();
    Step();
    EXPECT_EQ(PopupCount("WinPopup"), 1u);
    hud->LevelFailed();
    Step();
    EXPECT_EQ(PopupCount("WinPopup"), 0u);
    EXPECT_EQ(PopupCount("LosePopup"), 1u);
    ASSERT_TRUE(hud->activePopup);
    // On the popups' canvas, drawn over the HUD's.
    ASSERT_TRUE(hud->popupCanvas);
    EXPECT_EQ(hud->activePopup->parent(), &hud->popupCanvas->gameObject());
    EXPECT_GT(hud->popupCanvas->sortingOrder, hud->gameCanvas->sortingOrder);
    EXPECT_FALSE(hud->BottomBar->activeSelf());
}

TEST_F(HudSceneTest, PopupButtonsLeadToTheMenuOrTheNextAttempt) {
    struct Case {
        bool win;            // won by a tap, or lost by the clock
        std::string button;  // clicked at the middle of its screen rect
        std::string scene;
        std::string levelLabel;  // of the gameplay scene that opens
    };
    for (const Case& c : {Case{false, "PlayAgainButton", "Gameplay", "Level 1"},
                          Case{true, "PlayAgainButton", "Gameplay", "Level 2"},
                          Case{false, "MainMenuButton", "MainMenu", ""}}) {
        SCOPED_TRACE(std::string(c.win ? "win" : "lose") + " popup, " + c.button);
        content.WriteLevel(2, game::LevelJson::ToJson(OneTapLevel(), true));
        Open(OneTapLevel(c.win ? 60.0f : 1.0f));
        Start();
        if (c.win) TapCell(0, 0);
        if (!c.win) {  // the clock runs out into the extra-time offer; declining it ends the level
            ASSERT_TRUE(RunUntil([&] { return world.FindObject("CancelButton") != nullptr; }, 10.0f));
            Click("CancelButton");
        }
        ASSERT_TRUE(RunUntil([&] { return PopupCount(c.win ? "WinPopup" : "LosePopup") == 1; }, 10.0f));
        engine::Ref<game::LevelController> before(level);
        const uint64_t frame = Frame() + 1;
        Click(c.button);
        Step();
        EXPECT_EQ(world.activeSceneName(), c.scene);
        EXPECT_FALSE(before);  // a scene loaded anew
        game::LevelController* now = world.FindFirstObjectOfType<game::LevelController>();
        EXPECT_EQ(now != nullptr, c.scene == "Gameplay");
        if (now) {
            EXPECT_EQ(now->CurrentState(), GameState::Paused);
            EXPECT_EQ(now->uiController->levelText->text(), c.levelLabel);
            EXPECT_EQ(sounds.CountSince("tap", frame), 1);  // the play-again click
        }
    }
}

}  // namespace
}  // namespace game_test
