// ShopUI: the shop panel, built on the coins system's own appearance records and retry tokens.
//
// Contract:
//  - Before the first frame: finds the coins system, wires its buttons, hears OnCoinsChanged,
//    OnRetryTokensChanged and OnAppearanceUnlocked, builds one entry per configured appearance
//    (availableAppearances, in order), and closes the panel. Without a coins system it builds and
//    shows nothing.
//  - A configured appearance whose id is in the saved unlockedAppearances counts as owned from the
//    start, so a player who comes back is never asked to pay twice.
//  - Buying marks the record unlocked; it does not equip anything. Entry k's buy button is named
//    "BuyAppearanceButton{k}".
// Callers: its buttons; scene controls (ShowStatus, HideStatus, OnLevelCoinsChanged).
#pragma once

#include <string>
#include <vector>

#include "engine/World.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class ShopAppearanceItem;

class ShopUI : public engine::Component {
public:
    ENGINE_TYPE(ShopUI)

    static constexpr const char* BUY_BUTTON_PREFIX = "BuyAppearanceButton";

    // ---- references wired per scene
    engine::Ref<engine::GameObject> shopPanel;
    engine::Ref<engine::Button> shopButton;
    engine::Ref<engine::Button> closeShopButton;
    engine::Ref<engine::Text> totalCoinsText;        // "Coins: {0}"
    engine::Ref<engine::Text> retryTokensText;       // "Retry Tokens: {0}"
    engine::Ref<engine::GameObject> appearanceItemsParent;
    engine::Prefab appearanceItemPrefab;
    engine::Ref<engine::Button> buyRetryTokenButton;
    engine::Ref<engine::Text> retryTokenPriceText;   // "100 Coins"
    engine::Ref<engine::GameObject> statusPanel;
    engine::Ref<engine::Text> currentLevelCoinsText; // "Level Coins: {0}"
    engine::Ref<engine::Text> statusTotalCoinsText;  // "Total: {0}"
    // The model of each look by appearance id, for the entries' pictures; an id past it shows none.
    std::vector<std::string> appearanceModels;
    float itemSpacing = 124.0f;                      // entries stand one under the other, this far apart

    engine::Ref<CoinsRewardsSystem> coinsSystem;     // found before the first frame
    std::vector<engine::Ref<ShopAppearanceItem>> appearanceItems;
    bool isShopOpen = false;

    void Start() override;
    void OnDestroy() override;

    void OpenShop();
    void CloseShop();
    void BuyRetryToken();
    bool BuyAppearance(DinosaurAppearance& appearance);
    void ShowStatus();
    void HideStatus();
    void OnLevelCoinsChanged();

    std::string ModelFor(int appearanceId) const;

private:
    void InitializeShop();
    void MarkWhatIsOwned();
    void UpdateShopDisplay();
    void UpdateCoinsDisplay(int totalCoins);
    void UpdateRetryTokens(int tokens);
    void OnAppearanceUnlocked(const DinosaurAppearance& appearance);
    bool subscribed = false;
};

}  // namespace game
