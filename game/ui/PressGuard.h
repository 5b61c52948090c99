// PressGuard: keeps the presses of a click that closed a modal popup off the board.
//
// A quick double or triple click on a popup's button closes the popup with the first click; the
// others would land on the dinosaur drawn under the button. For 0.3 s after a modal popup closes,
// and until the pointer that closed it is up, an invisible sheet under every other canvas takes the
// presses that would reach the board. Buttons of the HUD and of other popups lie over it and work.
// Callers: the popups, when they close (AfterModalClosed).
#pragma once

#include "engine/World.h"

namespace game {

class PressGuard : public engine::Component {
public:
    ENGINE_TYPE(PressGuard)

    static constexpr float GUARD_SECONDS = 0.3f;

    // Arms the scene's guard (made on first use).
    static void AfterModalClosed(engine::World& world);
    bool IsGuarding() const;

    void Update() override;

private:
    void Arm();
    engine::Ref<engine::GameObject> sheet;
    double closedAt = 0.0;
};

}  // namespace game
