// The two power-up buttons on the HUD's bottom bar and the components that drive them.
#pragma once

#include "engine/World.h"

namespace game {

class PowerupController;
class PowerupUI;
class ShowHintsUI;
class BuyItemPopup;

struct PowerupButtons {
    PowerupController* controller = nullptr;
    PowerupUI* freeze = nullptr;
    ShowHintsUI* hints = nullptr;

    // Both refills are bought through this popup; without one an empty power-up does nothing.
    void SellRefillsThrough(BuyItemPopup* popup) const;
};

// The freeze button at the bar's left end and the hints button at its right end, each a white
// pill with its icon and its count of uses left; the components live on their own object, which
// stays active while the bar comes and goes. Leaves the middle of the bar, kBarMiddleWidth
// reference pixels, for the bar's own label.
PowerupButtons BuildPowerupButtons(engine::World& world, engine::GameObject* bar);
inline constexpr float kBarMiddleWidth = 284.0f;

}  // namespace game
