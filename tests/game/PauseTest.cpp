// The pause screen, driven as a player does: the HUD's pause button, the back key, and the window
// losing its focus (the same input queue the window feeds).
#include "engine/Input.h"
#include "engine/Settings.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/PauseScreen.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

class PauseTest : public PlayFixture {
protected:
    // A red dinosaur two cells from the first row, walking once tapped, and a red stage.
    void OpenWalkingLevel() {
        Open(PlayLevel(1, 3, {Dino(0, 2)}, {Stage(DinosaurColor::Red, 1)}, 30.0f));
        Start();
        RunSeconds(2.0f);
        TapCell(0, 2);
        ASSERT_EQ(taps.Lines(), (std::vector<std::string>{"moved"}));
    }
    bool Shown(const char* name) const { return world.FindObject(name) != nullptr; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
};

TEST_F(PauseTest, EveryWayInHoldsTheClockAndTheWalksUntilResume) {
    enum class Way { Button, BackKey, FocusLost };
    struct Case {
        const char* name;
        Way way;
    };
    for (const Case& c : {Case{"pause button", Way::Button}, Case{"back key", Way::BackKey},
                          Case{"window lost focus", Way::FocusLost}}) {
        SCOPED_TRACE(c.name);
        taps.Clear();
        events.Clear();
        OpenWalkingLevel();
        game::Dinosaur* walker = world.FindFirstObjectOfType<game::Dinosaur>();
        ASSERT_NE(walker, nullptr);
        events.Clear();
        if (c.way == Way::Button) Click("PauseButton");
        if (c.way == Way::BackKey) world.input().QueueKey(engine::Key::Back);
        if (c.way == Way::FocusLost) world.input().QueueFocusLost();  // as the window queues it
        Step();
        ASSERT_TRUE(Shown("PauseOverlay")) << game::ToString(level->CurrentState()) << " " << world.timeScale();
        const std::string timer = TimerText();
        const glm::vec3 at = walker->transform().position();
        Frames(300);  // five seconds of frames
        EXPECT_EQ(TimerText(), timer) << "the countdown waits";
        EXPECT_EQ(walker->transform().position(), at) << "the walk waits";
        EXPECT_TRUE(events.Lines().empty()) << Last(events.Lines());
        EXPECT_EQ(level->CurrentState(), GameState::Playing);

        Click("ResumeButton");
        EXPECT_FALSE(Shown("PauseOverlay"));
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(Last(events.With("boarded")), "boarded Red correct");
    }
}

TEST_F(PauseTest, NothingPausesALevelThatIsNotBeingPlayed) {
    Open(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 30.0f));
    world.input().QueueFocusLost();  // before the tap to start
    Step();
    world.input().QueueKey(engine::Key::Back);
    Step();
    EXPECT_FALSE(Shown("PauseOverlay"));
    Start();
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return PopupCount("WinPopup") == 1; }, 10.0f));
    Click("PauseButton");  // the win popup covers it; a back key does nothing either
    world.input().QueueKey(engine::Key::Back);
    Step();
    EXPECT_FALSE(Shown("PauseOverlay"));
    EXPECT_EQ(world.timeScale(), 1.0f);
}

TEST_F(PauseTest, BackKeyClosesSettingsFirstThenThePauseAndMenuLeavesWithTheClockRunning) {
    OpenWalkingLevel();
    Click("PauseButton");
    Click("PauseSettingsButton");
    ASSERT_TRUE(Shown("SettingsCard"));
    world.input().QueueKey(engine::Key::Back);
    Step();
    Step();  // the settings screen goes at the end of the frame
    EXPECT_FALSE(Shown("SettingsCard"));
    EXPECT_TRUE(Shown("PauseOverlay"));
    world.input().QueueKey(engine::Key::Back);
    Step();
    EXPECT_FALSE(Shown("PauseOverlay"));

    Click("PauseButton");
    Click("PauseMenuButton");
    Step();
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    EXPECT_EQ(world.timeScale(), 1.0f);
}

// Closing the window in the middle of a level (what the window asks the game before it closes)
// keeps the coins of the boardings so far; the game may close at once.
TEST_F(PauseTest, ClosingTheWindowMidLevelKeepsTheLevelsCoins) {
    Open(PlayLevel(2, 1, {Dino(0, 0), Dino(1, 0)}, {Stage(DinosaurColor::Red, 2)}, 30.0f));
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(world.FindFirstObjectOfType<game::CoinsRewardsSystem>()->GetTotalCoins(), 15);
    ASSERT_EQ(game::GameProgressJson::Saved(4).totalCoins, 0) << "boarding coins wait for a save";
    EXPECT_TRUE(world.AskToQuit());
    EXPECT_EQ(game::GameProgressJson::Saved(4).totalCoins, 15);
}

}  // namespace game_test
