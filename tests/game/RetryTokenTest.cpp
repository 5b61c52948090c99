// A retry token at "So Close!": a player who lost a level that paid coins may spend one to play it
// again keeping those coins in the level's count; the win then lists them as kept. No token, no
// coins earned, or a level that pays nothing: no offer. The shop says what a token does.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

class RetryToken : public PlayFixture {
protected:
    std::string TextOf(const std::string& name) const {
        engine::GameObject* o = world.FindObject(name);
        auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
        if (!text && o) text = o->GetComponentInChildren<engine::Text>();
        return text ? text->text() : "(none)";
    }
    game::CoinsRewardsSystem& Coins() const { return *world.FindFirstObjectOfType<game::CoinsRewardsSystem>(); }
    // One dinosaur home, then the clock runs out and the offer is declined.
    void LoseWithOneHome() {
        Start();
        TapCell(0, 0);
        ASSERT_TRUE(RunUntil([&] { return world.FindObject("PurchasePopup") != nullptr; }, 30.0f));
        Click("CancelButton");
        ASSERT_TRUE(RunUntil([&] { return world.FindObject("LosePopup") != nullptr; }, 30.0f));
    }
    static game::LevelData TwoReds(float seconds) {
        return PlayLevel(2, 1, {Dino(0, 0), Dino(1, 0)}, {Stage(game::DinosaurColor::Red, 2)}, seconds);
    }
};

TEST_F(RetryToken, ALossThatPaidOffersATokenThatKeepsTheCoinsForTheRetry) {
    Open(TwoReds(2.0f));
    LoseWithOneHome();
    EXPECT_EQ(TextOf("RetryTokensLeft"), "Retry tokens: 3");
    EXPECT_EQ(TextOf("TokenRetryButton"), "Use a token: keep 15 coins");
    const int balance = Coins().GetTotalCoins();

    // A quick double press spends one token.
    const glm::vec2 button = engine::RectTransform::ScreenRectOf(*world.FindObject("TokenRetryButton")).center();
    platform.MouseDown(button);
    Step();
    platform.MouseUp(button);
    platform.MouseDown(button);
    Step();
    platform.MouseUp(button);
    Step();
    Hook();
    EXPECT_NE(world.FindObject("TapToStart"), nullptr) << "the level plays again";
    EXPECT_EQ(Coins().GetRetryTokens(), 2);
    EXPECT_NE(engine::Settings::GetString("GameProgress", "").find("\"retryTokens\": 2"), std::string::npos)
        << engine::Settings::GetString("GameProgress", "");
    EXPECT_EQ(Coins().GetTotalCoins(), balance) << "the kept coins are not paid twice";
    EXPECT_EQ(Coins().GetCurrentLevelCoins(), 15);

    // The level's file now gives time enough to win; the win lists what was kept.
    content.WriteLevel(1, game::LevelJson::ToJson(TwoReds(60.0f), true));
    Open(TwoReds(60.0f));
    EXPECT_EQ(Coins().GetCurrentLevelCoins(), 0) << "a plain start counts from 0";
}

TEST_F(RetryToken, TheWinAfterATokenRetryListsTheKeptCoins) {
    Open(PlayLevel(2, 2, {Dino(0, 0), Dino(1, 1)}, {Stage(game::DinosaurColor::Red, 2)}, 2.0f));
    LoseWithOneHome();
    Click("TokenRetryButton");
    Step();
    Hook();
    Start();
    TapCell(0, 0);
    TapCell(1, 1);
    ASSERT_TRUE(RunUntil([&] { return world.FindObject("WinPopup") != nullptr; }, 30.0f));
    engine::GameObject* earnings = world.FindObject("WinPopup")->FindChild("Card")->FindChild("Earnings");
    ASSERT_NE(earnings, nullptr);
    const std::string lines = earnings->GetComponent<engine::Text>()->text();
    EXPECT_TRUE(std::regex_search(lines, std::regex("\nKept from the last try \\+15$"))) << lines;
}

TEST_F(RetryToken, NoOfferWithoutATokenOrWithoutCoinsEarned) {
    struct Case {
        const char* why;
        int tokens;
        bool tapFirst;
    };
    for (const Case c : {Case{"no token left", 0, true}, Case{"nothing earned", 3, false}}) {
        SCOPED_TRACE(c.why);
        Open(TwoReds(2.0f));
        while (Coins().GetRetryTokens() > c.tokens) Coins().UseRetryToken();
        Start();
        if (c.tapFirst) TapCell(0, 0);
        ASSERT_TRUE(RunUntil([&] { return world.FindObject("PurchasePopup") != nullptr; }, 30.0f));
        Click("CancelButton");
        ASSERT_TRUE(RunUntil([&] { return world.FindObject("LosePopup") != nullptr; }, 30.0f));
        EXPECT_EQ(world.FindObject("TokenRetryButton"), nullptr);
        EXPECT_EQ(world.FindObject("RetryTokensLeft"), nullptr);
    }
}

TEST_F(RetryToken, TheShopSaysWhatATokenDoes) {
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    Click("OpenShopPanelButton");
    EXPECT_EQ(TextOf("RetryTokenInfo"), "Lost a level? A retry token plays it again and keeps the coins it earned");
}

}  // namespace
}  // namespace game_test
