/*
 * Runs the coin-pack popup: a press on a pack button goes to PurchaseCoins, which adds the coins
 * through the bar kept by Initialize and closes the popup on success. One table ties each pack's
 * amount, product id and price together and drives both the buttons and their price texts.
 * Initialize has to run before a purchase, since without a bar there is nowhere to put the coins.
 */
#include "game/ui/BuyCoinsPopup.h"

#include <iterator>

#include "engine/Settings.h"
#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/CoinBarUI.h"

namespace game {

using engine::Log;

namespace {
// The texts are pointers to literals and constants that last as long as the program, so a copied
// Pack stays valid inside a click handler.
struct Pack {
    int coins;
    const char* productId;
    const char* price;
};
// The order small, medium, large, mega must match the two pointer arrays in Initialize, which are
// read by the same index. Swapping two rows here alone would make a button sell its neighbour's
// pack.
constexpr Pack kPacks[] = {
    {BuyCoinsPopup::SMALL_PACK_COINS, BuyCoinsPopup::SMALL_PACK_PRODUCT_ID, "$0.99"},
    {BuyCoinsPopup::MEDIUM_PACK_COINS, BuyCoinsPopup::MEDIUM_PACK_PRODUCT_ID, "$4.99"},
    {BuyCoinsPopup::LARGE_PACK_COINS, BuyCoinsPopup::LARGE_PACK_PRODUCT_ID, "$9.99"},
    {BuyCoinsPopup::MEGA_PACK_COINS, BuyCoinsPopup::MEGA_PACK_PRODUCT_ID, "$19.99"},
};
}  // namespace

std::string BuyCoinsPopup::GetFallbackPrice(std::string_view productId) {
    for (const Pack& p : kPacks)
        if (productId == p.productId) return p.price;
    return "$0.00";
}

void BuyCoinsPopup::Initialize(CoinBarUI* bar) {
    coinBarUI = bar;
    engine::Ref<engine::Button>* buttons[] = {&smallPackButton, &mediumPackButton, &largePackButton, &megaPackButton};
    // The popup is initialized again at each opening. Without this guard a second opening would
    // add a second handler, and one press on the 500 pack would grant 1000.
    if (!wired) {
        wired = true;
        if (closeButton) closeButton->onClick.Add(this, &BuyCoinsPopup::ClosePopup);
        engine::Ref<BuyCoinsPopup> self(this);
        for (size_t i = 0; i < std::size(kPacks); ++i)
            if (*buttons[i]) {
                // The handler keeps its own copy of the row, because the loop variables are gone
                // by the time the button is pressed.
                const Pack pack = kPacks[i];
                (*buttons[i])->onClick.Add([self, pack] {
                    if (self) self->PurchaseCoins(pack.coins, pack.productId);
                });
            }
    }
    if (titleText) titleText->SetText("Buy Coins");
    // Clears a refusal left from an earlier opening.
    SetMessage("");
    engine::Ref<engine::Text>* texts[] = {&smallPackText, &mediumPackText, &largePackText, &megaPackText};
    for (size_t i = 0; i < std::size(kPacks); ++i)
        if (*texts[i]) {
            (*texts[i])->SetText("Loading...");
            (*texts[i])->SetText(GetFallbackPrice(kPacks[i].productId));
        }
    Log::Info("BuyCoinsPopup: No store package available - showing fallback prices");
}

void BuyCoinsPopup::OnDestroy() {
    if (closeButton) closeButton->onClick.Remove(this, &BuyCoinsPopup::ClosePopup);
    // The pack handlers test their own handle, so a button that outlives the popup does nothing.
}

void BuyCoinsPopup::ClosePopup() {
    // Only deactivated, not destroyed: the wired handlers and the message label are kept for the
    // next opening.
    gameObject().SetActive(false);
    Log::Info("BuyCoinsPopup: Popup closed (deactivated)");
}

void BuyCoinsPopup::SetMessage(const std::string& text) {
    // The label is made at the first real message; an empty text creates nothing and merely hides
    // a label that already exists.
    if (!message && !text.empty()) {
        engine::GameObject* card = gameObject().FindChild("Card");
        message = ui::Label(world(), card ? card : &gameObject(), "CoinPackMessage", ui::kTop, {0, -476}, {420, 30}, "",
                            18.0f, glm::vec4(0.8f, 0.1f, 0.1f, 1.0f), true);
    }
    if (!message) return;
    message->SetText(text);
    message->gameObject().SetActive(!text.empty());
}

// The amount granted is coinAmount alone; productId only reaches the log, so callers must pass a
// matching pair.
void BuyCoinsPopup::PurchaseCoins(int coinAmount, const std::string& productId) {
    // Lives until the function returns, so the change AddCoins makes to the balance falls within
    // it.
    engine::Settings::Action action;
    Log::Info("Attempting to purchase " + std::to_string(coinAmount) + " coins with product ID: " + productId);
    Log::Info("BuyCoinsPopup: No store package available - simulating the purchase of " + std::to_string(coinAmount) +
              " coins");
    // A pack the balance cannot hold in full is refused whole: nothing is taken for it.
    if (coinBarUI && coinBarUI->coinsSystem && !coinBarUI->coinsSystem->CanHold(coinAmount)) {
        Log::Warning("BuyCoinsPopup: " + std::to_string(coinAmount) + " coins would not fit in the balance; nothing was bought");
        SetMessage("Your balance cannot hold " + std::to_string(coinAmount) + " more coins");
        return;
    }
    // A pack that reached no ledger is no success: the player keeps the popup to try again.
    if (!coinBarUI || !coinBarUI->AddCoins(coinAmount)) {
        Log::Error("BuyCoinsPopup: No coins system - " + std::to_string(coinAmount) + " coins could not be added");
        return;
    }
    Log::Info("Purchase successful! Added " + std::to_string(coinAmount) + " coins.");
    ClosePopup();
}

}  // namespace game
