// The daily level from the main menu: the Daily button plays the day's level for the player's
// progress, a win keeps its own stars and the streak of days won (one write), and never moves the
// player's progress or pays coins.
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/Resources.h"
#include "game/core/DailyPlay.h"
#include "game/editor/LevelValidator.h"
#include "game/solver/DailyLevel.h"
#include "game/solver/DailyMaker.h"
#include "game/solver/LevelSolver.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/DailyButton.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

class DailyPlayTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // A one-tap level for every day; the maker notes what it was asked for.
        game::DailyPlay::SetMaker([this](const std::string& date, int currentLevel) -> std::optional<LevelData> {
            asked.Add(date + " for level " + std::to_string(currentLevel));
            if (!makes) return std::nullopt;
            return PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 60.0f);
        });
        content.WriteLevel(1, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}), true));
    }
    void TearDown() override {
        game::DailyPlay::SetMaker(nullptr);
        game::DailyPlay::SetDate("");
        PlayFixture::TearDown();
    }
    void OpenMenu(const std::string& date) {
        game::DailyPlay::SetDate(date);
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    std::string StreakText() const {
        engine::GameObject* o = world.FindObject("DailyStreak");
        return o ? o->GetComponent<engine::Text>()->text() : "(none)";
    }
    // Daily from the menu, won with one tap; back to the menu by the popup's Next.
    void WinDaily(const std::string& date) {
        OpenMenu(date);
        Click("DailyButton");
        Step();
        ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
        Hook();
        Step();
        Start();
        TapCell(0, 0);
        ASSERT_TRUE(RunUntil([this] { return PopupCount("WinPopup") == 1; }, 10.0f));
        Click("PlayAgainButton");
        Step();
        ASSERT_EQ(world.activeSceneName(), game::kMainMenuScene) << "after a daily win Next goes back to the menu";
        Step();
    }
    bool makes = true;
    testing_support::Recorder asked;
};

TEST_F(DailyPlayTest, AWinKeepsItsStarsAndTheStreakOfDaysInOneWriteAndNothingElse) {
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 7);
    OpenMenu("2027-01-01");
    EXPECT_EQ(StreakText(), "Win a day to start a streak");
    const std::string progressBefore = engine::Settings::GetString(game::CoinsRewardsSystem::PROGRESS_KEY);

    int saves = 0;
    const auto id = engine::Settings::OnSaved().Add([&saves] { ++saves; });
    Click("DailyButton");
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    Hook();
    Step();
    EXPECT_EQ(hud->levelText->text(), "Daily") << "not level 0";
    Start();
    saves = 0;
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return PopupCount("WinPopup") == 1; }, 10.0f));
    engine::Settings::OnSaved().Remove(id);
    EXPECT_EQ(saves, 1) << "stars, streak and day are one write";
    EXPECT_EQ(Last(asked.Lines()), "2027-01-01 for level 7");
    EXPECT_EQ(engine::Settings::GetInt("DailyStars_2027-01-01", 0), 3);
    EXPECT_EQ(engine::Settings::GetInt("DailyStreak", 0), 1);
    EXPECT_EQ(engine::Settings::GetString("DailyLastWon"), "2027-01-01");
    EXPECT_EQ(engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 0), 7) << "the player's progress stays";
    EXPECT_EQ(engine::Settings::GetString(game::CoinsRewardsSystem::PROGRESS_KEY), progressBefore) << "no coins";
    EXPECT_FALSE(engine::Settings::HasKey("Stars_0")) << "no level's stars";
    Click("PlayAgainButton");
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kMainMenuScene);
    Step();
    EXPECT_EQ(StreakText(), "Streak: 1 day \u00b7 won today");

    // Again the same day, then the next day, then after a day missed.
    struct Case {
        const char* date;
        int streak;
        const char* menuNextDay;  // the menu the day after
    };
    for (const Case& c : {Case{"2027-01-01", 1, "Streak: 1 day"}, Case{"2027-01-02", 2, "Streak: 2 days"},
                          Case{"2027-01-04", 1, "Streak: 1 day"}}) {
        SCOPED_TRACE(c.date);
        WinDaily(c.date);
        EXPECT_EQ(engine::Settings::GetInt("DailyStreak", 0), c.streak);
        EXPECT_EQ(engine::Settings::GetString("DailyLastWon"), c.date);
    }
    OpenMenu("2027-01-05");
    EXPECT_EQ(StreakText(), "Streak: 1 day");
    OpenMenu("2027-01-06");
    EXPECT_EQ(StreakText(), "Win a day to start a streak") << "a day missed ends the streak";
    EXPECT_EQ(engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 0), 7);
}

