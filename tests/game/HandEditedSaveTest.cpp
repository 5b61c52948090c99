// A settings file edited by hand, as the game next starts on it: each odd value costs only itself,
// values play cannot use are brought into range, and the player is told once what could not be read.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Settings.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/ShopPopup.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using game::AppearanceManager;
using game::CoinsRewardsSystem;

class HandEditedSaveTest : public PlayFixture {
protected:
    // The game started on a data folder whose settings.json holds `text`, showing the main menu.
    void StartOn(const std::string& text) {
        content.WriteLevel(1, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0, DinosaurColor::Red)}, {Stage(DinosaurColor::Red, 1)}), true));
        content.WriteLevel(2, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0, DinosaurColor::Red)}, {Stage(DinosaurColor::Red, 1)}), true));
        std::filesystem::create_directories(std::filesystem::path(content.settingsPath()).parent_path());
        std::ofstream(content.settingsPath()) << text;
        engine::Settings::Reset();
        engine::Settings::Open(content.settingsPath());
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    CoinsRewardsSystem* Ledger() { return world.FindFirstObjectOfType<CoinsRewardsSystem>(); }
    std::string Notice() { return game::SaveNotice::Instance() ? game::SaveNotice::Instance()->Message() : "(none)"; }
    nlohmann::json SavedFile() {
        std::ifstream in(content.settingsPath());
        return nlohmann::json::parse(in);
    }
};

TEST_F(HandEditedSaveTest, OneOddValueCostsOnlyItselfAndIsNamedOnce) {
    StartOn(R"({"CurrentLevel": 0.5, "MyModNote": 1e30, "FreezeTimerUses": 2,
                "GameProgress": "{\"totalCoins\": 640, \"retryTokens\": \"many\"}"})");
    ASSERT_NE(Ledger(), nullptr);
    EXPECT_EQ(Ledger()->GetTotalCoins(), 640);   // the coins beside the bad member are kept
    EXPECT_EQ(Ledger()->GetRetryTokens(), 3);
    EXPECT_EQ(game::GameManager::Instance()->CurrentLevel(), 1);
    EXPECT_EQ(Notice(), "Some saved progress could not be read: CurrentLevel, GameProgress");

    // The next save keeps what it did not understand, and the bad texts beside their keys.
    ASSERT_TRUE(engine::Settings::Save());
    const nlohmann::json saved = SavedFile();
    EXPECT_EQ(saved.at("MyModNote"), 1e30);
    EXPECT_EQ(saved.at("FreezeTimerUses"), 2);
    EXPECT_EQ(saved.at("CurrentLevel.unreadable"), "0.5");
    EXPECT_EQ(saved.at("GameProgress.unreadable"), "{\"totalCoins\": 640, \"retryTokens\": \"many\"}");
    EXPECT_EQ(Notice(), "Some saved progress could not be read: CurrentLevel, GameProgress");  // a save does not hide it

    // The same player comes back: nothing more to say.
    game::SaveNotice::Instance()->Hide();
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    EXPECT_EQ(Notice(), "");
}

TEST_F(HandEditedSaveTest, AProgressRecordThatIsNotTextIsKeptAsideLikeABrokenOne) {
    StartOn(R"({"GameProgress": 500, "CurrentLevel": 2})");
    EXPECT_EQ(Ledger()->GetTotalCoins(), 0);
    EXPECT_EQ(engine::Settings::GetString("GameProgress.unreadable"), "500");
    EXPECT_EQ(Notice(), "Some saved progress could not be read: GameProgress");
    EXPECT_EQ(game::GameManager::Instance()->CurrentLevel(), 2);
}

TEST_F(HandEditedSaveTest, ValuesPlayCannotUseAreBroughtIntoRange) {
    struct Case {
        const char* what;
        std::string file;
        int level, coins, tokens, freeze, hints, look;
    };
    const std::string far = R"("GameProgress": "{\"highestUnlockedLevel\": 2, \"totalCoins\": -50, \"retryTokens\": -1}")";
    const Case cases[] = {
        {"a level below the first goes to the furthest won", "{\"CurrentLevel\": -3, " + far + "}", 2, 0, 0, 3, 3, 0},
        {"no level won: the first", R"({"CurrentLevel": 0})", 1, 0, 3, 3, 3, 0},
        {"negative uses", R"({"FreezeTimerUses": -4, "ShowHintsUses": -1})", 1, 0, 3, 0, 0, 0},
        {"a look never bought is not worn", R"({"SelectedAppearance": 3})", 1, 0, 3, 3, 3, 0},
        {"a look bought in the shop panel is", R"({"SelectedAppearance": 2, "GameProgress": "{\"unlockedAppearances\": [{\"id\": 2}]}"})", 1, 0, 3, 3, 3, 2},
        {"the default is worn though its flag says no", R"({"AppearanceUnlocked_0": 0})", 1, 0, 3, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (AppearanceManager* manager = AppearanceManager::Instance()) {
            world.Destroy(&manager->gameObject());
            Step();
        }
        StartOn(c.file);
        EXPECT_EQ(game::GameManager::Instance()->CurrentLevel(), c.level);
        EXPECT_EQ(Ledger()->GetTotalCoins(), c.coins);
        EXPECT_EQ(Ledger()->GetRetryTokens(), c.tokens);
        EXPECT_EQ(std::max(0, engine::Settings::GetInt("FreezeTimerUses", 3)) , c.freeze);
        EXPECT_EQ(std::max(0, engine::Settings::GetInt("ShowHintsUses", 3)), c.hints);
        EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), c.look);
        EXPECT_TRUE(AppearanceManager::IsOwned(0));
    }
}

// A list of bought looks grown by hand loads as one entry per look, and what is saved reads back.
TEST_F(HandEditedSaveTest, AHugeListOfLooksLoadsAsOneEntryPerLook) {
    nlohmann::json looks = nlohmann::json::array();
    for (int i = 0; i < 200000; ++i) looks.push_back({{"id", i % 7}, {"name", "x"}, {"cost", 1}});
    const nlohmann::json record = {{"totalCoins", 90}, {"unlockedAppearances", looks}};
    const nlohmann::json file = {{"GameProgress", record.dump()}};
    StartOn(file.dump());
    ASSERT_EQ(Ledger()->GetUnlockedAppearances().size(), 4u);   // looks 0 .. 3, each once
    EXPECT_EQ(Ledger()->GetTotalCoins(), 90);
    ASSERT_TRUE(Ledger()->SpendCoins(10));
    EXPECT_LT(std::filesystem::file_size(content.settingsPath()), 4096u);
    engine::Settings::Reset();
    engine::Settings::Open(content.settingsPath());
    EXPECT_TRUE(engine::Settings::TakeUnreadable().empty());
    EXPECT_EQ(game::GameProgressJson::Saved(AppearanceManager::LOOK_COUNT).totalCoins, 80);
}

}  // namespace
}  // namespace game_test
