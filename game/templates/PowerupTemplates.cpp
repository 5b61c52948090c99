/*
 * Builds the freeze and hints buttons on a given bar, together with the components that run them.
 * MakeButton produces only the visible pill and returns its button and count text, which
 * BuildPowerupButtons stores in the matching component. The components share one separate object,
 * and the returned struct lets the caller connect the refill popup afterwards.
 */
#include "game/templates/PowerupTemplates.h"

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/PowerupController.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/BuyItemPopup.h"
#include "game/ui/PowerupUI.h"
#include "game/ui/ShowHintsUI.h"

namespace game {

using engine::GameObject;

namespace {

constexpr glm::vec2 kButtonSize{96.0f, 68.0f};
// On a bar of 540 the buttons and insets take 2 × (8 + 96) = 208 and leave 332; kBarMiddleWidth,
// at 284, keeps 24 clear on each side. Change these values together.
constexpr float kBarInset = 8.0f;
constexpr glm::vec4 kCountColor{0.14f, 0.19f, 0.34f, 1.0f};

struct PowerupButton {
    engine::Button* button = nullptr;
    engine::Text* uses = nullptr;
};

// A pill the size of a thumb: the icon on its left half, the uses left on its right half. The
// pill's own colour is the power-up's state (white, grey when empty, cyan while frozen).
PowerupButton MakeButton(engine::World& world, GameObject* bar, const std::string& name, bool leftEnd,
                         const std::string& icon, glm::vec4 iconColor) {
    // The pivot lies on the same edge as the anchor, so the inset is +8 at the left end and -8 at
    // the right.
    const ui::Anchor end = leftEnd ? ui::Anchor{{0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}}
                                   : ui::Anchor{{1.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.5f}};
    GameObject* o = ui::Panel(world, bar, name, end, {leftEnd ? kBarInset : -kBarInset, 0.0f}, kButtonSize,
                              glm::vec4(1.0f), "Pill");
    PowerupButton made;
    made.button = o->AddComponent<engine::Button>();
    // These pivots are central, so offsets give centres: the icon spans 8 to 52 of the 96 and the
    // count 50 to 90.
    constexpr ui::Anchor kLeftHalf{{0.0f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
    constexpr ui::Anchor kRightHalf{{1.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}};
    GameObject* iconObject = ui::Panel(world, o, name + "Icon", kLeftHalf, {30.0f, 0.0f}, {44.0f, 44.0f}, iconColor, icon);
    iconObject->GetComponent<engine::Image>()->raycastTarget = false;
    made.uses = ui::Label(world, o, name + "Uses", kRightHalf, {-26.0f, 0.0f}, {40.0f, 56.0f}, "3", 32.0f, kCountColor, true);
    return made;
}

}  // namespace

PowerupButtons BuildPowerupButtons(engine::World& world, GameObject* bar) {
    PowerupButtons out;
    GameObject* powerups = world.CreateObject("Powerups");
    out.controller = powerups->AddComponent<PowerupController>();

    const PowerupButton freeze = MakeButton(world, bar, "FreezeTimerButton", true, "Snowflake", {0.16f, 0.5f, 0.92f, 1.0f});
    out.freeze = powerups->AddComponent<PowerupUI>();
    out.freeze->freezeTimerButton = freeze.button;
    out.freeze->freezeTimerUsesText = freeze.uses;
    out.freeze->freezeTimerIcon = "Snowflake";

    const PowerupButton hints = MakeButton(world, bar, "ShowHintsButton", false, "Bulb", {0.98f, 0.7f, 0.1f, 1.0f});
    out.hints = powerups->AddComponent<ShowHintsUI>();
    out.hints->showHintsButton = hints.button;
    out.hints->showHintsUsesText = hints.uses;
    out.hints->showHintsIcon = "Bulb";
    return out;
}

void PowerupButtons::SellRefillsThrough(BuyItemPopup* popup) const {
    // A component that was not built is skipped.
    if (freeze) freeze->buyItemPopup = popup;
    if (hints) hints->buyItemPopup = popup;
}

}  // namespace game
