// The two power-ups in the real gameplay scene, pressed on the HUD as a player presses them: the
// freeze holds the countdown for its length and tints it blue, the hints light the dinosaurs of the
// portal's colour for a few seconds, and the uses left survive a crash and a new scene.
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/PowerupController.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/BuyItemPopup.h"
#include "game/ui/PowerupUI.h"
#include "game/ui/ShowHintsUI.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using game::Dinosaur;
using game::PowerupUI;
using game::ShowHintsUI;

constexpr double kFrame = platform::HeadlessPlatform::kDefaultStep;
const glm::vec4 kWhite{1.0f};
const glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
const glm::vec4 kCyan{0.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};

class PowerupTest : public PlayFixture {
protected:
    // Blue dinosaurs at (0, 0) and (2, 1), red ones beside them; the first stage is Blue.
    void OpenLevel(float timeLimit = 60.0f) {
        Open(PlayLevel(3, 2,
                       {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0, DinosaurColor::Red), Dino(2, 1, DinosaurColor::Blue),
                        Dino(0, 1, DinosaurColor::Red)},
                       {Stage(DinosaurColor::Blue, 2), Stage(DinosaurColor::Red, 2)}, timeLimit));
        freeze = world.FindFirstObjectOfType<PowerupUI>();
        hints = world.FindFirstObjectOfType<ShowHintsUI>();
        ASSERT_NE(freeze, nullptr);
        ASSERT_NE(hints, nullptr);
    }
    void StartAndWaitForThePortal() {
        Start();
        ASSERT_TRUE(RunUntil([this] { return portal->IsPortalReady(); }, 5.0f));
    }
    // The buttons by the names the scene gives them (the bar and they may be hidden before play).
    engine::Button* ButtonOf(const std::string& name) const {
        engine::Button* b = name == "FreezeTimerButton" ? freeze->freezeTimerButton.get() : hints->showHintsButton.get();
        EXPECT_NE(b, nullptr);
        EXPECT_EQ(b ? b->gameObject().name() : std::string(), name);
        return b;
    }
    glm::vec4 ColourOf(const std::string& name) const {
        return ButtonOf(name)->GetComponent<engine::Image>()->color;
    }
    std::string UsesShown(const std::string& name) const {
        engine::GameObject* uses = ButtonOf(name)->gameObject().FindChild(name + "Uses");
        EXPECT_NE(uses, nullptr);
        return uses ? uses->GetComponent<engine::Text>()->text() : std::string("(none)");
    }
    game::BuyItemPopup* Popup() const { return world.FindFirstObjectOfType<game::BuyItemPopup>(); }
    game::CoinsRewardsSystem* Coins() const { return world.FindFirstObjectOfType<game::CoinsRewardsSystem>(); }
    bool Frozen() const { return level->powerupController && level->powerupController->IsTimerFrozen(); }
    std::vector<Dinosaur*> OfColour(DinosaurColor color) const {
        std::vector<Dinosaur*> out;
        for (Dinosaur* d : world.FindObjectsOfType<Dinosaur>())
            if (d->Color() == color) out.push_back(d);
        return out;
    }
    int Unfrozen() {
        int n = 0;
        for (const engine::LogEntry& e : log->Entries()) n += e.text == "Timer unfrozen" ? 1 : 0;
        return n;
    }
    // As if the game were killed now and started again: only what reached the disk is left.
    void ReloadSettingsFromDisk() {
        engine::Settings::Reset();
        engine::Settings::Open(content.settingsPath());
    }

    PowerupUI* freeze = nullptr;
    ShowHintsUI* hints = nullptr;
};

// The countdown label over a stretch of play: each change with its time from `from`.
struct LabelChange {
    std::string text;
    double at;
};

