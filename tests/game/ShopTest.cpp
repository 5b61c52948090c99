// The two shops, played through the main menu as a player plays them: the coin bar's "Dino Shop"
// popup (buy a look and wear it in one press, wear an owned one) and the shop panel behind its own
// button (looks from the coins system's list, retry tokens). Prices, balances and what survives a
// restart on the same data.
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/ShopAppearanceItem.h"
#include "game/ui/ShopPopup.h"
#include "game/ui/ShopUI.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using engine::LogLevel;
using game::AppearanceManager;
using game::CoinsRewardsSystem;
using game::ShopPopup;

class ShopTest : public PlayFixture {
protected:
    // The main menu of a player who has `coins` saved.
    void OpenMenu(int coins) {
        engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, "{\"totalCoins\": " + std::to_string(coins) + "}");
        Reopen();
    }
    // The game closed and started again: nothing kept but what reached the settings file.
    void Restart() {
        world.Destroy(&AppearanceManager::Instance()->gameObject());
        Step();
        engine::Settings::Reset();
        engine::Settings::Open(content.settingsPath());
        Reopen();
    }
    // A new player: no saved data, and no look kept by a manager from before.
    void ForgetEverything() {
        if (AppearanceManager* manager = AppearanceManager::Instance()) {
            world.Destroy(&manager->gameObject());
            Step();
        }
        engine::Settings::DeleteAll();
    }
    // The menu again, on the data as it is: the player comes back.
    void Reopen() {
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    void OpenPopup() {
        Click("ShopButton");
        Step();
    }
    engine::Text* TextOf(const std::string& object, const std::string& child) {
        engine::GameObject* o = world.FindObject(object);
        if (!o) return nullptr;
        engine::GameObject* c = child.empty() ? o : o->FindChild(child);
        return c ? c->GetComponent<engine::Text>() : nullptr;
    }
    std::string Shown(const std::string& object, const std::string& child = "") {
        engine::Text* t = TextOf(object, child);
        return t ? t->text() : "(none)";
    }
    std::string Status(int look) { return Shown("AppearanceButton" + std::to_string(look), "Status"); }
    int Balance() { return world.FindFirstObjectOfType<CoinsRewardsSystem>()->GetTotalCoins(); }
    int SavedBalance() {
        game::GameProgress progress;
        std::string error;
        game::GameProgressJson::FromJson(engine::Settings::GetString(CoinsRewardsSystem::PROGRESS_KEY, ""), progress, error);
        return progress.totalCoins;
    }
};

TEST_F(ShopTest, AFreshPlayerSeesTheDefaultLookWornAndTheOthersLocked) {
    OpenMenu(0);
    OpenPopup();
    struct Row {
        const char* price;
        const char* status;
        glm::vec4 color;
    };
    const Row rows[] = {{"FREE", "EQUIPPED", {0, 1, 0, 1}},
                        {"1000", "LOCKED", {1, 0, 0, 1}},
                        {"2000", "LOCKED", {1, 0, 0, 1}},
                        {"3000", "LOCKED", {1, 0, 0, 1}}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown("AppearanceButton" + std::to_string(i), "Price"), rows[i].price);
        EXPECT_EQ(Status(i), rows[i].status);
        EXPECT_EQ(TextOf("AppearanceButton" + std::to_string(i), "Status")->color, rows[i].color);
    }
    EXPECT_EQ(world.FindFirstObjectOfType<ShopPopup>()->titleText->text(), "Dino Shop");
    EXPECT_EQ(world.FindFirstObjectOfType<ShopPopup>()->currentCoinsText->text(), "Coins: 0");
}

// Exactly enough buys, wears and saves the look; one coin short changes nothing.
TEST_F(ShopTest, ALockedLookIsBoughtAndWornWithExactlyEnoughCoins) {
    struct Case {
        int coins;
        bool bought;
    };
    for (const Case c : {Case{1000, true}, Case{999, false}}) {
        SCOPED_TRACE(c.coins);
        ForgetEverything();
        OpenMenu(c.coins);
        OpenPopup();
        log->Clear();
        Click("AppearanceButton1");
        if (c.bought) {
            EXPECT_EQ(Balance(), 0);
            EXPECT_EQ(SavedBalance(), 0);
            EXPECT_EQ(engine::Settings::GetInt(ShopPopup::UnlockKey(1), 0), 1);
            EXPECT_EQ(Status(0), "OWNED");
            EXPECT_EQ(TextOf("AppearanceButton0", "Status")->color, glm::vec4(0, 0, 1, 1));
            EXPECT_EQ(Status(1), "EQUIPPED");
            EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), 1);
            EXPECT_EQ(engine::Settings::GetInt(AppearanceManager::SELECTED_KEY, 0), 1);
            EXPECT_TRUE(log->Contains(LogLevel::Info, "Purchased and equipped appearance: Style A for 1000 coins"));
            EXPECT_EQ(world.FindFirstObjectOfType<ShopPopup>()->currentCoinsText->text(), "Coins: 0");
        } else {
            EXPECT_EQ(Balance(), 999);
            EXPECT_EQ(engine::Settings::GetInt(ShopPopup::UnlockKey(1), 0), 0);
            EXPECT_EQ(Status(1), "LOCKED");
            EXPECT_EQ(Status(0), "EQUIPPED");
            EXPECT_TRUE(log->Contains(LogLevel::Info, "Not enough coins! Need 1000, have 999"));
            EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), 0);
        }
    }
}

