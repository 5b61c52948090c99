/*
 * Makes one guard on first use and then reuses it: each closing popup arms it again, and Update
 * hides the sheet once the time is up and no press is held.
 */
#include "game/ui/PressGuard.h"

#include <limits>

#include "engine/Input.h"
#include "engine/ui/Canvas.h"
#include "game/templates/PlayTemplates.h"

namespace game {

void PressGuard::AfterModalClosed(engine::World& world) {
    PressGuard* guard = world.FindFirstObjectOfType<PressGuard>(true);
    if (!guard) {
        // Below every other canvas: only what would go through to the board meets it.
        engine::GameObject* root = ui::Canvas(world, "PressGuard", std::numeric_limits<int>::min() / 2);
        guard = root->AddComponent<PressGuard>();
        guard->sheet = ui::Panel(world, root, "PressGuardSheet", ui::kStretch, {0, 0}, {0, 0}, {0, 0, 0, 0}, "");
    }
    guard->Arm();
}

void PressGuard::Arm() {
    // Unscaled time keeps running at time scale 0, and arming again restarts the 0.3 s.
    closedAt = world().unscaledTime();
    if (sheet) sheet->SetActive(true);
}

bool PressGuard::IsGuarding() const { return sheet && sheet->activeSelf(); }

void PressGuard::Update() {
    if (!IsGuarding()) return;
    const engine::InputState& input = world().input();
    const bool held = input.GetMouseButton(0) || input.GetMouseButtonDown(0) || input.touchCount() > 0;
    // Both conditions must hold: a finger held for 2 s keeps the sheet up until it lifts.
    if (world().unscaledTime() - closedAt >= GUARD_SECONDS && !held) sheet->SetActive(false);
}

}  // namespace game
