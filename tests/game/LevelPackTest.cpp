// The shipped level pack, file by file: numbered 1 ... n, written as the game writes levels, clean by
// the editor's validator, proven winnable by the solver, and won by the autoplay bot in the real
// gameplay scene (headless, through the player's input path) with time to spare.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelValidator.h"
#include "game/gameplay/LevelController.h"
#include "game/scenes/Scenes.h"
#include "game/solver/AutoplayBot.h"
#include "game/solver/LevelRating.h"
#include "game/solver/LevelSolver.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempContent.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMinimumPackSize = 100;
constexpr double kMinimumSpareSeconds = 3.0;  // the bot must finish this long before the timer

fs::path LevelsFolder() { return fs::path(QL_SOURCE_CONTENT_DIR) / "Assets/Resources/Levels"; }

// The numbers of the level_N.json files in the pack, ascending.
std::vector<int> ShippedLevels() {
    // The folder is opened with an error code, so a missing one gives an empty list instead of an
    // exception. That matters because the parameter list at the end of the file is built from this
    // before any test runs.
    std::vector<int> numbers;
    std::error_code ec;
    const std::regex name(R"(level_([0-9]+)\.json)");
    for (const fs::directory_entry& entry : fs::directory_iterator(LevelsFolder(), ec)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        // The whole name has to match, so README.md or a name with something after .json is passed
        // over.
        if (std::regex_match(file, m, name)) numbers.push_back(std::stoi(m[1]));
    }
    // Directory order is unspecified, and the numbering test compares each position with its
    // number. Sorting ints also puts 2 before 10, which sorting names would not.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Reads bytes unchanged, line endings included, because the level text is later compared exactly.
// A file that cannot be opened comes back as an empty string, not as an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LevelPackTest, HoldsAHundredLevelsAtLeastNumberedOneToNWithAReadmeLineEach) {
    const std::vector<int> numbers = ShippedLevels();
    ASSERT_GE(numbers.size(), static_cast<size_t>(kMinimumPackSize));
    // One comparison catches both gaps and repeats: for 1, 2, 2, 3 the entry at index 2 is 2 where
    // 3 is expected.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1) << "no gaps, no repeats";

    const std::string readme = ReadText(LevelsFolder() / "README.md");
    // The bars and spaces are part of the search, so level 1 is not found in the line of level 11.
    for (int n : numbers)
        EXPECT_NE(readme.find("| " + std::to_string(n) + " |"), std::string::npos) << "README line for level " << n;
}

// Plays one level of the pack in the real game with the bot, from the main menu's start.
class ShippedLevelTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Process id and level number together keep tests that run in parallel processes out of
        // each other's folder.
        dataDir_ = fs::temp_directory_path() / ("ql-pack-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        fs::create_directories(dataDir_);
        engine::Files::SetDataFolder(dataDir_.string());
        engine::Settings::Reset();
        engine::Settings::Open((dataDir_ / "settings.json").string());
        // The old root has to be read before the next line replaces it; TearDown puts it back.
        previousRoot_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(QL_SOURCE_CONTENT_DIR);
        // Seeded by level number, so a level starts from the same seed whether it runs alone or
        // with the whole pack.
        engine::Random::InitState(static_cast<uint32_t>(GetParam()));
    }
    // The world is a local of the test body, so it is already gone when the settings and folders
    // are reset here. The folder goes last, and a failed removal does not throw.
    void TearDown() override {
        engine::Settings::Reset();
        engine::Resources::SetContentRoot(previousRoot_);
        engine::Files::SetDataFolder("");
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }

    // A member rather than a local, so the counts checked at the end also cover loading,
    // validating and solving, not just the play.
    engine::ScopedLogCapture log;

private:
    fs::path dataDir_;
    std::string previousRoot_;
};

