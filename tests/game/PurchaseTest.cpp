// The purchase popup and the extra-time offer in the real gameplay scene, answered the way a player
// answers them: presses and releases on Confirm and Cancel.
#include <string>

#include "engine/ui/Selectable.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/AddTimeOnLoseUI.h"
#include "game/ui/BuyItemPopup.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using game::BuyItemPopup;
using engine::LogLevel;

class PurchaseTest : public PlayFixture {
protected:
    // A level the clock loses: one blue on a red-only stage.
    void OpenLosable(float timeLimit = 2.0f, int number = 1) {
        Open(PlayLevel(1, 1, {Dino(0, 0, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 1)}, timeLimit), number);
        popup = world.FindFirstObjectOfType<BuyItemPopup>();
        coins = world.FindFirstObjectOfType<game::CoinsRewardsSystem>();
        offer = world.FindFirstObjectOfType<game::AddTimeOnLoseUI>();
        ASSERT_TRUE(popup && coins && offer);
    }
    void SetBalance(int total) {
        coins->SpendCoins(coins->GetTotalCoins());
        coins->AddCoinsPublic(total);
    }
    std::string Shown(const char* child) const {
        const engine::GameObject* o = world.FindObject(child);
        return o ? o->GetComponent<engine::Text>()->text() : std::string("(hidden)");
    }
    engine::Button* Confirm() const { return popup->confirmButton.get(); }
    glm::vec4 ConfirmColour() const { return Confirm()->gameObject().GetComponent<engine::Image>()->color; }

    BuyItemPopup* popup = nullptr;
    game::CoinsRewardsSystem* coins = nullptr;
    game::AddTimeOnLoseUI* offer = nullptr;
};

TEST_F(PurchaseTest, ConfirmTakesThePriceOnlyWhenTheBalanceCoversIt) {
    struct Case {
        int balance;
        bool covers;
    };
    for (const Case& c : {Case{500, true}, Case{800, true}, Case{499, false}}) {  // exact, more, one short
        SCOPED_TRACE("balance " + std::to_string(c.balance));
        OpenLosable();
        SetBalance(c.balance);
        int confirmed = 0;
        ASSERT_TRUE(popup->ShowPopup("Refill", "Three more uses", 500, "Bulb", [&] { ++confirmed; }, nullptr));
        EXPECT_EQ(Shown("Title"), "Refill");
        EXPECT_EQ(Shown("Description"), "Three more uses");
        EXPECT_EQ(Shown("CostText"), "500");
        EXPECT_EQ(Shown("CurrentCoins"), "Current: " + std::to_string(c.balance));
        EXPECT_EQ(Confirm()->interactable, c.covers);
        EXPECT_EQ(ConfirmColour(), c.covers ? glm::vec4(1.0f) : glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));

        Click("ConfirmButton");
        EXPECT_EQ(confirmed, c.covers ? 1 : 0);
        EXPECT_EQ(coins->GetTotalCoins(), c.covers ? c.balance - 500 : c.balance);
        EXPECT_EQ(popup->IsOpen(), !c.covers) << "a dead button leaves the popup open";
        if (!c.covers) Click("CancelButton");
        EXPECT_FALSE(popup->IsOpen());
    }
}

// The open popup follows the balance: spent elsewhere, Confirm goes dead; coins bought under it
// (the coin bar lies over the shade) make it live again, and the texts say the new balance.
TEST_F(PurchaseTest, TheOpenPopupFollowsTheBalance) {
    OpenLosable();
    SetBalance(300);
    int confirmed = 0;
    ASSERT_TRUE(popup->ShowPopup("Refill", "", 200, "", [&] { ++confirmed; }, nullptr));
    coins->SpendCoins(150);
    Step();
    EXPECT_EQ(Shown("CurrentCoins"), "Current: 150");
    Click("ConfirmButton");
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(coins->GetTotalCoins(), 150);
    EXPECT_TRUE(popup->IsOpen());

    coins->AddCoinsPublic(500);
    Step();
    EXPECT_EQ(Shown("CurrentCoins"), "Current: 650");
    Click("ConfirmButton");
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(coins->GetTotalCoins(), 450);
    EXPECT_FALSE(popup->IsOpen());

    // The next opening, affordable, says nothing of an old price.
    RunSeconds(0.35f);
    ASSERT_TRUE(popup->ShowPopup("Refill", "", 1000, "", [&] { ++confirmed; }, nullptr));
    EXPECT_EQ(Shown("CurrentCoins"), "Current: 450");
    Click("CancelButton");
    ASSERT_TRUE(popup->ShowPopup("Refill", "", 100, "", [&] { ++confirmed; }, nullptr));
    EXPECT_EQ(Shown("NotEnoughCoins"), "(hidden)");
    Click("ConfirmButton");
    EXPECT_EQ(confirmed, 2);
    EXPECT_EQ(coins->GetTotalCoins(), 350);
}

