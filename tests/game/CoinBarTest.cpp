// The coin bar and the coin packs, through the player's presses: the counter follows the balance,
// at most one of the bar's popups is open, a pack adds its coins once and saves them, a pack that
// reaches no ledger keeps the popup open, totals stop at the 32-bit limit, and in play the bar sits
// clear of the board at every window shape.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/BuyCoinsPopup.h"
#include "game/ui/CoinBarUI.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using engine::LogLevel;
using game::BuyCoinsPopup;
using game::CoinBarUI;
using game::CoinsRewardsSystem;

class CoinBarTest : public PlayFixture {
protected:
    void SaveCoins(int coins) {
        engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, "{\"totalCoins\": " + std::to_string(coins) + "}");
    }
    void OpenMenu(int coins) {
        SaveCoins(coins);
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    int SavedBalance() {
        game::GameProgress progress;
        std::string error;
        game::GameProgressJson::FromJson(engine::Settings::GetString(CoinsRewardsSystem::PROGRESS_KEY, ""), progress, error);
        return progress.totalCoins;
    }
    std::string Counter() { return world.FindFirstObjectOfType<CoinBarUI>()->coinText->text(); }
    bool Shown(const std::string& name) { return world.FindObject(name) != nullptr; }
};

TEST_F(CoinBarTest, TheCounterShowsTheBalanceAndAPackAddsToItAndSaves) {
    OpenMenu(1234);
    EXPECT_EQ(Counter(), "1234");
    Click("AddCoinsButton");
    // The four prices, after the popup's loading text.
    const auto* popup = world.FindFirstObjectOfType<BuyCoinsPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->titleText->text(), "Buy Coins");
    EXPECT_EQ(popup->smallPackText->text(), "$0.99");
    EXPECT_EQ(popup->mediumPackText->text(), "$4.99");
    EXPECT_EQ(popup->largePackText->text(), "$9.99");
    EXPECT_EQ(popup->megaPackText->text(), "$19.99");
    Click("SmallPackButton");
    EXPECT_EQ(Counter(), "1734");
    EXPECT_EQ(SavedBalance(), 1734);
    EXPECT_FALSE(Shown("SmallPackButton")) << "a granted pack closes the popup";
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Attempting to purchase 500 coins with product ID: quarryleap.coins_500"));
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Purchase successful! Added 500 coins."));
}