TEST_F(PowerupTest, FreezeHoldsTheCountdownForItsLengthInBlueThenItRunsOn) {
    OpenLevel(30.0f);
    Start();
    const double started = world.time();
    RunSeconds(1.5f);
    ASSERT_EQ(TimerText(), "29");

    Click("FreezeTimerButton");
    const double frozenAt = world.time();
    EXPECT_TRUE(Frozen());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "Timer frozen for 5 seconds"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "Freeze timer activated for 5 seconds!"));
    // The player sees the freeze at once, not only at the next second taken off.
    EXPECT_EQ(hud->timerText->color, kBlue);

    std::vector<LabelChange> changes;
    bool blueThroughout = true;
    double unfrozenAt = 0.0;
    while (world.time() - started < 8.5) {
        const std::string before = TimerText();
        Step();
        if (Frozen()) blueThroughout = blueThroughout && hud->timerText->color == kBlue;
        else if (unfrozenAt == 0.0) unfrozenAt = world.time();
        if (TimerText() != before) changes.push_back({TimerText(), world.time() - started});
    }
    EXPECT_TRUE(blueThroughout);
    EXPECT_NEAR(unfrozenAt - frozenAt, 5.0, 1.5 * kFrame);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "Timer unfrozen"));
    // The ticks at 2 to 6 s fall inside the freeze and take nothing; the countdown goes on at 7 s.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].text, "28");
    EXPECT_NEAR(changes[0].at, 7.0, 1.5 * kFrame);
    EXPECT_EQ(changes[1].text, "27");
    EXPECT_NEAR(changes[1].at, 8.0, 1.5 * kFrame);
    EXPECT_EQ(hud->timerText->color, kWhite);
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
}

TEST_F(PowerupTest, ThreeFreezesEmptyTheStockAndTheGreyButtonStaysPressable) {
    OpenLevel();
    EXPECT_EQ(UsesShown("FreezeTimerButton"), "3");  // a new player
    EXPECT_EQ(ColourOf("FreezeTimerButton"), kWhite);
    Start();
    for (int use = 1; use <= 3; ++use) {
        SCOPED_TRACE("freeze " + std::to_string(use));
        Click("FreezeTimerButton");
        ASSERT_TRUE(Frozen());
        EXPECT_EQ(UsesShown("FreezeTimerButton"), std::to_string(3 - use));
        EXPECT_EQ(ColourOf("FreezeTimerButton"), kCyan);
        EXPECT_FALSE(ButtonOf("FreezeTimerButton")->interactable);
        // A second press during the freeze is swallowed: no use spent, no freeze added.
        Click("FreezeTimerButton");
        EXPECT_EQ(freeze->currentFreezeTimerUses, 3 - use);
        ASSERT_TRUE(RunUntil([this] { return !Frozen(); }, 6.0f));
        Step();
        EXPECT_TRUE(ButtonOf("FreezeTimerButton")->interactable);
    }
    EXPECT_EQ(ColourOf("FreezeTimerButton"), kGrey);
    EXPECT_EQ(UsesShown("FreezeTimerButton"), "0");
    // The next press offers the refill and freezes nothing.
    Click("FreezeTimerButton");
    EXPECT_FALSE(Frozen());
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Popup()->IsOpen());
    EXPECT_EQ(Popup()->titleText->text(), "Refill Freeze Timer");
}

// An empty power-up sells its refill through the purchase popup: the price taken once, the stock
// back to three, on disk at once; short of the price, nothing changes.
TEST_F(PowerupTest, RefillsAreBoughtThroughThePopupAndSavedAtOnce) {
    struct Case {
        const char* button;
        const char* key;
        const char* title;
        const char* description;
        const char* log;
    };
    const Case cases[] = {
        {"FreezeTimerButton", PowerupUI::FREEZE_TIMER_USES_KEY, "Refill Freeze Timer",
         "Get 3 more uses to freeze timer for 5 seconds each", "Freeze timer refilled to 3 uses!"},
        {"ShowHintsButton", ShowHintsUI::SHOW_HINTS_USES_KEY, "Refill Hints", "Get 3 more hint uses",
         "Show hints refilled! Current uses: 3"},
    };
    for (const Case& c : cases)
        for (const int balance : {500, 499}) {
            SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(balance) + " coins");
            engine::Settings::DeleteAll();
            engine::Settings::SetInt(c.key, 0);
            OpenLevel();
            Coins()->AddCoinsPublic(balance);
            StartAndWaitForThePortal();
            EXPECT_EQ(ColourOf(c.button), kGrey);
            Click(c.button);
            ASSERT_TRUE(Popup()->IsOpen());
            EXPECT_EQ(Popup()->titleText->text(), c.title);
            EXPECT_EQ(Popup()->descriptionText->text(), c.description);
            EXPECT_EQ(Popup()->costText->text(), "500");
            EXPECT_FALSE(Frozen());
            EXPECT_FALSE(hints->isShowingHints);
            Click("ConfirmButton");
            const bool bought = balance >= 500;
            EXPECT_EQ(Coins()->GetTotalCoins(), bought ? 0 : balance);
            EXPECT_EQ(Popup()->IsOpen(), !bought);
            EXPECT_EQ(UsesShown(c.button), bought ? "3" : "0");
            EXPECT_EQ(log->Contains(engine::LogLevel::Info, c.log), bought);
            ReloadSettingsFromDisk();
            EXPECT_EQ(engine::Settings::GetInt(c.key, -1), bought ? 3 : 0);
            log->Clear();
        }
}

