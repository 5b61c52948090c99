// "No moves left": a level where no tap can change anything any more ends at once, without the
// extra-time offer; a level with a useful tap never does, whatever the bot plays.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Files.h"
#include "engine/ui/Graphic.h"
#include "game/gameplay/NoMovesRule.h"
#include "game/solver/AutoplayBot.h"
#include "game/ui/BuyItemPopup.h"
#include "tests/game/PlayFixture.h"

namespace {

using namespace game_test;
using game::DinosaurColor;

struct Tap {
    int x, y;
};

struct DeadEndCase {
    const char* name;
    LevelData level;
    std::vector<Tap> taps;  // the last one leaves the level with no useful tap
};

std::vector<DeadEndCase> DeadEnds() {
    // Bench full with a Red while the Blue stage still has room: the Red behind has a way out but
    // no seat, the Blue is walled in. The old lose rule waits out the clock here.
    DeadEndCase benchFull{"BenchFullWithAColourThePortalWillNotTake",
                          PlayLevel(1, 3, {Dino(0, 0, DinosaurColor::Red), Dino(0, 1, DinosaurColor::Red),
                                           Dino(0, 2, DinosaurColor::Blue)},
                                    {Stage(DinosaurColor::Blue, 1)}, 60.0f, 1),
                          {{0, 0}}};
    // Seats free, but once the Red has boarded the Blue stage waits for a Blue behind a hole.
    LevelData walled = PlayLevel(2, 3, {Dino(0, 0, DinosaurColor::Red), Dino(0, 2, DinosaurColor::Blue)},
                                 {Stage(DinosaurColor::Red, 1), Stage(DinosaurColor::Blue, 1)}, 60.0f, 2);
    walled.invalidCells = {{0, 1}, {1, 1}};
    DeadEndCase blocked{"EveryWayOutBlockedAndNothingForThePortal", walled, {{0, 0}}};
    return {benchFull, blocked};
}

class NoMovesTest : public PlayFixture {
protected:
    bool OfferOpen() const {
        const auto* popup = world.FindFirstObjectOfType<game::BuyItemPopup>();
        return popup && popup->IsOpen();
    }
};

TEST_F(NoMovesTest, DeadEndEndsAtOnceWithRetryAndNoOffer) {
    for (const DeadEndCase& c : DeadEnds()) {
        SCOPED_TRACE(c.name);
        Open(c.level);
        Start();
        ASSERT_TRUE(RunUntilIdle());
        ASSERT_EQ(level->CurrentState(), GameState::Playing) << "a useful tap is left before the last one";
        EXPECT_TRUE(game::NoMovesRule::HasUsefulTap(*level));
        for (const Tap& t : c.taps) {
            ASSERT_EQ(level->CurrentState(), GameState::Playing);
            TapCell(t.x, t.y);
            EXPECT_EQ(Last(taps.Lines()), "moved");
        }
        const float timeAtLastTap = level->currentTime;
        ASSERT_TRUE(RunUntil([this] { return level->CurrentState() != GameState::Playing; }, 10.0f))
            << "the level waited for its clock";
        EXPECT_EQ(level->CurrentState(), GameState::Failed);
        EXPECT_TRUE(level->EndedWithNoMoves());
        EXPECT_GE(level->currentTime, timeAtLastTap - 3.0f) << "it ended at once, not at the end of the clock";
        EXPECT_FALSE(OfferOpen()) << "more time cannot help: no offer";
        ASSERT_EQ(PopupCount("LosePopup"), 1u);
        const engine::GameObject* card = world.FindObject("LosePopup")->FindChild("Card");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->FindChild("Title")->GetComponent<engine::Text>()->text(), "No moves left");
        const engine::GameObject* retry = card->FindChild("PlayAgainButton");
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->GetComponentInChildren<engine::Text>()->text(), "Retry");
        taps.Clear();
    }
}

