// PowerupUI: the freeze power-up's button on the HUD, its count of uses left and its refill.
//
//  - A press with uses left spends one ("FreezeTimerUses", saved at once), freezes the level timer
//    for freezeTimerDuration seconds and turns the countdown blue for as long; with none left it
//    offers a refill of maxFreezeTimerUses for freezeTimerRefillCost coins through the purchase
//    popup (nothing happens without one).
//  - The button does nothing unless the level is Playing, so it never takes the popup from the
//    extra-time offer, nor spends a use before the tap to start or after the end.
//  - The button is cyan and not interactable while frozen, grey at 0 uses (still pressable, to buy
//    a refill), white otherwise; refreshed every frame.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class PowerupController;
class UIController;
class LevelController;
class BuyItemPopup;

class PowerupUI : public engine::Component {
public:
    ENGINE_TYPE(PowerupUI)

    static constexpr const char* FREEZE_TIMER_USES_KEY = "FreezeTimerUses";
    static constexpr glm::vec4 FROZEN_COLOR{0.0f, 1.0f, 1.0f, 1.0f};
    static constexpr glm::vec4 EMPTY_COLOR{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr glm::vec4 READY_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr glm::vec4 TIMER_FROZEN_COLOR{0.0f, 0.0f, 1.0f, 1.0f};

    // Per-scene settings.
    engine::Ref<engine::Button> freezeTimerButton;
    engine::Ref<engine::Text> freezeTimerUsesText;
    std::string freezeTimerIcon;  // sprite shown in the refill popup
    int freezeTimerRefillCost = 500;
    int maxFreezeTimerUses = 3;
    float freezeTimerDuration = 5.0f;
    engine::Ref<BuyItemPopup> buyItemPopup;

    // Found at creation.
    engine::Ref<PowerupController> powerupController;
    engine::Ref<UIController> uiController;
    engine::Ref<LevelController> levelController;

    int currentFreezeTimerUses = 3;
    bool trial = false;  // a level tried out from the editor

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void UpdateFreezeTimerUI();
    void OnFreezeTimerButtonClicked();

private:
    void OnFreezeTimerPurchased();
    void OnFreezeTimerRefillPurchased();
    void SaveUses();
    engine::Task ChangeTimerColorDuringFreeze();
    void RefreshTimerLabel();
};

}  // namespace game