TEST_P(ShippedLevelTest, IsCleanProvenAndWonByTheBotInTime) {
    const int number = GetParam();
    const fs::path file = LevelsFolder() / ("level_" + std::to_string(number) + ".json");
    const std::string text = ReadText(file);
    const std::optional<game::LevelData> level = game::LevelJson::FromJson(text, file.string());
    ASSERT_TRUE(level) << file;
    EXPECT_EQ(level->levelNumber, number);
    // Stricter than loading: a hand edit that parses well but differs in spacing or field order
    // fails here. The writer's text has no final newline, the file has exactly one.
    EXPECT_EQ(text, game::LevelJson::ToJson(*level, true) + "\n") << "written as the game writes it";

    const auto [valid, message] = game::LevelValidator::ValidateLevelDataWithMessage(*level, {});
    EXPECT_TRUE(valid) << message;

    // Both checks on the proof are fatal, so a level without a proven win never reaches the long
    // playthrough.
    const std::optional<game::SolveResult> proof = game::LevelSolver::SolveLevel(*level);
    ASSERT_TRUE(proof);
    ASSERT_EQ(proof->status, game::SolveStatus::Solved) << game::ToString(proof->status);

    // The game, as a player opens it: the main menu, then its start.
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, number);
    // The platform keeps working on this world, so the world is declared first and destroyed last.
    engine::World world;
    game::RegisterScenes(world);
    platform::HeadlessPlatform platform(world);
    world.LoadSceneNow(game::kMainMenuScene);
    platform.Step();
    ASSERT_NE(game::GameManager::Instance(), nullptr);
    game::GameManager::Instance()->StartGame();
    // No frame runs between the start and this line, so the bot is in place before the next step.
    game::AutoplayBot* bot = game::AutoplayBot::Attach(world);
    // Limit plus 30 seconds, in frames: a 60 s level at a step of 1/60 s gets about 5400. The
    // margin lets a slow bot finish and fail on the spare time below, with its figures, instead of
    // here.
    const int frameCap = static_cast<int>((level->timeLimit + 30.0f) / platform.step());
    ASSERT_TRUE(platform.RunUntil([bot] { return bot->finished(); }, frameCap)) << "the bot never finished";

    const game::LevelController* controller = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(bot->status(), "solved");
    EXPECT_EQ(controller->CurrentState(), game::GameState::Won) << "after " << bot->tapsMade() << " taps";
    // Every planned tap was made and none was repeated.
    EXPECT_EQ(bot->tapsMade(), static_cast<int>(bot->plan().size()));
    EXPECT_EQ(bot->mismatches(), 0) << "the game went as the model said";
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 0u);
    // With a 60 s limit the bot may take 57 s at most.
    EXPECT_LE(bot->playSeconds() + kMinimumSpareSeconds, static_cast<double>(level->timeLimit))
        << "played in " << bot->playSeconds() << " s of " << level->timeLimit;
    // This holds for the last level too: winning level 100 of 100 saves 101.
    EXPECT_EQ(game::GameManager::Instance()->CurrentLevel(), number + 1) << "the win saved the next level";
    // The level tool's clock (its time slack and the random player's timer) is the bot's time.
    const std::optional<game::Puzzle> puzzle = game::Puzzle::FromLevel(*level);
    ASSERT_TRUE(puzzle);
    const double clock = game::PlayClock::OrderSeconds(*puzzle, bot->plan());
    // The tolerance is one second plus 5% of the play: for 40 s the two clocks may differ by 3 s.
    EXPECT_NEAR(clock, bot->playSeconds(), 1.0 + 0.05 * bot->playSeconds()) << "rate's clock against the game";
    RecordProperty("botSeconds", std::to_string(bot->playSeconds()));
    RecordProperty("timeLimit", std::to_string(level->timeLimit));
    std::printf("level %d: %zu taps, %llu states, bot %.1f s of %.0f s\n", number, bot->plan().size(),
                static_cast<unsigned long long>(proof->statesSearched), bot->playSeconds(), static_cast<double>(level->timeLimit));
}


// ---- the bot on its own --------------------------------------------------------------------------

game::LevelData TwoStageLevel(float timeLimit) {
    // A blue in front of a red; red first, then blue: the blue must wait on the bench.
    game::LevelData level;
    level.gridSize = {2, 2};
    level.dinosaurs = {{0, 0, game::DinosaurColor::Blue, false}, {0, 1, game::DinosaurColor::Red, false},
                       {1, 0, game::DinosaurColor::Red, true}};
    // The stages hold 2 + 1, exactly the three dinosaurs. Blue goes to the bench, both reds fill
    // the first stage, then blue boards the second: three taps.
    level.busSequence = {{game::DinosaurColor::Red, 0, 2}, {game::DinosaurColor::Blue, 1, 1}};
    level.invalidCells = {{1, 1}};
    level.timeLimit = timeLimit;
    level.benchSlots = 1;
    return level;
}

