/*
 * Holds the edited level as three collections keyed by position, plus one record for the remaining
 * fields, and builds the board from them. A setter writes to a collection and calls Rebuild, which
 * gathers the level through GetLevelData and hands it to ConstructGrid; that empties the
 * collections, refills them and builds the board anew. Cells and objects therefore have to be
 * looked up again after an edit.
 */
#include "game/editor/EditorGridController.h"

#include "engine/Physics.h"
#include "game/gameplay/grid/cells/CellBase.h"
#include "game/gameplay/grid/objects/Tunnel.h"

namespace game {

void EditorGridController::ConstructGrid(const LevelData& levelData) {
    // A copy first: the caller's record may be our own currentLevelData or a record we hand out.
    const LevelData level = levelData;
    editorDinosaurs.Clear();
    editorTunnels.Clear();
    editorInvalidCells.Clear();
    ClearBoard();
    currentLevelData = level;
    hasLevel_ = true;
    for (const auto& cell : level.invalidCells) editorInvalidCells.Set(cell.ToVector2Int(), true);
    for (const auto& dinosaur : level.dinosaurs) editorDinosaurs.Set({dinosaur.x, dinosaur.y}, dinosaur);
    for (const auto& tunnel : level.tunnels) editorTunnels.Set({tunnel.x, tunnel.y}, tunnel);
    GridController::ConstructGrid(level);
    // Taps go through a tunnel to its cell, as they go through dinosaurs: the cell is what is edited.
    for (const auto& [pos, tunnel] : tunnels)
        if (tunnel)
            if (auto* box = tunnel->GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
}

LevelData EditorGridController::GetLevelData() const {
    // Brings along the grid size, ships, time limit and bench slots. Its three tile lists can lag
    // behind the collections after a setter, so they are emptied and refilled.
    LevelData copy = currentLevelData;
    copy.invalidCells.clear();
    copy.dinosaurs.clear();
    copy.tunnels.clear();
    for (const auto& [pos, unused] : editorInvalidCells) copy.invalidCells.push_back(SerializableVector2Int::FromVector2Int(pos));
    for (const auto& [pos, dinosaur] : editorDinosaurs) copy.dinosaurs.push_back(dinosaur);
    for (const auto& [pos, tunnel] : editorTunnels) copy.tunnels.push_back(tunnel);
    return copy;
}

void EditorGridController::CellTapped(Vector2Int cellPos) {
    if (IsInEditMode) OnTileSelected.Invoke(cellPos);
}

void EditorGridController::OnTileClicked(Vector2Int position) { OnTileSelected.Invoke(position); }

TileType EditorGridController::TileTypeAt(Vector2Int position) const {
    // A loaded record can have a hole under an object; the hole is then reported first, and a
    // tunnel before a dinosaur.
    if (editorInvalidCells.Contains(position)) return TileType::Invalid;
    if (editorTunnels.Contains(position)) return TileType::Tunnel;
    if (editorDinosaurs.Contains(position)) return TileType::Dinosaur;
    return TileType::Empty;
}

void EditorGridController::SetTileType(Vector2Int position, TileType type) {
    // Erasing from all three first leaves the cell in at most one collection, and is all that
    // Empty needs. It also means that choosing Dinosaur on a dinosaur resets it to red and not
    // hidden.
    editorDinosaurs.Erase(position);
    editorTunnels.Erase(position);
    editorInvalidCells.Erase(position);
    switch (type) {
        case TileType::Empty: break;
        case TileType::Invalid: editorInvalidCells.Set(position, true); break;
        case TileType::Dinosaur: editorDinosaurs.Set(position, DinosaurData{position.x, position.y, DinosaurColor::Red, false}); break;
        case TileType::Tunnel:
            editorTunnels.Set(position, TunnelData{position.x, position.y, static_cast<int>(TunnelOrientation::Up),
                                                   {TunnelDinosaur{DinosaurColor::Blue}, TunnelDinosaur{DinosaurColor::Red}}});
            break;
    }
    Rebuild();
    // Looked up after Rebuild, so that the cue lands on the new board. A position without a cell
    // is passed over.
    if (CellBase* cell = GetCellAt(position)) cell->CellSelected();
}

void EditorGridController::SetDinosaurHidden(Vector2Int position, bool isHidden) {
    const DinosaurData* found = editorDinosaurs.Find(position);
    if (!found) return;
    // The entry found is const, so a copy is changed and set back. Rebuild clears the collections,
    // so found must not be used after it; the setters below work the same way.
    DinosaurData changed = *found;
    changed.isHidden = isHidden;
    editorDinosaurs.Set(position, changed);
    Rebuild();
}

void EditorGridController::SetDinosaurColor(Vector2Int position, DinosaurColor color) {
    const DinosaurData* found = editorDinosaurs.Find(position);
    if (!found) return;
    DinosaurData changed = *found;
    changed.color = color;
    editorDinosaurs.Set(position, changed);
    Rebuild();
}

void EditorGridController::SetTunnelOrientation(Vector2Int position, int orientation) {
    const TunnelData* found = editorTunnels.Find(position);
    if (!found) return;
    TunnelData changed = *found;
    changed.orientation = orientation;
    editorTunnels.Set(position, changed);
    Rebuild();
}

// Replaces the whole queue; an empty list is accepted.
void EditorGridController::SetTunnelDinosaurs(Vector2Int position, const std::vector<TunnelDinosaur>& dinosaurs) {
    const TunnelData* found = editorTunnels.Find(position);
    if (!found) return;
    TunnelData changed = *found;
    changed.dinosaurs = dinosaurs;
    editorTunnels.Set(position, changed);
    Rebuild();
}

}  // namespace game
