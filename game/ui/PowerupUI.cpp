/*
 * Runs the freeze button: a click either spends a use and freezes the timer, or opens the refill
 * popup, whose callback fills the uses up again. Awake finds the controllers and loads the count;
 * currentFreezeTimerUses is then the working copy, handed to SaveUses after each change. Update
 * redraws the button from that count and the controller's frozen state.
 * ChangeTimerColorDuringFreeze runs as a task beside the freeze and recolours the countdown for
 * the same duration.
 */
#include "game/ui/PowerupUI.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/data/Data.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/PowerupController.h"
#include "game/ui/BuyItemPopup.h"
#include "game/ui/Trial.h"
#include "game/ui/UIController.h"

namespace game {

using engine::Log;

void PowerupUI::Awake() {
    powerupController = world().FindFirstObjectOfType<PowerupController>();
    uiController = world().FindFirstObjectOfType<UIController>();
    levelController = world().FindFirstObjectOfType<LevelController>();
    if (freezeTimerButton) freezeTimerButton->onClick.Add(this, &PowerupUI::OnFreezeTimerButtonClicked);
    // A trial has uses of its own, and no refill: the player's saved uses are not its to spend.
    trial = InEditorTrial();
    // The trial flag must be set before this line, as it picks where the count comes from. A saved
    // count below 0 is raised to 0.
    currentFreezeTimerUses =
        trial ? maxFreezeTimerUses : std::max(0, engine::Settings::GetInt(FREEZE_TIMER_USES_KEY, maxFreezeTimerUses));
}

void PowerupUI::Start() { UpdateFreezeTimerUI(); }

void PowerupUI::Update() { UpdateFreezeTimerUI(); }

void PowerupUI::OnDestroy() {
    if (freezeTimerButton) freezeTimerButton->onClick.Remove(this, &PowerupUI::OnFreezeTimerButtonClicked);
}

void PowerupUI::UpdateFreezeTimerUI() {
    if (!freezeTimerButton) return;
    const bool frozen = powerupController && powerupController->IsTimerFrozen();
    freezeTimerButton->interactable = !frozen;
    if (freezeTimerUsesText) freezeTimerUsesText->SetText(std::to_string(currentFreezeTimerUses));
    // Frozen is tested first: freezing with the last use shows cyan, and grey comes only when the
    // freeze ends.
    if (auto* image = freezeTimerButton->GetComponent<engine::Image>())
        image->color = frozen ? FROZEN_COLOR : currentFreezeTimerUses <= 0 ? EMPTY_COLOR : READY_COLOR;
}

void PowerupUI::OnFreezeTimerButtonClicked() {
    if (levelController && levelController->CurrentState() != GameState::Playing) return;
    // A press during a freeze returns before the count is touched, so no use is lost to it.
    if (powerupController && powerupController->IsTimerFrozen()) return;
    if (currentFreezeTimerUses > 0) {
        OnFreezeTimerPurchased();
        return;
    }
    if (!buyItemPopup || trial) return;
    // The callback runs later, from the popup; the Ref lets it do nothing if this component is
    // gone by then.
    engine::Ref<PowerupUI> self(this);
    buyItemPopup->ShowPopup("Refill Freeze Timer",
                            "Get " + std::to_string(maxFreezeTimerUses) + " more uses to freeze timer for " +
                                ShortNumber(freezeTimerDuration) + " seconds each",
                            freezeTimerRefillCost, freezeTimerIcon, [self] {
                                if (self) self->OnFreezeTimerRefillPurchased();
                            });
}

void PowerupUI::OnFreezeTimerPurchased() {
    if (currentFreezeTimerUses > 0) {
        --currentFreezeTimerUses;
        SaveUses();
    }
    if (powerupController) {
        powerupController->FreezeTimer(freezeTimerDuration);
        if (uiController) StartTask(ChangeTimerColorDuringFreeze());
    }
    UpdateFreezeTimerUI();
    Log::Info("Freeze timer activated for " + ShortNumber(freezeTimerDuration) + " seconds!");
}

void PowerupUI::OnFreezeTimerRefillPurchased() {
    // Sets the count to the maximum instead of adding to it; the popup is offered only at 0 uses.
    currentFreezeTimerUses = maxFreezeTimerUses;
    SaveUses();
    UpdateFreezeTimerUI();
    Log::Info("Freeze timer refilled to " + std::to_string(maxFreezeTimerUses) + " uses!");
}

// Saved at once: a refill bought with coins must outlive a crash right after it.
void PowerupUI::SaveUses() {
    if (trial) return;
    engine::Settings::SetInt(FREEZE_TIMER_USES_KEY, currentFreezeTimerUses);
    engine::Settings::Save();
}

engine::Task PowerupUI::ChangeTimerColorDuringFreeze() {
    if (uiController) {
        uiController->SetTimerColorOverride(TIMER_FROZEN_COLOR);
        RefreshTimerLabel();
    }
    co_await engine::Seconds(freezeTimerDuration);
    // Tested again because the controller may have been destroyed during the wait.
    if (uiController) {
        uiController->ClearTimerColorOverride();
        RefreshTimerLabel();
    }
}

// The countdown writes its label only on the ticks a freeze skips: the player sees the freeze begin
// and end only if the label is written then too.
void PowerupUI::RefreshTimerLabel() {
    if (uiController && levelController && levelController->GetLevelData())
        uiController->SetTimerText(levelController->currentTime);
}

}  // namespace game
