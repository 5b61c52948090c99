// ShopAppearanceItem: one entry of the shop panel: the look's picture, its name, its price, and either
// a buy button (not owned) or the owned mark, which reads "EQUIPPED" while the appearance manager
// reports this look as worn.
//
// Contract:
//  - Shows one DinosaurAppearance record, shared with the coins system; buying goes through the
//    panel's BuyAppearance.
//  - UpdateDisplay: the buy button only while not owned, interactable and green exactly when the
//    scene's coins system says it can be bought; the picture fully opaque when owned, at 0.7 when not.
// Callers: the shop panel.
#pragma once

#include "engine/World.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace engine {
class Button;
class Image;
class ModelImage;
class Text;
}  // namespace engine

namespace game {

class ShopUI;

class ShopAppearanceItem : public engine::Component {
public:
    ENGINE_TYPE(ShopAppearanceItem)

    // ---- references wired by the entry template
    engine::Ref<engine::Image> appearanceImage;       // the record's sprite (a plain tile without one)
    engine::Ref<engine::ModelImage> appearanceModel;  // the look itself, drawn by the renderer
    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> priceText;              // "{0} Coins"
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::GameObject> unlockedIndicator;  // shown when owned
    engine::Ref<engine::Text> stateText;              // inside the indicator: "OWNED" or "EQUIPPED"

    void OnDestroy() override;

    void Initialize(DinosaurAppearance& appearance, ShopUI* shop);
    void UpdateDisplay();
    DinosaurAppearance* GetAppearance() const { return appearance; }

private:
    DinosaurAppearance* appearance = nullptr;  // owned by the coins system's configured list
    engine::Ref<ShopUI> shopUI;
};

}  // namespace game
