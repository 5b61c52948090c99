/*
 * On Start, switches on the child "Cube" when the cell's spawner is an editor variant; a missing
 * spawner or child is skipped.
 */
#include "game/gameplay/grid/cells/InvalidCell.h"

#include "game/gameplay/grid/GridController.h"

namespace game {

void InvalidCell::Start() {
    if (spawner && spawner->IsEditorVariant()) ShowDebugMesh();
}

void InvalidCell::ShowDebugMesh() {
    if (engine::GameObject* cube = gameObject().FindChild("Cube")) cube->SetActive(true);
}

}  // namespace game