// Each use and each refill is on disk at once, for both power-ups, and the next scene reads it.
TEST_F(PowerupTest, UsesLeftSurviveACrashRightAfterTheUseAndReachTheNextScene) {
    struct Case {
        const char* button;
        const char* key;
    };
    for (const Case c : {Case{"FreezeTimerButton", PowerupUI::FREEZE_TIMER_USES_KEY},
                         Case{"ShowHintsButton", ShowHintsUI::SHOW_HINTS_USES_KEY}}) {
        SCOPED_TRACE(c.button);
        engine::Settings::DeleteAll();
        engine::Settings::Save();
        OpenLevel();
        StartAndWaitForThePortal();
        Click(c.button);
        EXPECT_EQ(UsesShown(c.button), "2");
        ReloadSettingsFromDisk();
        EXPECT_EQ(engine::Settings::GetInt(c.key, -1), 2);

        OpenLevel();
        EXPECT_EQ(UsesShown(c.button), "2");
        StartAndWaitForThePortal();
        Click(c.button);
        EXPECT_EQ(UsesShown(c.button), "1");
        ReloadSettingsFromDisk();
        EXPECT_EQ(engine::Settings::GetInt(c.key, -1), 1);
    }
}

TEST_F(PowerupTest, HintsLightThePortalsColourForTheirLengthThenEveryDinosaurHidesThem) {
    OpenLevel();
    StartAndWaitForThePortal();
    ASSERT_EQ(portal->GetCurrentPortalColor(), DinosaurColor::Blue);
    const std::vector<Dinosaur*> blue = OfColour(DinosaurColor::Blue);
    const std::vector<Dinosaur*> red = OfColour(DinosaurColor::Red);
    ASSERT_EQ(blue.size(), 2u);
    ASSERT_EQ(red.size(), 2u);

    Click("ShowHintsButton");
    const double shownAt = world.time();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "Show hints activated! Remaining uses: 2"));
    for (const Dinosaur* d : blue) EXPECT_EQ(Fired(*d, "ShowHint"), 1);
    for (const Dinosaur* d : red) EXPECT_EQ(Fired(*d, "ShowHint"), 0);
    EXPECT_EQ(ColourOf("ShowHintsButton"), kWhite);

    // Pressed again while they show: nothing is spent and nothing changes.
    Click("ShowHintsButton");
    EXPECT_EQ(hints->currentShowHintsUses, 2);
    for (const Dinosaur* d : blue) EXPECT_EQ(Fired(*d, "ShowHint"), 1);

    ASSERT_TRUE(RunUntil([this] { return !hints->isShowingHints; }, 6.0f));
    EXPECT_NEAR(world.time() - shownAt, 5.0, 1.5 * kFrame);
    for (const Dinosaur* d : blue) {
        EXPECT_EQ(Fired(*d, "HideHint"), 1);
        EXPECT_FALSE(d->isShowingHint);
    }
    for (const Dinosaur* d : red) EXPECT_EQ(Fired(*d, "HideHint"), 0);  // never shown, nothing to hide

    // The next press works again and spends the next use.
    Click("ShowHintsButton");
    EXPECT_EQ(hints->currentShowHintsUses, 1);
    for (const Dinosaur* d : blue) EXPECT_EQ(Fired(*d, "ShowHint"), 2);
}

