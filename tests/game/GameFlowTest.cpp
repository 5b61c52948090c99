// The current level, the moves between scenes, the single persistent instances, and the notice a
// failed save puts in front of the player.
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/AudioLibrary.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "platform/headless/HeadlessPlatform.h"
#include "game/ui/SaveNotice.h"
#include "support/TempContent.h"
#include "tests/game/PlayFixture.h"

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

// The largest level number has no next one: it stays, on disk too, instead of wrapping negative.
TEST_F(GameFlowTest, CompletingTheLargestLevelNumberNeverWrapsRound) {
    constexpr int kMax = std::numeric_limits<int>::max();
    GameManager* gm = Game::Manager();
    for (auto [won, next] : {std::pair{kMax - 1, kMax}, std::pair{kMax, kMax}}) {
        SCOPED_TRACE(won);
        gm->CompleteLevel(won);
        EXPECT_EQ(gm->CurrentLevel(), next);
        std::ifstream file(content.settingsPath());
        EXPECT_EQ(nlohmann::json::parse(file).at("CurrentLevel").get<long long>(), next);
    }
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

namespace {

// The real gameplay scene whose settings file cannot be written: its folder would have to be made
// inside a regular file (which holds even for root).
class SaveNoticeTest : public game_test::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        blocker = content.root() / "blocker";
        std::ofstream(blocker) << "in the way";
        engine::Settings::Open((blocker / "data" / "settings.json").string());
        content.WriteLevel(2, game::LevelJson::ToJson(OneTapLevel(), true));
    }
    static game::LevelData OneTapLevel() {
        using namespace game_test;
        return PlayLevel(1, 1, {Dino(0, 0)}, {Stage(game::DinosaurColor::Red, 1)});
    }
    // Plays the open level to its win popup by tapping its one dinosaur.
    void Win() {
        Start();
        TapCell(0, 0);
        ASSERT_TRUE(RunUntil([&] { return PopupCount("WinPopup") == 1; }, 10.0f));
    }
    std::filesystem::path blocker;
};

}  // namespace

TEST_F(SaveNoticeTest, AFailedSaveIsShownOverTheHudAndTheNextSaveTriesAgain) {
    Open(OneTapLevel());
    SaveNotice* notice = SaveNotice::Instance();
    ASSERT_NE(notice, nullptr);
    notice->showSeconds = 1000.0f;   // here only the saves take it down
    EXPECT_TRUE(notice->IsShowing());  // the level's start is saved too, and already fails

    Win();
    EXPECT_EQ(notice->Message(), "Progress could not be saved: the folder " + (blocker / "data").string() +
                                     " cannot be made (Not a directory)");
    // It lies over the top bar, drawn above the HUD canvas (and its popups).
    engine::GameObject* card = world.FindObject("SaveNoticeCard");
    engine::GameObject* topBar = world.FindObject("TopBar");
    ASSERT_TRUE(card && topBar);
    const engine::Rect cardRect = engine::RectTransform::ScreenRectOf(*card);
    const engine::Rect barRect = engine::RectTransform::ScreenRectOf(*topBar);
    EXPECT_NEAR(cardRect.center().x, barRect.center().x, 0.5f);
    EXPECT_NEAR(cardRect.center().y, barRect.center().y, 0.5f);
    const auto canvases = engine::Canvas::SortedCanvases(world);
    EXPECT_EQ(&canvases.back()->gameObject(), card->parent());

    // The next attempt (level 2, still in memory) keeps the notice through the scene load; once the
    // way is free its win is saved, and the notice goes at once.
    Click("PlayAgainButton");
    Step();
    Hook();
    Step();
    EXPECT_EQ(SaveNotice::Instance(), notice);
    EXPECT_EQ(world.FindObjectsOfType<SaveNotice>().size(), 1u);
    EXPECT_TRUE(notice->IsShowing());
    std::filesystem::remove(blocker);
    Win();
    EXPECT_FALSE(notice->IsShowing());
    std::ifstream file(blocker / "data" / "settings.json");
    EXPECT_EQ(nlohmann::json::parse(file).at("CurrentLevel").get<int>(), 3);
}

TEST_F(SaveNoticeTest, TheNoticeGoesByItselfAfterAFewSeconds) {
    Open(OneTapLevel());
    Win();
    SaveNotice* notice = SaveNotice::Instance();
    ASSERT_TRUE(notice && notice->IsShowing());
    RunSeconds(notice->showSeconds - 0.5f);
    EXPECT_TRUE(notice->IsShowing());
    RunSeconds(1.0f);
    EXPECT_FALSE(notice->IsShowing());
    EXPECT_EQ(notice->Message(), "");
}

// However long the reason (a deep data folder), every letter stays on the card over the top bar.
TEST_F(SaveNoticeTest, ALongReasonStillFitsOnTheCard) {
    std::filesystem::path deep = blocker;
    for (int i = 0; i < 8; ++i) deep /= "a-rather-long-folder-name-" + std::to_string(i);
    engine::Settings::Open((deep / "settings.json").string());
    Open(OneTapLevel());
    Win();
    SaveNotice* notice = SaveNotice::Instance();
    ASSERT_TRUE(notice && notice->IsShowing());
    EXPECT_NE(notice->Message().find(deep.string()), std::string::npos);
    const engine::Rect card = engine::RectTransform::ScreenRectOf(*world.FindObject("SaveNoticeCard"));
    int visible = 0;
    for (const engine::CharacterInfo& c : notice->messageText->GetCharacterInfo()) {
        if (!c.isVisible) continue;
        ++visible;
        EXPECT_GE(c.rect.yMin(), card.yMin()) << "a letter below the card";
        EXPECT_LE(c.rect.yMax(), card.yMax()) << "a letter above the card";
        EXPECT_GE(c.rect.xMin(), card.xMin());
        EXPECT_LE(c.rect.xMax(), card.xMax());
    }
    EXPECT_GT(visible, 200);
}