// A price the ledger refuses to take (here a negative one) unlocks nothing, whatever the balance.
TEST_F(ShopTest, ALookIsOwnedOnlyWhenTheCoinsWereTaken) {
    OpenMenu(500);
    OpenPopup();
    world.FindFirstObjectOfType<ShopPopup>()->appearancePrices[2] = -5;
    Click("AppearanceButton2");
    EXPECT_EQ(Status(2), "LOCKED");
    EXPECT_EQ(engine::Settings::GetInt(ShopPopup::UnlockKey(2), 0), 0);
    EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), 0);
    EXPECT_EQ(Balance(), 500);
}

// The default look is never sold; a look owned and worn is worn again on a press.
TEST_F(ShopTest, TheDefaultLookIsNeverSoldAndAnOwnedLookIsWornAgain) {
    engine::Settings::SetInt(ShopPopup::UnlockKey(0), 0);
    engine::Settings::SetInt(ShopPopup::UnlockKey(3), 1);
    OpenMenu(5000);
    OpenPopup();
    EXPECT_EQ(Status(0), "EQUIPPED");   // the default is owned whatever its flag says
    Click("AppearanceButton0");
    EXPECT_EQ(Balance(), 5000);
    EXPECT_EQ(Status(0), "EQUIPPED");
    Click("AppearanceButton3");
    Click("AppearanceButton3");
    EXPECT_EQ(Status(3), "EQUIPPED");
    EXPECT_EQ(Balance(), 5000);
    EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), 3);
}

// Bought in one run, still owned and worn in the next, on the same data.
TEST_F(ShopTest, WhatThePopupSoldIsOwnedAfterARestart) {
    OpenMenu(2500);
    OpenPopup();
    Click("AppearanceButton2");
    ASSERT_EQ(Status(2), "EQUIPPED");
    Restart();
    OpenPopup();
    EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), 2);
    EXPECT_EQ(Status(2), "EQUIPPED");
    EXPECT_EQ(Status(0), "OWNED");
    EXPECT_EQ(Status(1), "LOCKED");
    EXPECT_EQ(Balance(), 500);
}

// ---- the shop panel

TEST_F(ShopTest, ThePanelSellsALookWithExactlyEnoughCoinsAndNotOneShort) {
    for (const int coins : {1000, 999}) {
        SCOPED_TRACE(coins);
        ForgetEverything();
        OpenMenu(coins);
        Click("OpenShopPanelButton");
        auto* buy = world.FindObject("BuyAppearanceButton0")->GetComponent<engine::Button>();
        EXPECT_EQ(buy->interactable, coins >= 1000);
        EXPECT_EQ(buy->colors.normalColor, coins >= 1000 ? glm::vec4(0, 1, 0, 1) : glm::vec4(0.5f, 0.5f, 0.5f, 1));
        log->Clear();
        Click("BuyAppearanceButton0");
        EXPECT_EQ(Balance(), coins >= 1000 ? 0 : 999);
        // Owned: the buy button goes and the owned mark shows.
        EXPECT_EQ(world.FindObject("BuyAppearanceButton0") == nullptr, coins >= 1000);
        EXPECT_EQ(log->Contains(LogLevel::Info, "Purchased appearance: Style A"), coins >= 1000);
        EXPECT_EQ(Shown("PanelCoinsText"), coins >= 1000 ? "Coins: 0" : "Coins: 999");
        // Buying in the panel equips nothing.
        EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), 0);
    }
}

// The saved list of bought looks marks the panel's entries owned when the player comes back: no
// second payment, no second copy in the record.
TEST_F(ShopTest, ThePanelKnowsWhatWasBoughtInAnEarlierRun) {
    OpenMenu(3000);
    Click("OpenShopPanelButton");
    Click("BuyAppearanceButton1");  // Style B, 2000
    ASSERT_EQ(Balance(), 1000);
    Restart();
    Click("OpenShopPanelButton");
    EXPECT_EQ(world.FindObject("BuyAppearanceButton1"), nullptr);
    EXPECT_NE(world.FindObject("BuyAppearanceButton0"), nullptr);
    auto* shop = world.FindFirstObjectOfType<game::ShopUI>();
    ASSERT_EQ(shop->appearanceItems.size(), 3u);
    EXPECT_TRUE(shop->appearanceItems[1]->unlockedIndicator->activeSelf());
    auto* ledger = world.FindFirstObjectOfType<CoinsRewardsSystem>();
    EXPECT_FALSE(ledger->CanPurchaseAppearance(ledger->GetAvailableAppearances()[1]));
    EXPECT_EQ(ledger->GetUnlockedAppearances().size(), 1u);
}