// SetUp stops at the main menu, so each test can write its level files and choose whether the bot
// joins before or after the start.
class AutoplayBotTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Random::InitState(5);
        game::RegisterScenes(world);
        world.LoadSceneNow(game::kMainMenuScene);
        platform.Step();
    }
    void StartGame() {
        game::GameManager::Instance()->StartGame();
        platform.Step();  // the gameplay scene loads at the end of this frame
    }
    // Counts over the whole log, not per level: two levels of three taps give 3, then 6.
    int TapLines() {
        int n = 0;
        for (const engine::LogEntry& e : log->Entries())
            if (e.level == engine::LogLevel::Info && e.text.rfind("AutoplayBot: tap (", 0) == 0) ++n;
        return n;
    }

    // Members are destroyed in reverse order: the platform before the world it refers to, and both
    // before the content folder and the log.
    engine::ScopedLogCapture log;
    testing_support::TempContent content;
    engine::World world;
    platform::HeadlessPlatform platform{world};
};

TEST_F(AutoplayBotTest, PlaysTheOpenLevelAndEveryGameplaySceneAfterIt) {
    content.WriteLevel(1, game::LevelJson::ToJson(TwoStageLevel(60.0f), true));
    game::LevelData second = TwoStageLevel(60.0f);
    second.dinosaurs.push_back({1, 0, game::DinosaurColor::Red, false});
    // After the push the list is blue, red, hidden red, visible red; index 2 is the hidden one.
    // The count stays at three.
    second.dinosaurs.erase(second.dinosaurs.begin() + 2);  // the hidden one replaced by a visible one
    content.WriteLevel(2, game::LevelJson::ToJson(second, true));

    StartGame();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    game::AutoplayBot* bot = game::AutoplayBot::Attach(world);  // the scene is already open
    EXPECT_EQ(game::AutoplayBot::Attach(world), bot) << "one bot per world";
    ASSERT_TRUE(platform.RunUntil([bot] { return bot->finished(); }, 60 * 60));
    EXPECT_EQ(bot->status(), "solved");
    EXPECT_EQ(bot->plan().size(), 3u);
    EXPECT_EQ(world.FindFirstObjectOfType<game::LevelController>()->CurrentState(), game::GameState::Won);
    EXPECT_EQ(TapLines(), 3);
    EXPECT_GT(bot->playSeconds(), 0.0);

    ASSERT_EQ(game::GameManager::Instance()->CurrentLevel(), 2);
    StartGame();  // the next level: a new gameplay scene, the same bot
    // The bot must have dropped its finished state by now, or the wait below would end at once
    // without the second level being played.
    EXPECT_FALSE(bot->finished());
    ASSERT_TRUE(platform.RunUntil([bot] { return bot->finished(); }, 60 * 60));
    // Looked up again because the new scene has its own controller.
    const game::LevelController* next = world.FindFirstObjectOfType<game::LevelController>();
    EXPECT_EQ(next->currentLevel, 2);
    EXPECT_EQ(next->CurrentState(), game::GameState::Won);
    EXPECT_EQ(TapLines(), 6);
    EXPECT_EQ(bot->mismatches(), 0);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 0u);
}

TEST_F(AutoplayBotTest, LeavesALevelWithoutAWinUntouched) {
    game::LevelData level = TwoStageLevel(60.0f);
    // The open red can still board, but that only makes 1 of 2, and the stage never changes to
    // blue.
    level.benchSlots = 0;  // the blue can go nowhere, so the red behind it never gets out
    content.WriteLevel(1, game::LevelJson::ToJson(level, true));
    // Attached in the menu this time, before there is a level to play.
    game::AutoplayBot* bot = game::AutoplayBot::Attach(world);
    StartGame();
    // Finished also covers giving up, so the status below tells the two apart.
    ASSERT_TRUE(platform.RunUntil([bot] { return bot->finished(); }, 60 * 60));  // the solver answers from its thread
    EXPECT_EQ(bot->status(), "unsolvable");
    EXPECT_EQ(bot->tapsMade(), 0);
    EXPECT_EQ(world.FindFirstObjectOfType<game::LevelController>()->CurrentState(), game::GameState::Paused)
        << "the overlay was not even tapped";
    EXPECT_NE(world.FindObject("TapToStart"), nullptr);
}

// One test per file, named by its number, such as level_7, so a single level can be picked with a
// filter. A new level file joins without a change here.
INSTANTIATE_TEST_SUITE_P(Pack, ShippedLevelTest, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<int>& info) { return "level_" + std::to_string(info.param); });

}  // namespace
