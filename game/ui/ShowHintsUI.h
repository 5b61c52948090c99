// ShowHintsUI: the hints power-up's button on the HUD, its count of uses left, its refill and the
// hints themselves.
//
//  - A press with uses left spends one ("ShowHintsUses", saved at once) and, for hintDisplayDuration
//    seconds, every dinosaur of the portal's current colour shows its hint; then every dinosaur hides
//    it. A press while hints are on spends nothing. With none left it offers a refill of
//    maxShowHintsUses for showHintsRefillCost coins through the purchase popup; without a popup
//    nothing happens.
//  - The button does nothing unless the level is Playing (the extra-time offer keeps its popup).
//  - The button is grey at 0 uses (still pressable, to buy a refill), white otherwise.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class LevelController;
class BuyItemPopup;

class ShowHintsUI : public engine::Component {
public:
    ENGINE_TYPE(ShowHintsUI)
    ENGINE_METHODS(engine::Component, engine::Method("DeactivateHints", &ShowHintsUI::DeactivateHints))

    static constexpr const char* SHOW_HINTS_USES_KEY = "ShowHintsUses";
    static constexpr glm::vec4 EMPTY_COLOR{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr glm::vec4 READY_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

    // Per-scene settings.
    engine::Ref<engine::Button> showHintsButton;
    engine::Ref<engine::Text> showHintsUsesText;
    std::string showHintsIcon;  // sprite shown in the refill popup
    int showHintsRefillCost = 500;
    int maxShowHintsUses = 3;
    float hintDisplayDuration = 5.0f;
    engine::Ref<BuyItemPopup> buyItemPopup;

    // Found at creation.
    engine::Ref<LevelController> levelController;

    int currentShowHintsUses = 3;
    bool trial = false;  // a level tried out from the editor
    bool isShowingHints = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void UpdateShowHintsUI();
    void OnShowHintsButtonClicked();
    void DeactivateHints();

private:
    void UseShowHints();
    void ActivateHints();
    void OnShowHintsRefillPurchased();
    void SaveUses();
};

}  // namespace game
