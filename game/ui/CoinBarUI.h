// CoinBarUI: the coin counter with its two buttons, one for the coin packs and one for the shop popup.
//
// Contract:
//  - Before the first frame: finds the scene's coins system, wires the two buttons (a missing one is
//    reported), shows the balance and follows OnCoinsChanged, and hides both popups.
//  - Opening one popup closes both first, so at most one is shown; the opened popup's object is sent
//    "Initialize" with this bar (no receiver needed).
//  - AddCoins grants coins from outside play (the coin packs) through AddCoinsPublic, which saves them;
//    a pack the balance cannot hold in full is refused (false).
//  - While one of its popups is open in a level being played, the level stands still (time scale
//    0), as on the pause screen; a popup's closing keeps its click off the board (PressGuard).
//  - More buttons may open the coin packs (packButtons: the purchase popup's own, since the bar
//    lies under its shade); they are wired and hidden with the bar's.
//  - The shop button's picture wears the look the dinosaurs wear, and follows a change.
//  - In a level tried out from the editor the bar and its popups are hidden.
// Callers: its buttons, the coin-pack popup (AddCoins), scene controls (the Close operations).
#pragma once

#include "engine/World.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class ModelImage;
class Text;
}  // namespace engine

namespace game {

class CoinsRewardsSystem;
class LevelController;

class CoinBarUI : public engine::Component {
public:
    ENGINE_TYPE(CoinBarUI)
    ENGINE_METHODS(engine::Component, engine::Method("TestShopButton", &CoinBarUI::TestShopButton),
                   engine::Method("TestAddCoinsButton", &CoinBarUI::TestAddCoinsButton),
                   engine::Method("TestCloseAllPopups", &CoinBarUI::TestCloseAllPopups),
                   engine::Method("CheckReferences", &CoinBarUI::CheckReferences))

    // ---- references wired per scene
    engine::Ref<engine::Text> coinText;                // the balance, a plain integer
    engine::Ref<engine::Button> addCoinsButton;        // opens the coin-pack popup
    engine::Ref<engine::Button> shopButton;            // opens the shop popup
    engine::Ref<engine::GameObject> buyCoinsPopupObject;  // carries BuyCoinsPopup
    engine::Ref<engine::GameObject> shopPopupObject;      // carries ShopPopup
    engine::Ref<CoinsRewardsSystem> coinsSystem;       // found before the first frame
    std::vector<engine::Ref<engine::Button>> packButtons;  // more buttons that open the coin packs
    engine::Ref<engine::ModelImage> shopLook;          // the shop button's dinosaur
    std::vector<std::string> lookModels;               // its model for each look, by index

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    bool PopupOpen() const;

    void ShowBuyCoinsPopup();
    void ShowShopPopup();
    void CloseAllPopups();
    void CloseBuyCoinsPopup();
    void CloseShopPopup();
    // False (and nothing added) when there is no coins system.
    bool AddCoins(int amount);

    // ---- developer commands ("Test Shop Button", "Test Add Coins Button", "Test Close All
    // Popups", "Check References")
    void TestShopButton();
    void TestAddCoinsButton();
    void TestCloseAllPopups();
    void CheckReferences();

private:
    void UpdateCoinText(int totalCoins);
    void ShowWornLook();
    void Open(engine::GameObject* popup, const char* what);
    bool subscribed = false;
    bool wasOpen = false;
    bool holdingClock = false;
    engine::Ref<LevelController> level;
};

}  // namespace game