// The two shops sell the same looks: one bought in either is owned in the other, in the same visit
// and after a restart, so a player never pays twice for it.
TEST_F(ShopTest, ALookBoughtInOneShopIsOwnedInTheOther) {
    // In the panel first (Style B, 2000), then the popup wears it for nothing.
    OpenMenu(3000);
    Click("OpenShopPanelButton");
    Click("BuyAppearanceButton1");
    ASSERT_EQ(Balance(), 1000);
    Click("CloseShopPanelButton");
    OpenPopup();
    EXPECT_EQ(Status(2), "OWNED");
    Click("AppearanceButton2");
    EXPECT_EQ(Status(2), "EQUIPPED");
    EXPECT_EQ(Balance(), 1000);
    // In the popup first (Style A, 1000), then the panel has nothing to sell for it.
    Click("AppearanceButton1");
    ASSERT_EQ(Balance(), 0);
    Click("CloseShopPopupButton");
    Click("OpenShopPanelButton");
    EXPECT_EQ(world.FindObject("BuyAppearanceButton0"), nullptr);
    Restart();
    Click("OpenShopPanelButton");
    EXPECT_EQ(world.FindObject("BuyAppearanceButton0"), nullptr);
    EXPECT_EQ(world.FindObject("BuyAppearanceButton1"), nullptr);
    EXPECT_NE(world.FindObject("BuyAppearanceButton2"), nullptr);
    Click("CloseShopPanelButton");
    OpenPopup();
    EXPECT_EQ(Status(1), "EQUIPPED");  // bought last, in the popup, and worn
    EXPECT_EQ(Status(2), "OWNED");
    EXPECT_EQ(Status(3), "LOCKED");
}

// 100 coins buy one token: the button is green until then and grey after.
TEST_F(ShopTest, ThePanelSellsRetryTokens) {
    OpenMenu(100);
    Click("OpenShopPanelButton");
    auto* button = world.FindObject("BuyRetryTokenButton")->GetComponent<engine::Button>();
    EXPECT_TRUE(button->interactable);
    EXPECT_EQ(button->colors.normalColor, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(Shown("RetryTokenPrice"), "100 Coins");
    EXPECT_EQ(Shown("RetryTokensText"), "Retry Tokens: 3");
    Click("BuyRetryTokenButton");
    EXPECT_EQ(Shown("RetryTokensText"), "Retry Tokens: 4");
    EXPECT_EQ(Shown("PanelCoinsText"), "Coins: 0");
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(button->colors.normalColor, glm::vec4(0.5f, 0.5f, 0.5f, 1));
    log->Clear();
    Click("BuyRetryTokenButton");
    EXPECT_EQ(Shown("RetryTokensText"), "Retry Tokens: 4");
    Click("CloseShopPanelButton");
    EXPECT_EQ(world.FindObject("ShopPanel"), nullptr);
}

// The worn look is saved by each of its two writers on its own, read back from the file: the Dino
// Shop popup with no appearance manager in the scene, and the manager with no popup.
TEST_F(ShopTest, EachWriterOfTheWornLookSavesItAlone) {
    const auto savedLook = [this] {
        std::ifstream in(content.settingsPath());
        const nlohmann::json saved = nlohmann::json::parse(in);
        return saved.contains("SelectedAppearance") ? saved.at("SelectedAppearance").get<int>() : -1;
    };
    engine::Settings::SetInt("AppearanceUnlocked_2", 1);
    OpenMenu(0);
    world.Destroy(&AppearanceManager::Instance()->gameObject());
    Step();
    ASSERT_EQ(AppearanceManager::Instance(), nullptr);
    OpenPopup();
    Click("AppearanceButton2");   // owned: worn, by the popup alone
    EXPECT_EQ(savedLook(), 2);

    ForgetEverything();
    engine::Settings::SetInt("AppearanceUnlocked_1", 1);
    ASSERT_TRUE(engine::Settings::Save());
    Reopen();
    ASSERT_NE(AppearanceManager::Instance(), nullptr);
    AppearanceManager::Instance()->ChangeAppearance(1, false);   // the manager alone
    EXPECT_EQ(savedLook(), 1);
}

}  // namespace
}  // namespace game_test
