/*
 * Fills the shop panel with one entry per appearance record of the coins system and keeps its
 * texts and buttons in step with coins, retry tokens and unlocks. Start must find the coins system
 * first, because the subscriptions and InitializeShop depend on it. After that, changes arrive by
 * two routes: static coin events call the Update methods, and button presses go to the coins
 * system, then refresh through UpdateShopDisplay. That refresh does nothing while isShopOpen is
 * false, so OpenShop brings the entries up to date.
 */
#include "game/ui/ShopUI.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/ShopAppearanceItem.h"
#include "game/ui/ShopPopup.h"

namespace game {

using engine::Log;

void ShopUI::Start() {
    coinsSystem = world().FindFirstObjectOfType<CoinsRewardsSystem>(true);
    if (shopButton) shopButton->onClick.Add(this, &ShopUI::OpenShop);
    if (closeShopButton) closeShopButton->onClick.Add(this, &ShopUI::CloseShop);
    if (buyRetryTokenButton) buyRetryTokenButton->onClick.Add(this, &ShopUI::BuyRetryToken);
    if (coinsSystem) {
        CoinsRewardsSystem::OnCoinsChanged().Add(this, &ShopUI::UpdateCoinsDisplay);
        CoinsRewardsSystem::OnRetryTokensChanged().Add(this, &ShopUI::UpdateRetryTokens);
        CoinsRewardsSystem::OnAppearanceUnlocked().Add(this, &ShopUI::OnAppearanceUnlocked);
        // Remembered separately from coinsSystem, so OnDestroy can unsubscribe even if the coins
        // system is gone by then.
        subscribed = true;
    }
    // Runs while isShopOpen is still false, so the UpdateCoinsDisplay call inside it sets the
    // texts without refreshing the entries.
    InitializeShop();
    if (shopPanel) shopPanel->SetActive(false);
    isShopOpen = false;
}

// The coin events are reached through the class, not through an instance, so they do not end with
// this component; handlers left on them would point at a destroyed object.
void ShopUI::OnDestroy() {
    if (subscribed) {
        CoinsRewardsSystem::OnCoinsChanged().Remove(this, &ShopUI::UpdateCoinsDisplay);
        CoinsRewardsSystem::OnRetryTokensChanged().Remove(this, &ShopUI::UpdateRetryTokens);
        CoinsRewardsSystem::OnAppearanceUnlocked().Remove(this, &ShopUI::OnAppearanceUnlocked);
        subscribed = false;
    }
    if (shopButton) shopButton->onClick.Remove(this, &ShopUI::OpenShop);
    if (closeShopButton) closeShopButton->onClick.Remove(this, &ShopUI::CloseShop);
    if (buyRetryTokenButton) buyRetryTokenButton->onClick.Remove(this, &ShopUI::BuyRetryToken);
}

// With three models, ids 0 to 2 give their string, while -1 and 3 give an empty one.
std::string ShopUI::ModelFor(int appearanceId) const {
    if (appearanceId < 0 || static_cast<size_t>(appearanceId) >= appearanceModels.size()) return {};
    return appearanceModels[static_cast<size_t>(appearanceId)];
}

void ShopUI::InitializeShop() {
    if (!coinsSystem) return;
    if (retryTokenPriceText) retryTokenPriceText->SetText("100 Coins");
    // Taken by reference, because the entries are built on the coins system's own records: an
    // unlock marked there is what an entry reads on its next refresh.
    std::vector<DinosaurAppearance>& available = coinsSystem->GetAvailableAppearances();
    // Comes before the entries are built, so each is initialized with a record whose owned state
    // is already right.
    MarkWhatIsOwned();
    if (appearanceItemsParent && appearanceItemPrefab) {
        for (size_t k = 0; k < available.size(); ++k) {
            engine::GameObject* entry = world().Instantiate(appearanceItemPrefab, appearanceItemsParent.get());
            if (!entry) continue;
            // Position and button name both follow the record's index, not the number of entries
            // made. With a spacing of 124, record 2 sits at y = -248 even if an earlier one could
            // not be instantiated.
            if (auto* place = entry->GetComponent<engine::RectTransform>())
                place->SetAnchoredPosition({0.0f, -itemSpacing * static_cast<float>(k)});
            auto* item = entry->GetComponent<ShopAppearanceItem>();
            // A prefab without the item component still works; one is added here.
            if (!item) item = entry->AddComponent<ShopAppearanceItem>();
            if (item->buyButton) item->buyButton->gameObject().SetName(BUY_BUTTON_PREFIX + std::to_string(k));
            item->Initialize(available[k], this);
            appearanceItems.emplace_back(item);
        }
    }
    UpdateCoinsDisplay(coinsSystem->GetTotalCoins());
    UpdateRetryTokens(coinsSystem->GetRetryTokens());
    OnLevelCoinsChanged();
}

// Only ever sets isUnlocked to true and never clears it, so it can be run again at will.
// InitializeShop and OpenShop both do so.
void ShopUI::MarkWhatIsOwned() {
    if (!coinsSystem) return;
    // What was bought in an earlier run is owned, and so is a look bought in the Dino Shop popup:
    // a player never pays twice for one look.
    const std::vector<DinosaurAppearance>& bought = coinsSystem->GetUnlockedAppearances();
    for (DinosaurAppearance& record : coinsSystem->GetAvailableAppearances())
        if (std::any_of(bought.begin(), bought.end(), [&](const DinosaurAppearance& b) { return b.id == record.id; }) ||
            engine::Settings::GetInt(ShopPopup::UnlockKey(record.id), 0) == 1)
            record.isUnlocked = true;
}

void ShopUI::OpenShop() {
    if (!shopPanel) return;
    shopPanel->SetActive(true);
    // Must be set before UpdateShopDisplay, which returns at once while the shop counts as closed.
    isShopOpen = true;
    // Repeated on each opening, because a look may have been bought in the other popup since
    // Start.
    MarkWhatIsOwned();
    UpdateShopDisplay();
}

void ShopUI::CloseShop() {
    if (!shopPanel) return;
    shopPanel->SetActive(false);
    isShopOpen = false;
}

void ShopUI::UpdateShopDisplay() {
    if (!isShopOpen || !coinsSystem) return;
    for (auto& item : appearanceItems)
        if (item) item->UpdateDisplay();
    if (buyRetryTokenButton) {
        const bool shortOfCoins = coinsSystem->GetTotalCoins() < coinsSystem->retryTokenCost;
        // Having exactly the cost is enough: at a cost of 100, 100 coins enable the button and 99
        // do not.
        buyRetryTokenButton->interactable = !shortOfCoins;
        const glm::vec4 tint = shortOfCoins ? glm::vec4(0.5f, 0.5f, 0.5f, 1.0f) : glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
        // Every state keeps the tint (a white face under the pointer would hide its white label).
        buyRetryTokenButton->colors.normalColor = tint;
        // Only the RGB part is scaled and alpha stays 1. The green tint goes from 1.0 to 0.9 under
        // the pointer and 0.75 when pressed; the grey goes from 0.5 to 0.45 and 0.375.
        buyRetryTokenButton->colors.highlightedColor = glm::vec4(glm::vec3(tint) * 0.9f, 1.0f);
        buyRetryTokenButton->colors.pressedColor = glm::vec4(glm::vec3(tint) * 0.75f, 1.0f);
    }
}

void ShopUI::UpdateCoinsDisplay(int totalCoins) {
    if (totalCoinsText) totalCoinsText->SetText("Coins: " + std::to_string(totalCoins));
    if (statusTotalCoinsText) statusTotalCoinsText->SetText("Total: " + std::to_string(totalCoins));
    if (isShopOpen) UpdateShopDisplay();
}

void ShopUI::UpdateRetryTokens(int tokens) {
    if (retryTokensText) retryTokensText->SetText("Retry Tokens: " + std::to_string(tokens));
}

void ShopUI::BuyRetryToken() {
    engine::Settings::Action action;
    if (coinsSystem && coinsSystem->PurchaseRetryToken()) {
        Log::Info("Retry token purchased!");
        UpdateShopDisplay();
    } else {
        Log::Info("Cannot afford retry token!");
    }
}

// The result tells the caller whether the purchase went through. The reference is passed straight
// to PurchaseAppearance, so it should be the coins system's record and not a copy.
bool ShopUI::BuyAppearance(DinosaurAppearance& appearance) {
    engine::Settings::Action action;
    if (coinsSystem && coinsSystem->PurchaseAppearance(appearance)) {
        Log::Info("Purchased appearance: " + appearance.name);
        UpdateShopDisplay();
        return true;
    }
    Log::Info("Cannot afford appearance: " + appearance.name);
    return false;
}

void ShopUI::ShowStatus() {
    if (!statusPanel) return;
    statusPanel->SetActive(true);
    // No event is subscribed for level coins, so the text is brought up to date when the status
    // panel appears.
    OnLevelCoinsChanged();
}

void ShopUI::HideStatus() {
    if (statusPanel) statusPanel->SetActive(false);
}

void ShopUI::OnLevelCoinsChanged() {
    if (currentLevelCoinsText && coinsSystem)
        currentLevelCoinsText->SetText("Level Coins: " + std::to_string(coinsSystem->GetCurrentLevelCoins()));
}

// Refreshes the matching entry directly instead of through UpdateShopDisplay, so it works with the
// panel closed too. Entries are matched by id, and the search stops at the first match.
void ShopUI::OnAppearanceUnlocked(const DinosaurAppearance& appearance) {
    Log::Info("Appearance unlocked: " + appearance.name);
    if (!coinsSystem) return;  // the entries' records went with it
    for (auto& item : appearanceItems)
        if (item && item->GetAppearance() && item->GetAppearance()->id == appearance.id) {
            item->UpdateDisplay();
            break;
        }
}

}  // namespace game
