// The settings screen, from the main menu: every choice is saved at once and read back by a new
// run; the volumes reach the sound controller and the relaxed timer the countdown.
#include "game/core/SoundController.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

class SettingsTest : public PlayFixture {
protected:
    void OpenSettings() {
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
        Click("SettingsButton");
        ASSERT_NE(world.FindObject("SettingsCard"), nullptr);
    }
};

TEST_F(SettingsTest, ChoicesSurviveARestartAndReachTheSound) {
    OpenSettings();
    struct Case {
        const char* button;
        int presses;
        const char* key;
        int saved;
    };
    const Case cases[] = {
        {"MusicUp", 2, "MusicVolume", 100},  // no louder than full
        {"EffectsDown", 3, "EffectsVolume", 70}, {"FullscreenToggle", 1, "Fullscreen", 1},
        {"SymbolsToggle", 1, "Symbols", 0},   {"PaletteToggle", 2, "Palette", 2},
        {"SameColoursToggle", 1, "SameColours", 1}, {"RelaxedTimerToggle", 1, "RelaxedTimer", 1},
    };
    for (const Case& c : cases)
        for (int i = 0; i < c.presses; ++i) Click(c.button);
    EXPECT_FLOAT_EQ(game::SoundController::Instance()->musicSetting, 1.0f);
    EXPECT_FLOAT_EQ(game::SoundController::Instance()->effectsSetting, 0.7f);
    EXPECT_EQ(world.TakeFullscreenRequest(), 1) << "the window is asked to go fullscreen";

    engine::Settings::Open(content.settingsPath());  // a new run reads the file
    for (const Case& c : cases) EXPECT_EQ(engine::Settings::GetInt(c.key, -1), c.saved) << c.key;
    Click("SettingsCloseButton");
    Step();
    EXPECT_EQ(world.FindObject("SettingsCard"), nullptr);
}

TEST_F(SettingsTest, TheRelaxedTimerRunsTheCountdownAtHalfSpeed) {
    struct Case {
        int relaxed;
        const char* after8s;
    };
    for (const Case& c : {Case{0, "22"}, Case{1, "26"}}) {
        engine::Settings::SetInt("RelaxedTimer", c.relaxed);
        Open(PlayLevel(1, 2, {Dino(0, 1)}, {Stage(DinosaurColor::Red, 1)}, 30.0f));
        Start();
        RunSeconds(8.05f);
        EXPECT_EQ(TimerText(), c.after8s) << "relaxed " << c.relaxed;
    }
}

}  // namespace game_test
