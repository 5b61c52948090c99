// ShopPopup: the "Dino Shop", four fixed buttons for the four dinosaur looks. A locked look is bought
// and equipped in one press; an owned one is equipped.
//
// Contract:
//  - Ownership lives in its own flags "AppearanceUnlocked_{0}" (1 = owned; look 0 is owned unless its
//    flag says otherwise); the equipped look is "SelectedAppearance", shared with the appearance
//    manager.
//  - A look is unlocked only after SpendCoins took its price; look 0 is never sold.
//  - Equipping goes through the appearance manager's ChangeAppearance (by name, with the index and
//    true), which restyles the running level's dinosaurs in place. The popup marks a look equipped
//    only when the manager then reports that index; a look the manager refuses leaves the old one.
//  - Index i is the appearance manager's look i; where the popup's arrays differ in length it uses
//    the indexes they all have.
//  - Initialize (sent by the coin bar at each opening) subscribes the coin text once for the life of
//    the popup; the buttons are wired and the flags read before its first frame.
// Callers: the coin bar (Initialize, by name), its own buttons.
#pragma once

#include <string>
#include <vector>

#include "engine/World.h"
#include "game/systems/AppearanceManager.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class CoinBarUI;
class CoinsRewardsSystem;

class ShopPopup : public engine::Component {
public:
    ENGINE_TYPE(ShopPopup)
    ENGINE_METHODS(engine::Component, engine::Method("Initialize", &ShopPopup::Initialize),
                   engine::Method("ClosePopup", &ShopPopup::ClosePopup))

    static constexpr const char* UNLOCK_KEY_PREFIX = AppearanceManager::UNLOCK_KEY_PREFIX;
    static constexpr int LOOK_COUNT = AppearanceManager::LOOK_COUNT;

    // ---- references and settings wired per scene
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Text> titleText;        // "Dino Shop"
    engine::Ref<engine::Text> currentCoinsText; // "Coins: {0}"
    std::vector<engine::Ref<engine::Button>> appearanceButtons = std::vector<engine::Ref<engine::Button>>(4);
    std::vector<engine::Ref<engine::Text>> appearancePriceTexts = std::vector<engine::Ref<engine::Text>>(4);
    std::vector<engine::Ref<engine::Text>> appearanceStatusTexts = std::vector<engine::Ref<engine::Text>>(4);
    std::vector<int> appearancePrices = {100, 1000, 2000, 3000};  // index 0 is never sold
    std::vector<std::string> appearanceNames = {"Default", "Style A", "Style B", "Style C"};
    std::vector<bool> isUnlocked = {true, false, false, false};   // replaced by the stored flags
    int currentSelectedIndex = 0;

    // ---- found by Initialize
    engine::Ref<CoinsRewardsSystem> coinsSystem;
    engine::Ref<engine::Component> appearanceManager;  // the component whose type name is "AppearanceManager"
    engine::Ref<CoinBarUI> coinBarUI;                   // kept only

    void Start() override;
    void OnDestroy() override;

    void Initialize(CoinBarUI* bar);
    void ClosePopup();
    void UpdateDisplay();

    // The flag key of look `index`.
    static std::string UnlockKey(int index) { return UNLOCK_KEY_PREFIX + std::to_string(index); }

private:
    void OnAppearanceButton(int index);
    void EquipAppearance(int index);
    void TryPurchaseAppearance(int index);
    void LoadFlags();
    void UpdateCoinsText(int totalCoins);
    // The indexes every array has.
    int LookCount() const;
    std::string NameOf(int index) const;

    bool subscribed = false;
    bool wired = false;
};

}  // namespace game