// The open client keeps its answer; a second one is refused, not swapped in.
TEST_F(PurchaseTest, ASecondClientIsRefusedWhileThePopupIsOpen) {
    OpenLosable();
    SetBalance(1000);
    std::string answered;
    ASSERT_TRUE(popup->ShowPopup("First", "", 200, "Clock", [&] { answered += "first "; }, [&] { answered += "first-cancel "; }));
    log->Clear();
    EXPECT_FALSE(popup->ShowPopup("Second", "", 500, "Bulb", [&] { answered += "second "; }, nullptr));
    EXPECT_TRUE(log->ContainsSubstring("\"Second\" ignored"));
    EXPECT_EQ(Shown("Title"), "First");
    EXPECT_EQ(Shown("CostText"), "200");
    Click("ConfirmButton");
    EXPECT_EQ(answered, "first ");
    EXPECT_EQ(coins->GetTotalCoins(), 800);

    // Closed, the popup takes the next client.
    EXPECT_TRUE(popup->ShowPopup("Second", "", 500, "", [&] { answered += "second "; }, nullptr));
    Click("ConfirmButton");
    EXPECT_EQ(answered, "first second ");
    EXPECT_EQ(coins->GetTotalCoins(), 300);
}

TEST_F(PurchaseTest, CancelCallsOnlyTheCancelCallbackAndAnIconlessOpeningKeepsTheIcon) {
    OpenLosable();
    SetBalance(1000);
    int cancelled = 0;
    uint64_t frame = Frame() + 1;
    Step();
    ASSERT_TRUE(popup->ShowPopup("A", "", 200, "Snowflake", nullptr, [&] { ++cancelled; }));
    EXPECT_EQ(sounds.CountSince("tap", frame), 1) << "the opening click";
    frame = Frame() + 1;
    Click("CancelButton");
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(coins->GetTotalCoins(), 1000);
    EXPECT_EQ(sounds.CountSince("tap", frame), 1);

    // No cancel callback: a plain close. No icon: the last one stays.
    ASSERT_TRUE(popup->ShowPopup("B", "", 200, "", nullptr, nullptr));
    EXPECT_EQ(popup->itemIcon->sprite, "Snowflake");
    frame = Frame() + 1;
    Click("CancelButton");
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(sounds.CountSince("tap", frame), 1);
}

TEST_F(PurchaseTest, WithoutTheLedgerConfirmChargesNothingAndStaysOpen) {
    OpenLosable();
    SetBalance(1000);
    int confirmed = 0;
    ASSERT_TRUE(popup->ShowPopup("A", "", 200, "", [&] { ++confirmed; }, nullptr));
    world.Destroy(&coins->gameObject());
    Step();
    log->Clear();
    Click("ConfirmButton");
    EXPECT_TRUE(log->Contains(LogLevel::Error, "CoinsRewardsSystem not found!"));
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(popup->IsOpen());
}

