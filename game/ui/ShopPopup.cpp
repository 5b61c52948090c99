/*
 * Runs a small shop in which a press on an owned look wears it and a press on a locked one pays
 * for it first. Initialize finds the coins system and the appearance manager, and Start wires the
 * buttons once. A press goes through OnAppearanceButton to EquipAppearance, directly or by way of
 * TryPurchaseAppearance, and a completed one ends in UpdateDisplay. The shared state is isUnlocked
 * and currentSelectedIndex: LoadFlags fills both from what is stored, and the press paths change
 * them and write them back.
 */
#include "game/ui/ShopPopup.h"

#include <algorithm>
#include <any>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/CoinBarUI.h"

namespace game {

using engine::Log;

namespace {
const glm::vec4 kEquippedColor{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kOwnedColor{0.0f, 0.0f, 1.0f, 1.0f};
const glm::vec4 kLockedColor{1.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

// UpdateDisplay and the press path index these four arrays without further checks and rely on this
// count: four buttons with three prices give at most 3. The price and status texts are left out,
// so UpdateDisplay tests their sizes itself.
int ShopPopup::LookCount() const {
    const size_t n = std::min({appearanceButtons.size(), appearancePrices.size(), appearanceNames.size(),
                               isUnlocked.size(), static_cast<size_t>(LOOK_COUNT)});
    return static_cast<int>(n);
}

std::string ShopPopup::NameOf(int index) const {
    return index >= 0 && static_cast<size_t>(index) < appearanceNames.size() ? appearanceNames[static_cast<size_t>(index)]
                                                                               : std::string("Unknown");
}

void ShopPopup::Initialize(CoinBarUI* bar) {
    coinBarUI = bar;
    coinsSystem = world().FindFirstObjectOfType<CoinsRewardsSystem>(true);
    // Persistent objects included: the manager lives across scenes.
    appearanceManager = world().FindComponentByTypeName("AppearanceManager", true);
    // The event is reached through the class, not through the system just found, so one
    // subscription is enough however often the lookup above runs.
    if (coinsSystem && !subscribed) {
        CoinsRewardsSystem::OnCoinsChanged().Add(this, &ShopPopup::UpdateCoinsText);
        subscribed = true;
    }
    if (!appearanceManager)
        Log::Warning("AppearanceManager not found - shop appearance features may not work properly");
    // Until the buttons are wired this is left to Start, which ends with the same two calls.
    if (wired) {  // a later opening shows the balance and the looks it opens on
        LoadFlags();
        UpdateDisplay();
    }
}

void ShopPopup::Start() {
    if (!coinsSystem) Initialize(nullptr);
    if (!wired) {
        wired = true;
        if (closeButton) closeButton->onClick.Add(this, &ShopPopup::ClosePopup);
        engine::Ref<ShopPopup> self(this);
        for (size_t i = 0; i < appearanceButtons.size(); ++i)
            if (appearanceButtons[i])
                appearanceButtons[i]->onClick.Add([self, i] {
                    if (self) self->OnAppearanceButton(static_cast<int>(i));
                });
    }
    if (titleText) titleText->SetText("Dino Shop");
    LoadFlags();
    UpdateDisplay();
}

void ShopPopup::OnDestroy() {
    if (subscribed) CoinsRewardsSystem::OnCoinsChanged().Remove(this, &ShopPopup::UpdateCoinsText);
    subscribed = false;
    if (closeButton) closeButton->onClick.Remove(this, &ShopPopup::ClosePopup);
    // These handlers are lambdas, with no member function to name in a Remove call, so the whole
    // list is cleared.
    for (auto& button : appearanceButtons)
        if (button) button->onClick.Clear();
}

// Hiding instead of destroying keeps the wiring and the coin subscription for the next opening.
void ShopPopup::ClosePopup() {
    gameObject().SetActive(false);
    Log::Info("ShopPopup: Popup closed (deactivated)");
}

void ShopPopup::LoadFlags() {
    // Look 0 is owned whatever its flag holds; the others need exactly 1, and an unset flag reads
    // as 0.
    for (int i = 0; i < std::min(static_cast<int>(isUnlocked.size()), LOOK_COUNT); ++i)
        isUnlocked[static_cast<size_t>(i)] = i == 0 || engine::Settings::GetInt(UnlockKey(i), 0) == 1;
    // A look bought in the shop panel is owned here too: a player never pays twice for one look.
    if (coinsSystem)
        for (const DinosaurAppearance& bought : coinsSystem->GetUnlockedAppearances())
            if (bought.id >= 0 && bought.id < std::min(static_cast<int>(isUnlocked.size()), LOOK_COUNT))
                isUnlocked[static_cast<size_t>(bought.id)] = true;
    currentSelectedIndex = AppearanceManager::SavedSelection();
}

void ShopPopup::UpdateCoinsText(int totalCoins) {
    if (currentCoinsText) currentCoinsText->SetText("Coins: " + std::to_string(totalCoins));
}

void ShopPopup::UpdateDisplay() {
    if (coinsSystem) UpdateCoinsText(coinsSystem->GetTotalCoins());
    for (int i = 0; i < LookCount(); ++i) {
        const size_t k = static_cast<size_t>(i);
        if (k < appearancePriceTexts.size() && appearancePriceTexts[k])
            appearancePriceTexts[k]->SetText(i == 0 ? std::string("FREE") : std::to_string(appearancePrices[k]));
        if (k < appearanceStatusTexts.size() && appearanceStatusTexts[k]) {
            engine::Text& status = *appearanceStatusTexts[k];
            // Being selected is not enough: a saved selection of 2 that is not owned reads
            // "LOCKED".
            if (isUnlocked[k] && i == currentSelectedIndex) {
                status.SetText("EQUIPPED");
                status.color = kEquippedColor;
            } else if (isUnlocked[k]) {
                status.SetText("OWNED");
                status.color = kOwnedColor;
            } else {
                status.SetText("LOCKED");
                status.color = kLockedColor;
            }
        }
        // A locked look stays pressable too, since the press is what buys it; the balance is
        // checked then.
        if (appearanceButtons[k]) appearanceButtons[k]->interactable = true;
    }
}

void ShopPopup::OnAppearanceButton(int index) {
    if (index < 0 || index >= LookCount()) return;
    // Coins, the look's flag and the look worn: one write.
    engine::Settings::Action action;
    // The action above stays in scope across both branches and so spans the Save calls they make.
    if (isUnlocked[static_cast<size_t>(index)])
        EquipAppearance(index);
    else
        TryPurchaseAppearance(index);
}

void ShopPopup::EquipAppearance(int index) {
    const std::string name = NameOf(index);
    // This value stands if the manager is absent, lacks the method or reports no int: the pressed
    // look is then saved and shown as worn. Otherwise the report replaces it: a press on 2 that
    // the manager answers with 0 saves 0 and leaves the mark on look 0.
    int equipped = index;
    if (appearanceManager && appearanceManager->HasMethod("ChangeAppearance")) {
        appearanceManager->CallMethod("ChangeAppearance", {std::any(index), std::any(true)});
        // The manager has the last word: a look it refused is not shown as worn.
        if (const std::optional<std::any> reported = appearanceManager->CallMethod("GetCurrentAppearanceIndex"))
            if (const int* now = std::any_cast<int>(&*reported)) equipped = *now;
        if (equipped == index)
            Log::Info("Equipped appearance: " + name + " - the dinosaurs in play wear it at once");
        else
            Log::Warning("ShopPopup: " + name + " could not be equipped; " + NameOf(equipped) + " stays on");
    } else if (appearanceManager) {
        Log::Warning("AppearanceManager.ChangeAppearance method not found");
    } else {
        Log::Warning("AppearanceManager not available - cannot equip appearance");
    }
    currentSelectedIndex = equipped;
    engine::Settings::SetInt("SelectedAppearance", currentSelectedIndex);
    engine::Settings::Save();
    UpdateDisplay();
}

void ShopPopup::TryPurchaseAppearance(int index) {
    if (index == 0) return;  // the default look is never sold
    const size_t k = static_cast<size_t>(index);
    const int price = appearancePrices[k];
    // Without a coins system the balance counts as 0. The test below lets an exact match through:
    // 1000 coins are enough for a price of 1000, 999 are not.
    const int balance = coinsSystem ? coinsSystem->GetTotalCoins() : 0;
    if (balance < price) {
        Log::Info("Not enough coins! Need " + std::to_string(price) + ", have " + std::to_string(balance));
        return;
    }
    // Owned only once paid for: a spend the ledger refused (or no ledger) unlocks nothing.
    if (!coinsSystem || !coinsSystem->SpendCoins(price)) return;
    // Set before EquipAppearance, whose redraw would otherwise still show the look as "LOCKED".
    isUnlocked[k] = true;
    // Writes the flags of the other looks as well, so one that LoadFlags took from the coins
    // system's list gets its own flag here.
    for (int i = 0; i < std::min(static_cast<int>(isUnlocked.size()), LOOK_COUNT); ++i)
        engine::Settings::SetInt(UnlockKey(i), isUnlocked[static_cast<size_t>(i)] ? 1 : 0);
    engine::Settings::Save();
    EquipAppearance(index);
    Log::Info("Purchased and equipped appearance: " + NameOf(index) + " for " + std::to_string(price) + " coins");
}

}  // namespace game
