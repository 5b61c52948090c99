/*
 * Links a cell's tap detector to its board and limits taps and the selection cue to editor boards.
 */
#include "game/gameplay/grid/cells/CellBase.h"

#include "game/gameplay/grid/GridController.h"
#include "game/inputs/TapController.h"

namespace game {

void CellBase::Awake() {
    TapController* tap = GetComponent<TapController>();
    if (!tap) tap = gameObject().AddComponent<TapController>();
    tapController = tap;
    tap->OnTapped.Add(this, &CellBase::HandleTap);
}

void CellBase::OnDestroy() {
    // Undoes the subscription made in Awake, so that the detector does not call a destroyed cell.
    if (tapController) tapController->OnTapped.Remove(this, &CellBase::HandleTap);
}

void CellBase::InitializeCell(Vector2Int pos, GridController* controller) {
    spawner = controller;
    cellPos = pos;
    // Only ever set, so a value already true stays true.
    if (controller && controller->IsEditorVariant()) isInEditor = true;
}

void CellBase::HandleTap() {
    // Taps that come before InitializeCell find no spawner and are dropped.
    if (!isInEditor || !spawner) return;
    spawner->CellTapped(cellPos);
}

void CellBase::CellSelected() {
    if (isInEditor && selectedCue) selectedCue->SetActive(true);
}

void CellBase::CellDeselected() {
    if (isInEditor && selectedCue) selectedCue->SetActive(false);
}

}  // namespace game
