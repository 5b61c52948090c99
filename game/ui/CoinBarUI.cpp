/*
 * Keeps a coin balance on screen and opens one of two popups from its buttons. Start finds the
 * coins system and the level, subscribes to balance changes and hides both popups; OnDestroy
 * undoes the subscriptions. The popups are only switched on and off by the button handlers and
 * close methods. Their side effects live in Update, which compares the popups' state with the last
 * frame's to guard the closing click and to stop or restart the world's clock.
 */
#include "game/ui/CoinBarUI.h"

#include <string>

#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ModelImage.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/LevelController.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/PauseScreen.h"
#include "game/ui/PressGuard.h"
#include "game/ui/Trial.h"

namespace game {

using engine::Log;

void CoinBarUI::Start() {
    if (InEditorTrial()) {
        // A trial spends and earns nothing: no coins to show, no packs or looks to buy.
        if (buyCoinsPopupObject) buyCoinsPopupObject->SetActive(false);
        if (shopPopupObject) shopPopupObject->SetActive(false);
        if (addCoinsButton) addCoinsButton->gameObject().SetActive(false);
        if (shopButton) shopButton->gameObject().SetActive(false);
        if (coinText) coinText->gameObject().SetActive(false);
        for (const auto& b : packButtons)
            if (b) b->gameObject().SetActive(false);
        gameObject().SetActive(false);
        // Leaving here skips the search for the coins system and the level as well as the button
        // and balance subscriptions, so the flag stays false and OnDestroy has no balance
        // subscription to remove.
        return;
    }
    coinsSystem = world().FindFirstObjectOfType<CoinsRewardsSystem>();
    level = world().FindFirstObjectOfType<LevelController>();
    if (addCoinsButton) {
        addCoinsButton->onClick.Add(this, &CoinBarUI::ShowBuyCoinsPopup);
        Log::Info("CoinBarUI: Add coins button setup complete");
    } else {
        Log::Warning("CoinBarUI: addCoinsButton is null - assign it in the inspector");
    }
    for (const auto& b : packButtons)
        if (b) b->onClick.Add(this, &CoinBarUI::ShowBuyCoinsPopup);
    if (shopButton) {
        shopButton->onClick.Add(this, &CoinBarUI::ShowShopPopup);
        Log::Info("CoinBarUI: Shop button setup complete");
    } else {
        Log::Warning("CoinBarUI: shopButton is null - assign it in the inspector");
    }
    if (coinsSystem) {
        CoinsRewardsSystem::OnCoinsChanged().Add(this, &CoinBarUI::UpdateCoinText);
        // OnCoinsChanged is reached through the class, not through an instance, so this flag alone
        // tells OnDestroy whether to unsubscribe, even if the coins system has gone by then.
        subscribed = true;
        // The event reports changes only, so the starting balance has to be written once by hand.
        UpdateCoinText(coinsSystem->GetTotalCoins());
    }
    if (buyCoinsPopupObject) buyCoinsPopupObject->SetActive(false);
    if (shopPopupObject) shopPopupObject->SetActive(false);
    ShowWornLook();
}

void CoinBarUI::ShowWornLook() {
    if (!shopLook) return;
    const AppearanceManager* looks = AppearanceManager::Instance();
    // Without a live manager the saved selection stands in for the current look.
    const int worn = looks ? looks->GetCurrentAppearanceIndex() : AppearanceManager::SavedSelection();
    // An index outside the list or an empty model name leaves the picture as it is: with three
    // models, indices 0 to 2 can change it and 3 cannot.
    if (worn >= 0 && static_cast<size_t>(worn) < lookModels.size() && !lookModels[static_cast<size_t>(worn)].empty())
        shopLook->mesh = lookModels[static_cast<size_t>(worn)];
}

bool CoinBarUI::PopupOpen() const {
    return (buyCoinsPopupObject && buyCoinsPopupObject->activeSelf()) || (shopPopupObject && shopPopupObject->activeSelf());
}

void CoinBarUI::Update() {
    ShowWornLook();  // a look changed in either shop
    // The popups' own flags are polled, so it does not matter who closed them. Switching from one
    // popup to the other between two updates reads as open both times, and neither the click guard
    // nor the clock release runs.
    const bool open = PopupOpen();
    // However a popup went (its close button, a pack bought), the click that closed it stays off the board.
    if (wasOpen && !open) PressGuard::AfterModalClosed(world());
    // This must follow the comparison above, which needs the previous frame's value.
    wasOpen = open;
    // A level's clock waits while the player shops; the pause screen keeps its own hold.
    if (open && !holdingClock && level && level->CurrentState() == GameState::Playing) {
        // Records that this bar stopped the clock, so that it restarts only a clock it stopped
        // itself. The condition is tested every frame, so a popup already open when the level
        // starts playing stops the clock then.
        holdingClock = true;
        world().SetTimeScale(0.0f);
    } else if (!open && holdingClock) {
        holdingClock = false;
        const auto* pause = world().FindFirstObjectOfType<PauseScreen>();
        // With the pause screen open the scale is left alone, although this bar's own hold has
        // ended.
        if (!pause || !pause->IsOpen()) world().SetTimeScale(1.0f);
    }
}

void CoinBarUI::OnDestroy() {
    // The time scale belongs to the world and outlives this bar; without this, destroying the bar
    // under an open popup would leave time at 0.
    if (holdingClock) world().SetTimeScale(1.0f);
    holdingClock = false;
    if (subscribed) CoinsRewardsSystem::OnCoinsChanged().Remove(this, &CoinBarUI::UpdateCoinText);
    subscribed = false;
    if (addCoinsButton) addCoinsButton->onClick.Remove(this, &CoinBarUI::ShowBuyCoinsPopup);
    if (shopButton) shopButton->onClick.Remove(this, &CoinBarUI::ShowShopPopup);
    for (const auto& b : packButtons)
        if (b) b->onClick.Remove(this, &CoinBarUI::ShowBuyCoinsPopup);
}

void CoinBarUI::UpdateCoinText(int totalCoins) {
    if (coinText) coinText->SetText(std::to_string(totalCoins));
}

// Callers check the popup for null before coming here, as it is used unchecked. It is activated
// before the message goes out, and the message carries this bar so that the receiver can call back
// into it, for instance to AddCoins.
void CoinBarUI::Open(engine::GameObject* popup, const char* what) {
    CloseAllPopups();
    popup->SetActive(true);
    popup->SendMessage("Initialize", {std::any(this)}, engine::SendMessageOptions::DontRequireReceiver);
    Log::Info(std::string("CoinBarUI: ") + what + " popup opened");
}

void CoinBarUI::ShowBuyCoinsPopup() {
    if (!buyCoinsPopupObject) {
        Log::Warning("CoinBarUI: Cannot open buy coins popup - buyCoinsPopupObject is null. Assign it in the inspector.");
        return;
    }
    Open(buyCoinsPopupObject.get(), "Buy coins");
}

void CoinBarUI::ShowShopPopup() {
    if (!shopPopupObject) {
        Log::Warning("CoinBarUI: Cannot open shop popup - shopPopupObject is null. Assign it in the inspector.");
        return;
    }
    Open(shopPopupObject.get(), "Shop");
}

void CoinBarUI::CloseAllPopups() {
    if (buyCoinsPopupObject) buyCoinsPopupObject->SetActive(false);
    if (shopPopupObject) shopPopupObject->SetActive(false);
    Log::Info("CoinBarUI: All popups closed");
}

void CoinBarUI::CloseBuyCoinsPopup() {
    if (!buyCoinsPopupObject) return;
    // Hiding the object is enough; the next Update notices it and deals with the click and the
    // clock.
    buyCoinsPopupObject->SetActive(false);
    Log::Info("CoinBarUI: Buy coins popup closed");
}

void CoinBarUI::CloseShopPopup() {
    if (!shopPopupObject) return;
    shopPopupObject->SetActive(false);
    Log::Info("CoinBarUI: Shop popup closed");
}

bool CoinBarUI::AddCoins(int amount) {
    // A missing coins system and a refused amount look the same to the caller, and only a
    // successful grant is logged.
    if (!coinsSystem || !coinsSystem->AddCoinsPublic(amount)) return false;
    Log::Info("Added " + std::to_string(amount) + " coins via purchase");
    return true;
}

void CoinBarUI::TestShopButton() {
    Log::Info("CoinBarUI: Testing shop button manually...");
    ShowShopPopup();
}

void CoinBarUI::TestAddCoinsButton() {
    Log::Info("CoinBarUI: Testing add coins button manually...");
    ShowBuyCoinsPopup();
}

void CoinBarUI::TestCloseAllPopups() {
    Log::Info("CoinBarUI: Testing close all popups manually...");
    CloseAllPopups();
}

// Only reads and logs, so it can be run at any moment. The pack buttons, the look picture and the
// level are not in the list.
void CoinBarUI::CheckReferences() {
    auto line = [](const char* label, bool present) {
        Log::Info(std::string(label) + (present ? "\u2713" : "\u2717 NULL"));
    };
    Log::Info("CoinBarUI Reference Check:");
    line("- coinText: ", static_cast<bool>(coinText));
    line("- addCoinsButton: ", static_cast<bool>(addCoinsButton));
    line("- shopButton: ", static_cast<bool>(shopButton));
    line("- buyCoinsPopupObject: ", static_cast<bool>(buyCoinsPopupObject));
    line("- shopPopupObject: ", static_cast<bool>(shopPopupObject));
    line("- coinsSystem: ", static_cast<bool>(coinsSystem));
}

}  // namespace game
