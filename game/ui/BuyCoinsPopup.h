// BuyCoinsPopup: the four coin packs. The store is simulated: a press logs the attempt and grants
// the pack's coins at once, through the coin bar that opened the popup, which saves them.
//
// Contract:
//  - Initialize (sent by the coin bar at each opening) keeps the bar, wires the buttons the first time
//    only, sets the title "Buy Coins" and the four fallback prices.
//  - A pack whose coins could not be added (no coin bar, or a bar without a coins system) is
//    reported as an error and the popup stays open; a granted pack closes it.
//  - A pack the balance cannot hold in full (the 32-bit ceiling) is refused whole: the popup stays
//    open and says so in "CoinPackMessage"; nothing is added.
// Callers: the coin bar (Initialize, by name), its own buttons.
#pragma once

#include <string>
#include <string_view>

#include "engine/World.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class CoinBarUI;

class BuyCoinsPopup : public engine::Component {
public:
    ENGINE_TYPE(BuyCoinsPopup)
    ENGINE_METHODS(engine::Component, engine::Method("Initialize", &BuyCoinsPopup::Initialize),
                   engine::Method("ClosePopup", &BuyCoinsPopup::ClosePopup))

    static constexpr int SMALL_PACK_COINS = 500;
    static constexpr int MEDIUM_PACK_COINS = 1100;
    static constexpr int LARGE_PACK_COINS = 2300;
    static constexpr int MEGA_PACK_COINS = 5500;
    static constexpr const char* SMALL_PACK_PRODUCT_ID = "quarryleap.coins_500";
    static constexpr const char* MEDIUM_PACK_PRODUCT_ID = "quarryleap.coins_1100";
    static constexpr const char* LARGE_PACK_PRODUCT_ID = "quarryleap.coins_2300";
    static constexpr const char* MEGA_PACK_PRODUCT_ID = "quarryleap.coins_5500";

    // ---- references wired per scene
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Button> smallPackButton, mediumPackButton, largePackButton, megaPackButton;
    engine::Ref<engine::Text> smallPackText, mediumPackText, largePackText, megaPackText;  // prices
    engine::Ref<CoinBarUI> coinBarUI;  // the bar that opened the popup; coins are granted through it

    void OnDestroy() override;

    void Initialize(CoinBarUI* bar);
    void ClosePopup();
    void PurchaseCoins(int coinAmount, const std::string& productId);

    // The price shown for a product id: exact match with the four ids, else "$0.00".
    static std::string GetFallbackPrice(std::string_view productId);

private:
    void SetMessage(const std::string& text);
    bool wired = false;
    engine::Ref<engine::Text> message;
};

}  // namespace game