// In a scene without the purchase popup an empty power-up does nothing: no coins are taken on a
// single press, whatever the balance.
TEST_F(PowerupTest, EmptyPowerUpsWithoutAPopupTakeNothing) {
    engine::Settings::SetInt(ShowHintsUI::SHOW_HINTS_USES_KEY, 0);
    engine::Settings::SetInt(PowerupUI::FREEZE_TIMER_USES_KEY, 0);
    OpenLevel();
    freeze->buyItemPopup = {};
    hints->buyItemPopup = {};
    Coins()->AddCoinsPublic(1000);
    StartAndWaitForThePortal();
    Click("ShowHintsButton");
    Click("FreezeTimerButton");
    EXPECT_EQ(Coins()->GetTotalCoins(), 1000);
    EXPECT_FALSE(hints->isShowingHints);
    EXPECT_FALSE(Frozen());
    EXPECT_EQ(UsesShown("ShowHintsButton"), "0");
    EXPECT_EQ(UsesShown("FreezeTimerButton"), "0");
    for (const Dinosaur* d : world.FindObjectsOfType<Dinosaur>()) EXPECT_EQ(Fired(*d, "ShowHint"), 0);
}

// A finger on the buttons works as the mouse does.
TEST_F(PowerupTest, ATouchPressesEitherButton) {
    OpenLevel();
    StartAndWaitForThePortal();
    const auto centre = [this](const std::string& name) {
        return engine::RectTransform::ScreenRectOf(ButtonOf(name)->gameObject()).center();
    };
    platform.TouchTap(centre("FreezeTimerButton"));
    EXPECT_TRUE(Frozen());
    platform.TouchTap(centre("ShowHintsButton"), 1);
    EXPECT_TRUE(hints->isShowingHints);
    EXPECT_EQ(freeze->currentFreezeTimerUses, 2);
    EXPECT_EQ(hints->currentShowHintsUses, 2);
}

// A second freeze started while one runs keeps its own length, but the flag goes with the first.
TEST_F(PowerupTest, AFreezeStartedDuringAFreezeEndsWithTheFirst) {
    OpenLevel();
    Start();
    game::PowerupController* controller = level->powerupController.get();
    ASSERT_NE(controller, nullptr);
    controller->FreezeTimer(3.0f);
    const double first = world.time();
    RunSeconds(1.0f);
    controller->FreezeTimer(3.0f);
    ASSERT_TRUE(RunUntil([controller] { return !controller->IsTimerFrozen(); }, 5.0f));
    EXPECT_NEAR(world.time() - first, 3.0, 1.5 * kFrame);
    EXPECT_EQ(Unfrozen(), 1);
    RunSeconds(2.0f);  // the second one ends too, and changes nothing
    EXPECT_FALSE(controller->IsTimerFrozen());
    EXPECT_EQ(Unfrozen(), 2);
}

// Before the tap to start (with the bar on screen, as a scene may have it) neither button does
// anything: no use is spent, the timer is not frozen, no dinosaur is hinted.
TEST_F(PowerupTest, ButtonsDoNothingUnlessTheLevelIsPlaying) {
    OpenLevel();
    hud->ShowHUD();
    world.Destroy(world.FindObject("TapToStart"));  // out of the way of the presses
    Step();
    ASSERT_EQ(level->CurrentState(), GameState::Paused);
    Click("FreezeTimerButton");
    Click("ShowHintsButton");
    EXPECT_FALSE(Frozen());
    EXPECT_FALSE(hints->isShowingHints);
    EXPECT_EQ(freeze->currentFreezeTimerUses, 3);
    EXPECT_EQ(hints->currentShowHintsUses, 3);
    EXPECT_EQ(engine::Settings::HasKey(PowerupUI::FREEZE_TIMER_USES_KEY), false);
    EXPECT_EQ(engine::Settings::HasKey(ShowHintsUI::SHOW_HINTS_USES_KEY), false);
}

}  // namespace
}  // namespace game_test