// The clock runs out: the level pauses at the offer; buying resumes it with the seconds added and
// it can run out again, which offers again; declining ends it, once, without charging.
TEST_F(PurchaseTest, TheOfferBuysSecondsOrEndsTheLevel) {
    OpenLosable(2.0f);
    SetBalance(450);
    Start();
    ASSERT_TRUE(RunUntil([&] { return popup->IsOpen(); }, 5.0f));
    EXPECT_EQ(level->CurrentState(), GameState::Paused);
    EXPECT_EQ(Shown("Title"), "Continue Playing?");
    EXPECT_EQ(Shown("Description"), "Add 5 seconds to continue");
    EXPECT_EQ(Shown("CostText"), "200");
    EXPECT_EQ(popup->itemIcon->sprite, "Clock");
    EXPECT_EQ(PopupCount("LosePopup"), 0u);

    log->Clear();
    Click("ConfirmButton");
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Added 5 seconds to level!"));
    EXPECT_EQ(coins->GetTotalCoins(), 250);
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
    EXPECT_EQ(TimerText(), "5");
    ASSERT_TRUE(RunUntil([&] { return TimerText() == "4"; }, 1.5f));
    EXPECT_EQ(level->CurrentState(), GameState::Playing);

    // Out again: offered again. Declined: lost, nothing charged, one lose popup.
    ASSERT_TRUE(RunUntil([&] { return popup->IsOpen(); }, 6.0f));
    EXPECT_EQ(level->CurrentState(), GameState::Paused);
    Click("CancelButton");
    RunSeconds(1.0f);
    EXPECT_EQ(level->CurrentState(), GameState::Failed);
    EXPECT_EQ(coins->GetTotalCoins(), 250);
    EXPECT_EQ(PopupCount("LosePopup"), 1u);
    EXPECT_FALSE(popup->IsOpen());
    // The loss is saved with the balance, the 200 paid included.
    game::GameProgress saved;
    std::string error;
    ASSERT_TRUE(game::GameProgressJson::FromJson(
        engine::Settings::GetString(game::CoinsRewardsSystem::PROGRESS_KEY), saved, error)) << error;
    EXPECT_EQ(saved.totalCoins, 250);
}

TEST_F(PurchaseTest, TheOfferNamesItsSecondsInTheShortestForm) {
    struct Case {
        float seconds;
        const char* description;
    };
    int number = 1;
    for (const Case& c : {Case{5.0f, "Add 5 seconds to continue"}, Case{7.5f, "Add 7.5 seconds to continue"},
                          Case{0.1f, "Add 0.1 seconds to continue"}}) {
        SCOPED_TRACE(c.description);
        OpenLosable(1.0f, number++);
        offer->addTimeAmount = c.seconds;
        Start();
        ASSERT_TRUE(RunUntil([&] { return popup->IsOpen(); }, 3.0f));
        EXPECT_EQ(Shown("Description"), c.description);
        Click("CancelButton");
    }
}

// Nobody to answer the offer: the loss is final at once instead of a level paused for ever.
TEST_F(PurchaseTest, WithoutThePopupTheOfferDeclinesAtOnce) {
    OpenLosable(1.0f);
    offer->buyItemPopup = nullptr;
    Start();
    ASSERT_TRUE(RunUntil([&] { return level->CurrentState() != GameState::Playing; }, 3.0f));
    EXPECT_EQ(level->CurrentState(), GameState::Failed);
    EXPECT_EQ(PopupCount("LosePopup"), 1u);
}

// The balance sits in the top bar beside its coin, and follows every change.
TEST_F(PurchaseTest, TheTopBarShowsTheBalance) {
    OpenLosable();
    SetBalance(120);
    Step();
    EXPECT_EQ(Shown("CoinsText"), "120");
    coins->AddCoinsPublic(30);
    EXPECT_EQ(Shown("CoinsText"), "150");
    const engine::Rect bar = engine::RectTransform::ScreenRectOf(*world.FindObject("TopBar"));
    for (const char* name : {"CoinIcon", "CoinsText"}) {
        const engine::Rect r = engine::RectTransform::ScreenRectOf(*world.FindObject(name));
        EXPECT_TRUE(r.xMin() >= bar.xMin() && r.xMax() <= bar.xMax() && r.yMin() >= bar.yMin() && r.yMax() <= bar.yMax())
            << name;
    }
}

}  // namespace
}  // namespace game_test
