// The current level, the moves between scenes and the single persistent instances.
#include <gtest/gtest.h>

#include "engine/AudioLibrary.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempContent.h"

using namespace game;

namespace {

void AddKeepers(engine::World& w) {
    w.CreateObject("GameManager")->AddComponent<GameManager>();
    auto* sound = w.CreateObject("SoundController")->AddComponent<SoundController>();
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "bgm" + std::to_string(i);
        sound->sounds.push_back({name, engine::AudioLibrary::Get(name, 1.0f), 1, 1, true});
    }
}

class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.RegisterScene("MainMenu", [](engine::World& w) {
            AddKeepers(w);
            w.CreateObject("menu");
        });
        world.RegisterScene("Gameplay", [](engine::World& w) { w.CreateObject("board"); });
        content.WriteLevel(1, "{}");
        content.WriteLevel(2, "{}");
        world.LoadSceneNow("MainMenu");
    }
    testing_support::TempContent content;
    engine::World world;
    platform::HeadlessPlatform run{world};
};

}  // namespace

TEST_F(GameFlowTest, CurrentLevelStartsAtOneAndCompletingSavesTheNextAtOnce) {
    GameManager* gm = Game::Manager();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->CurrentLevel(), 1);
    gm->CompleteLevel(7);
    EXPECT_EQ(gm->CurrentLevel(), 8);
    engine::Settings::Reset();
    engine::Settings::Open(content.settingsPath());  // as the next run of the game would
    EXPECT_EQ(gm->CurrentLevel(), 8);
    gm->ResetProgress();
    EXPECT_EQ(gm->CurrentLevel(), 1);
}

TEST_F(GameFlowTest, StartGameOpensTheLevelWithMusicOrStaysInTheMenu) {
    GameManager* gm = Game::Manager();
    gm->StartGame();
    run.Step();
    EXPECT_EQ(world.activeSceneName(), "Gameplay");
    EXPECT_TRUE(SoundController::Instance()->currentBGM);

    gm->CompleteLevel(2);  // level 3 has no file
    gm->OpenMainMenu();
    run.Step();
    SoundController::Instance()->currentBGM->Stop();
    gm->StartGame();
    run.Step();
    EXPECT_EQ(world.activeSceneName(), "MainMenu");
    EXPECT_FALSE(SoundController::Instance()->currentBGM->isPlaying());
    EXPECT_FALSE(gm->DoesLevelExist(0));
}

TEST_F(GameFlowTest, ReloadingTheMenuKeepsExactlyTheFirstInstances) {
    engine::Ref<GameManager> first(GameManager::Instance());
    engine::Ref<SoundController> firstSound(SoundController::Instance());
    for (int i = 0; i < 3; ++i) {
        Game::Manager()->OpenMainMenu();
        run.RunFrames(2);
    }
    EXPECT_EQ(world.FindObjectsOfType<GameManager>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<SoundController>().size(), 1u);
    EXPECT_EQ(GameManager::Instance(), first.get());
    EXPECT_EQ(SoundController::Instance(), firstSound.get());
}

TEST(GameAccessTest, MissingInstancesAreReported) {
    engine::World world;
    engine::ScopedLogCapture log;
    EXPECT_EQ(Game::Manager(), nullptr);
    EXPECT_EQ(Game::Sound(), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                              "GameManager.Instance is null! Make sure there's a GameManager in the scene."));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                              "SoundController.Instance is null! Make sure there's a SoundController in the scene."));
}
