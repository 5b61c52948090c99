#include "game/ui/BuyItemPopup.h"

#include <utility>

#include "engine/Settings.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/PressGuard.h"

namespace game {

using engine::Log;

void BuyItemPopup::Awake() {
    if (!audioSource) {
        audioSource = gameObject().GetComponent<engine::AudioSource>();
        if (!audioSource) audioSource = gameObject().AddComponent<engine::AudioSource>();
    }
    if (confirmButton) confirmButton->onClick.Add(this, &BuyItemPopup::OnConfirmClicked);
    if (cancelButton) cancelButton->onClick.Add(this, &BuyItemPopup::OnCancelClicked);
    // Only the scene's working ledger: a trial's switched-off one must never be charged.
    coinsSystem = world().FindFirstObjectOfType<CoinsRewardsSystem>();
    CoinsRewardsSystem::OnCoinsChanged().Add(this, &BuyItemPopup::OnCoinsChanged);
}

void BuyItemPopup::OnDestroy() {
    CoinsRewardsSystem::OnCoinsChanged().Remove(this, &BuyItemPopup::OnCoinsChanged);
    if (confirmButton) confirmButton->onClick.Remove(this, &BuyItemPopup::OnConfirmClicked);
    if (cancelButton) cancelButton->onClick.Remove(this, &BuyItemPopup::OnCancelClicked);
}

engine::GameObject& BuyItemPopup::Root() const { return popupRoot ? *popupRoot : gameObject(); }

bool BuyItemPopup::IsOpen() const { return Root().activeSelf(); }

bool BuyItemPopup::ShowPopup(const std::string& title, const std::string& description, int cost,
                             const std::string& icon, Callback onConfirmCallback, Callback onCancelCallback) {
    if (IsOpen()) {
        // The open client keeps its answer: a second one would leave the first waiting for ever.
        Log::Warning("BuyItemPopup: already open for \"" + (titleText ? titleText->text() : std::string()) +
                     "\"; \"" + title + "\" ignored");
        return false;
    }
    itemCost = cost;
    onConfirm = std::move(onConfirmCallback);
    onCancel = std::move(onCancelCallback);

    if (titleText) titleText->SetText(title);
    if (descriptionText) descriptionText->SetText(description);
    if (costText) costText->SetText(std::to_string(cost));
    if (itemIcon && !icon.empty()) itemIcon->sprite = icon;
    ShowBalance();
    // A shortfall named for an earlier price would be wrong for this one.
    if (notEnoughCoinsText) notEnoughCoinsText->gameObject().SetActive(false);

    Root().SetActive(true);
    PlayOnce(buttonClickClip);
    return true;
}

void BuyItemPopup::ShowBalance() {
    if (!coinsSystem) return;
    const int balance = coinsSystem->GetTotalCoins();
    if (currentCoinsText) currentCoinsText->SetText("Current: " + std::to_string(balance));
    if (confirmButton) {
        const bool shortOfCoins = balance < itemCost;
        confirmButton->interactable = !shortOfCoins;
        if (auto* image = confirmButton->gameObject().GetComponent<engine::Image>())
            image->color = shortOfCoins ? glm::vec4(0.5f, 0.5f, 0.5f, 1.0f) : glm::vec4(1.0f);
    }
}

void BuyItemPopup::OnCoinsChanged(int) {
    // Coins bought over the open popup (the packs its "+" opens) make Confirm live.
    if (!IsOpen()) return;
    ShowBalance();
    if (notEnoughCoinsText && coinsSystem && coinsSystem->GetTotalCoins() >= itemCost)
        notEnoughCoinsText->gameObject().SetActive(false);
}

void BuyItemPopup::HidePopup() {
    const bool wasOpen = IsOpen();
    Root().SetActive(false);
    if (wasOpen) PressGuard::AfterModalClosed(world());
}

void BuyItemPopup::Withdraw() {
    onConfirm = {};
    onCancel = {};
    HidePopup();
}

void BuyItemPopup::OnConfirmClicked() {
    // The coins and what they bought (time, power-up uses) reach the disk together or not at all.
    engine::Settings::Action action;
    if (!coinsSystem) {
        Log::Error("CoinsRewardsSystem not found!");
        return;
    }
    if (coinsSystem->GetTotalCoins() >= itemCost) {
        if (!coinsSystem->SpendCoins(itemCost)) {
            PlayOnce(purchaseFailClip);
            return;
        }
        if (purchaseSuccessClip) PlayOnce(purchaseSuccessClip);
        // Taken before the call: the callback may open the popup again for its next client.
        Callback granted = std::move(onConfirm);
        onConfirm = {};
        onCancel = {};
        HidePopup();
        if (granted) granted();
        return;
    }
    if (notEnoughCoinsText) {
        notEnoughCoinsText->gameObject().SetActive(true);
        notEnoughCoinsText->SetText("Not enough coins! You need " + std::to_string(itemCost) + " coins.");
    }
    PlayOnce(purchaseFailClip);
}

void BuyItemPopup::OnCancelClicked() {
    PlayOnce(buttonClickClip);
    // Same order as on confirm: take the callback, clear both, hide, then call, so a cancel
    // handler can open the popup again.
    Callback declined = std::move(onCancel);
    onConfirm = {};
    onCancel = {};
    HidePopup();
    if (declined) declined();
}

void BuyItemPopup::PlayOnce(const std::shared_ptr<engine::AudioClip>& clip) {
    if (clip && audioSource) audioSource->PlayOneShot(clip);
}

}  // namespace game