TEST_F(DailyPlayTest, ADayWithNoLevelStaysInTheMenuAndSaysSo) {
    makes = false;
    OpenMenu("2027-03-01");
    Click("DailyButton");
    Step();
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    EXPECT_EQ(StreakText(), "No daily level today, sorry");

    // Played, then left for the menu unwon: nothing of the day is kept.
    makes = true;
    Click("DailyButton");
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    Hook();
    Step();
    ASSERT_NE(game::GameManager::Instance(), nullptr);
    EXPECT_EQ(game::GameManager::Instance()->DailyDate(), "2027-03-01");
    game::GameManager::Instance()->OpenMainMenu();
    Step();
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    EXPECT_FALSE(engine::Settings::HasKey("DailyStars_2027-03-01"));
    EXPECT_FALSE(engine::Settings::HasKey("DailyStreak"));
}

// The maker the app hands the game: the band from the player's level, the same level as the level
// tool's for that day and band, proven; the stored list read from the game's own resources.
TEST(DailyMakerTest, MakesTheToolsLevelOfTheDayForThePlayersBand) {
    const std::string root = engine::Resources::ContentRoot();
    engine::Resources::SetContentRoot(QL_SOURCE_CONTENT_DIR);
    const game::LevelCheck accept = [](const LevelData& level, std::string& why) {
        const auto [valid, message] = game::LevelValidator::ValidateLevelDataWithMessage(level, {});
        why = message;
        return valid;
    };
    EXPECT_EQ(game::StoredDailyLevels(2).size(), 3u) << "daily_2_1 .. daily_2_3";
    const game::DailyPlay::Maker maker = game::DailyLevelMaker(accept);
    struct Case {
        const char* date;
        int currentLevel, band;
        bool stored;  // the generator found none in its budget: the band's stored level of the day
    };
    for (const Case& c : {Case{"2027-01-01", 3, 1, false}, Case{"2027-01-01", 35, 2, false}, Case{"2027-06-15", 35, 2, true}}) {
        SCOPED_TRACE(std::string(c.date) + " level " + std::to_string(c.currentLevel));
        const std::optional<LevelData> made = maker(c.date, c.currentLevel);
        ASSERT_TRUE(made.has_value());
        const game::CalendarDay day = *game::CalendarDay::Parse(c.date);
        const game::DailyResult tool = game::MakeDailyLevel(day, c.band, game::StoredDailyLevels(c.band), accept);
        ASSERT_TRUE(tool.level.has_value());
        EXPECT_EQ(tool.fromFallback, c.stored);
        EXPECT_EQ(game::LevelJson::ToJson(*made, true), game::LevelJson::ToJson(*tool.level, true));
        game::SolverOptions counted;  // by states, not the clock: the machine is shared
        counted.stateBudget = 2000000;
        counted.seconds = 1e9;
        EXPECT_EQ(game::LevelSolver::Solve(*game::Puzzle::FromLevel(*made), counted).status, game::SolveStatus::Solved);
    }
    EXPECT_FALSE(maker("2027-02-30", 3).has_value());
    engine::Resources::SetContentRoot(root);

    // The game's own count of days agrees with the level tool's.
    for (const char* date : {"1970-01-01", "2000-02-29", "2027-01-01", "2028-03-01"})
        EXPECT_EQ(game::DailyPlay::DayNumber(date), game::CalendarDay::Parse(date)->DayNumber()) << date;
    for (const char* bad : {"2027-02-29", "1969-12-31", "2027-1-01", "tomorrow"}) EXPECT_FALSE(game::DailyPlay::DayNumber(bad)) << bad;
}

}  // namespace game_test
