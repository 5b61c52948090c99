// EditorGridController: the level editor's board. The level lives in three collections keyed by
// board position (dinosaurs, tunnels, holes); every edit changes a collection and rebuilds the whole
// board from them, so the board always shows exactly what would be saved.
//
// Contract:
//  - ConstructGrid loads the collections from the record and builds the board as the game does
//    (tunnels stay full: the base skips their releases on an editor board). Records kept by the
//    collections are copies; GetLevelData hands back a new record that shares nothing with them.
//  - After SetTileType at a position, at most one collection holds it. A loaded record may hold two
//    objects on one cell; the later one wins here (the editor refuses such a record before it gets
//    this far, naming the cell).
//  - Objects off the grid or on a hole stay in the collections and in GetLevelData, unshown.
//  - The four setters do nothing without an entry at the position; otherwise they change one field
//    and rebuild.
//  - A tapped cell raises OnTileSelected only while IsInEditMode (the editing screen is open).
// Callers: the level editor, tests.
#pragma once

#include <vector>

#include "engine/Event.h"
#include "game/data/Data.h"
#include "game/gameplay/grid/GridController.h"

namespace game {

class EditorGridController : public GridController {
public:
    ENGINE_TYPE(EditorGridController)

    engine::Event<Vector2Int> OnTileSelected;        // a cell was tapped while editing
    PositionMap<DinosaurData> editorDinosaurs;       // the level's dinosaurs by cell
    PositionMap<TunnelData> editorTunnels;           // the level's tunnels by cell
    PositionMap<bool> editorInvalidCells;            // the level's holes
    LevelData currentLevelData;                      // supplies every field but the three tile lists
    bool IsInEditMode = false;                       // true while the editing screen is open

    void ConstructGrid(const LevelData& levelData) override;
    LevelData GetLevelData() const override;
    bool IsEditorVariant() const override { return true; }
    void CellTapped(Vector2Int cellPos) override;

    void SetTileType(Vector2Int position, TileType type);
    void SetDinosaurHidden(Vector2Int position, bool isHidden);
    void SetDinosaurColor(Vector2Int position, DinosaurColor color);
    void SetTunnelOrientation(Vector2Int position, int orientation);
    void SetTunnelDinosaurs(Vector2Int position, const std::vector<TunnelDinosaur>& dinosaurs);
    // Raises OnTileSelected whatever IsInEditMode is (cells go through CellTapped instead).
    void OnTileClicked(Vector2Int position);

    // What stands on a cell as the collections hold it.
    TileType TileTypeAt(Vector2Int position) const;
    Vector2Int GridSize() const { return gridSize; }
    bool HasLevel() const { return hasLevel_; }

private:
    void Rebuild() { ConstructGrid(GetLevelData()); }
    bool hasLevel_ = false;
};

}  // namespace game
