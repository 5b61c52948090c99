// Shop templates: the coin bar, the coin-pack popup, the shop popup ("Dino Shop"), the shop panel and
// its entries. Sizes are in reference pixels of the 540 × 960 canvas.
//
//   BuildCoinBar          the coin, the balance and two buttons ("AddCoinsButton", "ShopButton") in a
//                         parent's rect; with a balance text given it uses that one (the HUD's)
//   BuyCoinsPopupTemplate BuyCoinsPopup on a full-screen shade: "SmallPackButton",
//                         "MediumPackButton", "LargePackButton", "MegaPackButton",
//                         "CloseCoinsPopupButton"
//   ShopPopupTemplate     ShopPopup on a full-screen shade: "AppearanceButton0" … "AppearanceButton3",
//                         each with its look drawn, "CloseShopPopupButton"
//   ShopEntryTemplate     one ShopAppearanceItem: picture, name, price, buy button, owned mark
//   BuildShopPanel        ShopUI with its panel (closed): "CloseShopPanelButton",
//                         "BuyRetryTokenButton", "BuyAppearanceButton{k}" per entry; opened by the
//                         given button
//   ShopLooks             the four looks' names and models, in appearance order
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class CoinBarUI;
class ShopUI;

struct ShopLook {
    std::string name;   // "Default", "Style A", ...
    std::string model;  // "Dinosaur/Default", ...
};
const std::vector<ShopLook>& ShopLooks();

// The coin bar in `parent`, with its popups on `popupParent` (created there, closed). The pieces sit
// from `origin` (the centre of the coin, in the parent's anchor space) to the right.
CoinBarUI* BuildCoinBar(engine::World& world, engine::GameObject* parent, engine::GameObject* popupParent,
                        glm::vec2 origin, engine::Text* balanceText = nullptr);

engine::Prefab BuyCoinsPopupTemplate();
engine::Prefab ShopPopupTemplate();
engine::Prefab ShopEntryTemplate();
ShopUI* BuildShopPanel(engine::World& world, engine::GameObject* canvas, engine::Button* openButton);

}  // namespace game