TEST_F(CoinBarTest, EachPackGrantsItsCoinsOnceHoweverOftenThePopupOpened) {
    struct Case {
        const char* button;
        int coins;
    };
    const Case cases[] = {{"SmallPackButton", 500}, {"MediumPackButton", 1100}, {"LargePackButton", 2300},
                          {"MegaPackButton", 5500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        OpenMenu(10);
        for (int i = 0; i < 3; ++i) {
            Click("AddCoinsButton");
            if (i < 2) Click("CloseCoinsPopupButton");
        }
        Click(c.button);
        EXPECT_EQ(SavedBalance(), 10 + c.coins);
        EXPECT_EQ(Counter(), std::to_string(10 + c.coins));
    }
}

// The popups are modal: a press on the bar behind an open one does nothing; opening one (from the
// bar's own operations) closes the other first, so at most one is ever shown.
TEST_F(CoinBarTest, AtMostOnePopupIsOpen) {
    OpenMenu(0);
    Click("ShopButton");
    EXPECT_TRUE(Shown("AppearanceButton0"));
    Click("AddCoinsButton");
    EXPECT_TRUE(Shown("AppearanceButton0"));
    EXPECT_FALSE(Shown("SmallPackButton"));
    auto* bar = world.FindFirstObjectOfType<CoinBarUI>();
    bar->ShowBuyCoinsPopup();
    EXPECT_FALSE(Shown("AppearanceButton0"));
    EXPECT_TRUE(Shown("SmallPackButton"));
    bar->ShowShopPopup();
    EXPECT_FALSE(Shown("SmallPackButton"));
    EXPECT_TRUE(Shown("AppearanceButton0"));
    Click("CloseShopPopupButton");
    EXPECT_FALSE(Shown("AppearanceButton0"));
    Click("AddCoinsButton");
    EXPECT_TRUE(Shown("SmallPackButton"));
}

// Without a ledger the pack is no success: the error is logged and the popup stays for another try.
TEST_F(CoinBarTest, APackWithNoCoinsSystemKeepsThePopupOpen) {
    OpenMenu(40);
    Click("AddCoinsButton");
    world.Destroy(&world.FindFirstObjectOfType<CoinsRewardsSystem>()->gameObject());
    Step();
    log->Clear();
    Click("LargePackButton");
    EXPECT_TRUE(Shown("LargePackButton"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "BuyCoinsPopup: No coins system - 2300 coins could not be added"));
    EXPECT_FALSE(log->ContainsSubstring("Purchase successful"));
    EXPECT_EQ(SavedBalance(), 40);
}

// Near the 32-bit limit a pack that would not fit whole is refused with a message and adds nothing;
// one that fits exactly is granted.
TEST_F(CoinBarTest, APackTheBalanceCannotHoldIsRefusedWhole) {
    OpenMenu(INT_MAX - 1000);
    Click("AddCoinsButton");
    log->Clear();
    Click("MegaPackButton");
    EXPECT_EQ(Counter(), "2147482647");
    EXPECT_EQ(SavedBalance(), INT_MAX - 1000);
    EXPECT_TRUE(Shown("MegaPackButton")) << "the popup stays open";
    EXPECT_TRUE(Shown("CoinPackMessage"));
    EXPECT_EQ(world.FindObject("CoinPackMessage")->GetComponent<engine::Text>()->text(),
              "Your balance cannot hold 5500 more coins");
    EXPECT_FALSE(log->ContainsSubstring("Purchase successful"));
    Click("SmallPackButton");
    EXPECT_EQ(Counter(), "2147483147");
    EXPECT_EQ(SavedBalance(), INT_MAX - 500);
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Purchase successful! Added 500 coins."));
}

TEST_F(CoinBarTest, PricesOfUnknownProductsAreZero) {
    EXPECT_EQ(BuyCoinsPopup::GetFallbackPrice("quarryleap.coins_1100"), "$4.99");
    EXPECT_EQ(BuyCoinsPopup::GetFallbackPrice("quarryleap.coins_1100 "), "$0.00");
    EXPECT_EQ(BuyCoinsPopup::GetFallbackPrice(""), "$0.00");
}

TEST_F(CoinBarTest, TheReferenceCheckNamesEveryMissingOne) {
    engine::World bare;
    auto* bar = bare.CreateObject("Bar")->AddComponent<CoinBarUI>();
    log->Clear();
    bar->CheckReferences();
    ASSERT_EQ(log->Entries().size(), 7u);
    EXPECT_EQ(log->Entries()[0].text, "CoinBarUI Reference Check:");
    for (size_t i = 1; i < 7; ++i) EXPECT_TRUE(log->Entries()[i].text.ends_with("\u2717 NULL")) << log->Entries()[i].text;
    EXPECT_EQ(log->Entries()[6].text, "- coinsSystem: \u2717 NULL");
}

// In play the bar stands on the HUD: every cell, dinosaur and bench seat is framed clear of it, at a
// phone's shape and a wide window's.
TEST_F(CoinBarTest, InPlayTheBarNeverCoversTheBoard) {
    struct Screen {
        int width, height;
    };
    for (const Screen s : {Screen{540, 960}, Screen{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        world.SetScreenSize(s.width, s.height);
        Open(PlayLevel(6, 7, {Dino(0, 0), Dino(5, 6), Dino(0, 6, DinosaurColor::Blue), Dino(5, 0)},
                       {Stage(DinosaurColor::Red, 3)}, 60.0f, 5));
        Start();
        Step();
        engine::Rect strip = engine::RectTransform::ScreenRectOf(*world.FindObject("CoinStrip"));
        for (const char* name : {"AddCoinsButton", "ShopButton"}) {
            const engine::Rect r = engine::RectTransform::ScreenRectOf(*world.FindObject(name));
            EXPECT_TRUE(strip.Contains(r.min()) && strip.Contains(r.max())) << name << " sits on the strip";
        }
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 7; ++y) {
                const glm::vec2 p = ScreenPoint(grid->GetWorldPosition({x, y}));
                EXPECT_FALSE(strip.Contains(p)) << "cell " << x << "," << y;
            }
        for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>()) {
            const glm::vec3 top = d->transform().TransformPoint({0.0f, 0.9f, 0.0f});
            EXPECT_FALSE(strip.Contains(ScreenPoint(top))) << "a dinosaur's head";
        }
        for (const auto& slot : bench->slots) EXPECT_FALSE(strip.Contains(ScreenPoint(slot->transform().position())));
        // A press on the bar opens the shop and sends no dinosaur off.
        const size_t before = taps.Lines().size();
        Click("ShopButton");
        EXPECT_TRUE(Shown("AppearanceButton0"));
        EXPECT_EQ(taps.Lines().size(), before);
    }
}

}  // namespace
}  // namespace game_test
