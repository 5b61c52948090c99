/*
 * Spends, saves and refills a count of hint uses, and switches the dinosaurs' hints on and off. A
 * press goes through OnShowHintsButtonClicked, which either spends a use and activates the hints
 * or opens the refill popup, whose callback restores the count. isShowingHints is raised by
 * ActivateHints and lowered by DeactivateHints, which the engine calls by name after the display
 * time. The trial flag must be set before the count is loaded, since it decides both the starting
 * value and whether anything is saved.
 */
#include "game/ui/ShowHintsUI.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/LevelController.h"
#include "game/ui/BuyItemPopup.h"
#include "game/ui/Trial.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"

namespace game {

using engine::Log;

void ShowHintsUI::Awake() {
    levelController = world().FindFirstObjectOfType<LevelController>();
    if (showHintsButton) showHintsButton->onClick.Add(this, &ShowHintsUI::OnShowHintsButtonClicked);
}

void ShowHintsUI::Start() {
    trial = InEditorTrial();  // uses of its own, no refill
    // With nothing saved the count starts at maxShowHintsUses. A saved -2 becomes 0, while a saved
    // value above the maximum is kept as it is.
    currentShowHintsUses =
        trial ? maxShowHintsUses : std::max(0, engine::Settings::GetInt(SHOW_HINTS_USES_KEY, maxShowHintsUses));
    UpdateShowHintsUI();
}

// Redrawn each frame, so a change made to the public count from elsewhere shows without a call.
void ShowHintsUI::Update() { UpdateShowHintsUI(); }

void ShowHintsUI::OnDestroy() {
    if (showHintsButton) showHintsButton->onClick.Remove(this, &ShowHintsUI::OnShowHintsButtonClicked);
}

void ShowHintsUI::UpdateShowHintsUI() {
    if (!showHintsButton) return;
    showHintsButton->interactable = true;
    if (showHintsUsesText) showHintsUsesText->SetText(std::to_string(currentShowHintsUses));
    if (auto* image = showHintsButton->GetComponent<engine::Image>())
        image->color = currentShowHintsUses <= 0 ? EMPTY_COLOR : READY_COLOR;
}

void ShowHintsUI::OnShowHintsButtonClicked() {
    // Without a level controller the state check is skipped and presses are accepted.
    if (levelController && levelController->CurrentState() != GameState::Playing) return;
    if (currentShowHintsUses > 0) {
        UseShowHints();
        return;
    }
    if (!buyItemPopup || trial) return;  // no refill without the popup: coins are never taken on one press
    // The callback may run after this component is destroyed, so it holds a Ref and tests it
    // instead of capturing this.
    engine::Ref<ShowHintsUI> self(this);
    buyItemPopup->ShowPopup("Refill Hints", "Get " + std::to_string(maxShowHintsUses) + " more hint uses",
                            showHintsRefillCost, showHintsIcon, [self] {
                                if (self) self->OnShowHintsRefillPurchased();
                            });
}

void ShowHintsUI::UseShowHints() {
    // Both checks come before the decrement, so a press while hints are showing costs nothing.
    if (currentShowHintsUses <= 0 || isShowingHints) return;
    --currentShowHintsUses;
    // Saved before the hints start, so the spent use is on record whatever happens while they
    // show.
    SaveUses();
    ActivateHints();
    UpdateShowHintsUI();
    Log::Info("Show hints activated! Remaining uses: " + std::to_string(currentShowHintsUses));
}

void ShowHintsUI::ActivateHints() {
    if (isShowingHints) return;
    isShowingHints = true;
    PortalController* portal = world().FindFirstObjectOfType<PortalController>();
    if (portal && portal->IsPortalReady()) {
        const DinosaurColor color = portal->GetCurrentPortalColor();
        // The hint methods are looked up by name, so a dinosaur without them is passed over.
        for (Dinosaur* d : world().FindObjectsOfType<Dinosaur>())
            if (d->Color() == color && d->HasMethod("ShowHint")) d->CallMethod("ShowHint");
    }
    // Off again after the same time whether or not any dinosaur matched.
    Invoke("DeactivateHints", hintDisplayDuration);
}

void ShowHintsUI::DeactivateHints() {
    if (!isShowingHints) return;
    isShowingHints = false;
    // Goes over the dinosaurs of every colour, because the portal's colour may have changed since
    // the hints were shown.
    for (Dinosaur* d : world().FindObjectsOfType<Dinosaur>())
        if (d->HasMethod("HideHint")) d->CallMethod("HideHint");
}

void ShowHintsUI::OnShowHintsRefillPurchased() {
    // Sets the count rather than adding to it: with a maximum of 3, a refill at 0 gives 3.
    currentShowHintsUses = maxShowHintsUses;
    SaveUses();
    UpdateShowHintsUI();
    Log::Info("Show hints refilled! Current uses: " + std::to_string(currentShowHintsUses));
}

void ShowHintsUI::SaveUses() {
    if (trial) return;
    engine::Settings::SetInt(SHOW_HINTS_USES_KEY, currentShowHintsUses);
    engine::Settings::Save();
}

}  // namespace game