// The older loss keeps its offer: a bench that is full while the portal changes colour pauses the
// level at the offer of time; the new rule does not take that loss over.
TEST_F(NoMovesTest, FullBenchDuringAStageChangeIsNoLossWhenTheNextStageCanBePlayed) {
    // The Red fills its stage of one; the Blue sits down on the only seat while the stage waits to
    // change: the bench is full and the portal has no room, but only until Green is on, and the
    // Green on the board can walk straight in then.
    Open(PlayLevel(2, 2, {Dino(0, 0, DinosaurColor::Red), Dino(1, 0, DinosaurColor::Blue), Dino(0, 1, DinosaurColor::Green)},
                   {Stage(DinosaurColor::Red, 1), Stage(DinosaurColor::Green, 1)}, 60.0f, 1));
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return Last(events.Lines()) == "capacity 1/1"; }));
    TapCell(1, 0);
    ASSERT_TRUE(RunUntil([this] { return !events.With("stage Green").empty(); }, 10.0f))
        << ::testing::PrintToString(events.Lines());
    RunSeconds(0.5f);
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
    EXPECT_FALSE(OfferOpen());
    EXPECT_FALSE(level->EndedWithNoMoves());
    TapCell(0, 1);
    ASSERT_TRUE(RunUntil([this] { return level->CurrentState() != GameState::Playing; }, 10.0f));
    EXPECT_EQ(level->CurrentState(), GameState::Won);
}

// The bot plays every shipped level: at every moment it waits for (nothing under way), the board
// still holds a useful tap, so the rule never ends a level the bot wins.
class NoMovesBotTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("ql-nomoves-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        std::filesystem::create_directories(dir_);
        engine::Files::SetDataFolder(dir_.string());
        engine::Settings::Reset();
        engine::Settings::Open((dir_ / "settings.json").string());
        previousRoot_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(QL_SOURCE_CONTENT_DIR);
        engine::Random::InitState(static_cast<uint32_t>(GetParam()) * 7u + 3u);
    }
    void TearDown() override {
        engine::Settings::Reset();
        engine::Resources::SetContentRoot(previousRoot_);
        engine::Files::SetDataFolder("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    engine::ScopedLogCapture log;

private:
    std::filesystem::path dir_;
    std::string previousRoot_;
};

TEST_P(NoMovesBotTest, EveryIdleMomentOfTheBotsPlayHasAUsefulTap) {
    const int number = GetParam();
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, number);
    engine::World world;
    game::RegisterScenes(world);
    platform::HeadlessPlatform platform(world);
    world.LoadSceneNow(game::kMainMenuScene);
    platform.Step();
    ASSERT_NE(game::GameManager::Instance(), nullptr);
    game::GameManager::Instance()->StartGame();
    game::AutoplayBot* bot = game::AutoplayBot::Attach(world);
    int idleChecks = 0;
    const int frameCap = 60 * 60 * 5;
    for (int frame = 0; frame < frameCap && !bot->finished(); ++frame) {
        platform.Step();
        const game::LevelController* level = world.FindFirstObjectOfType<game::LevelController>();
        if (!level || level->CurrentState() != GameState::Playing || !level->IsIdle()) continue;
        ++idleChecks;
        ASSERT_TRUE(game::NoMovesRule::HasUsefulTap(*level)) << "level " << number << " after " << bot->tapsMade() << " taps";
    }
    const game::LevelController* level = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(bot->finished());
    EXPECT_EQ(level->CurrentState(), GameState::Won);
    EXPECT_FALSE(level->EndedWithNoMoves());
    EXPECT_GT(idleChecks, 0);
}

std::vector<int> ShippedLevelNumbers() {
    std::vector<int> numbers;
    for (int n = 1;; ++n) {
        const auto file = std::filesystem::path(QL_SOURCE_CONTENT_DIR) / "Assets/Resources/Levels" /
                          ("level_" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(file)) break;
        numbers.push_back(n);
    }
    return numbers;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, NoMovesBotTest, ::testing::ValuesIn(ShippedLevelNumbers()),
                         [](const ::testing::TestParamInfo<int>& info) { return "level_" + std::to_string(info.param); });

}  // namespace
