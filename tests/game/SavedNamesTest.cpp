// The saved settings are the game's file format: each test here plays through the player's input
// path and then reads settings.json from the disk, with every key and member spelled out as the
// file holds it (never taken from the code under test), so a renamed key fails here.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using engine::LogLevel;

class SavedNamesTest : public PlayFixture {
protected:
    // settings.json as the disk holds it now.
    nlohmann::json SavedFile() const {
        std::ifstream in(content.settingsPath());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
        EXPECT_TRUE(file.is_object()) << text;
        return file.is_object() ? file : nlohmann::json::object();
    }
    // The saved "GameProgress" record, read from its text.
    nlohmann::json SavedRecord() const {
        const nlohmann::json file = SavedFile();
        if (!file.contains("GameProgress") || !file["GameProgress"].is_string()) {
            ADD_FAILURE() << "no \"GameProgress\" text in " << file.dump();
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(file["GameProgress"].get<std::string>());
    }
    int SavedInt(const std::string& key) const {
        const nlohmann::json file = SavedFile();
        if (!file.contains(key) || !file[key].is_number_integer()) {
            ADD_FAILURE() << "no number under \"" << key << "\" in " << file.dump();
            return -1;
        }
        return file[key].get<int>();
    }
    size_t LinesSaying(const std::string& text) {
        return static_cast<size_t>(std::count_if(log->Entries().begin(), log->Entries().end(),
                                                 [&](const engine::LogEntry& e) { return e.text == text; }));
    }
    // Two reds on a 2 x 1 board, one red stage of two: two taps win it.
    static LevelData TwoReds() { return PlayLevel(2, 1, {Dino(0, 0), Dino(1, 0)}, {Stage(DinosaurColor::Red, 2)}); }
    void Win() {
        Start();
        TapCell(0, 0);
        TapCell(1, 0);
        ASSERT_TRUE(RunUntil([this] { return level->gameState == GameState::Won; }));
        RunUntilIdle();
    }
};

// A won level leaves the level started and the record on disk under their names: "CurrentLevel",
// and "GameProgress" with "totalCoins", "currentLevel", "highestUnlockedLevel", "retryTokens".
TEST_F(SavedNamesTest, AWinIsSavedUnderCurrentLevelAndGameProgress) {
    Open(TwoReds(), 3);
    Win();
    auto* ledger = world.FindFirstObjectOfType<game::CoinsRewardsSystem>();
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(SavedInt("CurrentLevel"), 4);  // the next level is the one to play
    const nlohmann::json record = SavedRecord();
    EXPECT_EQ(record.value("totalCoins", -1), ledger->GetTotalCoins());
    EXPECT_GT(record.value("totalCoins", -1), 0);
    EXPECT_EQ(record.value("currentLevel", -1), 3);
    EXPECT_EQ(record.value("highestUnlockedLevel", -1), 3);
    EXPECT_EQ(record.value("retryTokens", -1), 3);
    EXPECT_TRUE(record.contains("unlockedAppearances"));
}

// The same win reported a second time in the level pays the sequence bonus once: the balance, the
// saved record and the log all show one bonus.
TEST_F(SavedNamesTest, AWinCountedTwicePaysItsSequenceBonusOnce) {
    Open(TwoReds(), 1);
    Win();
    auto* ledger = world.FindFirstObjectOfType<game::CoinsRewardsSystem>();
    ASSERT_NE(ledger, nullptr);
    ASSERT_TRUE(ledger->SequenceBonusPaid());
    const int afterWin = ledger->GetTotalCoins();
    EXPECT_EQ(LinesSaying("Portal sequence completed! +50 coins"), 1u);

    ledger->OnLevelCompleted(0.0f, false);  // nothing left on the clock, not perfect: no other bonus
    EXPECT_EQ(ledger->GetTotalCoins(), afterWin);
    EXPECT_EQ(SavedRecord().value("totalCoins", -1), afterWin);
    EXPECT_EQ(LinesSaying("Portal sequence completed! +50 coins"), 1u);
}

// Each power-up counts its uses on disk under its own name, from three for a new player.
TEST_F(SavedNamesTest, PowerUpUsesAreSavedUnderTheirNames) {
    struct Case {
        const char* button;
        const char* key;
        const char* other;
    };
    const Case cases[] = {
        {"FreezeTimerButton", "FreezeTimerUses", "ShowHintsUses"},
        {"ShowHintsButton", "ShowHintsUses", "FreezeTimerUses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        engine::Settings::DeleteAll();
        Open(TwoReds(), 1);
        Start();
        Click(c.button);
        RunSeconds(0.5f);
        EXPECT_EQ(SavedInt(c.key), 2);
        EXPECT_FALSE(SavedFile().contains(c.other)) << SavedFile().dump();  // the other was not used
    }
}

// A look bought in the shop is saved as owned under "AppearanceUnlocked_<index>" (the default look,
// index 0, is owned from the start) and worn under "SelectedAppearance".
TEST_F(SavedNamesTest, ABoughtLookIsSavedAsOwnedAndWorn) {
    engine::Settings::SetString("GameProgress", "{\"totalCoins\": 1000}");
    Open(TwoReds(), 1);
    Click("ShopButton");
    Step();
    Click("AppearanceButton1");
    Step();
    const nlohmann::json file = SavedFile();
    EXPECT_EQ(file.value("AppearanceUnlocked_0", -1), 1) << file.dump();
    EXPECT_EQ(file.value("AppearanceUnlocked_1", -1), 1) << file.dump();
    EXPECT_EQ(file.value("AppearanceUnlocked_2", -1), 0) << file.dump();
    EXPECT_EQ(file.value("AppearanceUnlocked_3", -1), 0) << file.dump();
    EXPECT_EQ(file.value("SelectedAppearance", -1), 1) << file.dump();
    EXPECT_EQ(SavedRecord().value("totalCoins", -1), 0);  // Style A costs 1000
}

// The worn look is read from "SelectedAppearance" as saved: a look the game has is worn from the
// first frame, one it has not is reset and written back as 0 (the shop plays no part in either).
// One case a test: the appearance manager lives on across scenes.
class SavedLookTest : public SavedNamesTest {
protected:
    void Check(int saved, int after, const std::string& wornMesh) {
        engine::Settings::SetInt("AppearanceUnlocked_2", 1);
        engine::Settings::SetInt("SelectedAppearance", saved);
        engine::Settings::Save();
        Open(TwoReds(), 1);
        game::Dinosaur* dinosaur = OnCell(0, 0);
        ASSERT_NE(dinosaur, nullptr);
        ASSERT_NE(dinosaur->skinnedMeshRenderer, nullptr);
        EXPECT_EQ(dinosaur->skinnedMeshRenderer->mesh, wornMesh);
        EXPECT_EQ(SavedInt("SelectedAppearance"), after);
    }
};

TEST_F(SavedLookTest, ASavedLookOfTheGameIsWorn) { Check(2, 2, "Dinosaur/Style B"); }
TEST_F(SavedLookTest, ASavedLookPastTheLastIsWrittenBackAsTheDefault) { Check(7, 0, "Dinosaur/Default"); }

}  // namespace
}  // namespace game_test
