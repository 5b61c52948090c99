// CellBase: the component of every board position's cell object, valid (GridTile) or not
// (InvalidCell).
//
// Contract:
//  - At creation it takes the TapController of its object (adding one) and listens to its taps.
//  - InitializeCell is called by the grid controller right after it makes the cell.
//  - In play a tap on a cell does nothing (only dinosaurs act); on the editor's board the tap goes
//    to the board (GridController::CellTapped), which selects the tile while editing.
//  - The selection cue is shown and hidden only on the editor's board.
#pragma once

#include "engine/Object.h"
#include "game/data/Data.h"

namespace game {

class GridController;
class TapController;

class CellBase : public engine::Component {
public:
    ENGINE_TYPE(CellBase)

    engine::Ref<GridController> spawner;          // the board that made the cell
    engine::Ref<TapController> tapController;     // this cell's tap detector
    engine::Ref<engine::GameObject> selectedCue;  // per-template: shown while selected in the editor
    bool isInEditor = false;                      // the cell belongs to the editor's board
    Vector2Int cellPos{0, 0};                     // board position

    void Awake() override;
    void OnDestroy() override;

    void InitializeCell(Vector2Int pos, GridController* controller);
    void CellSelected();
    void CellDeselected();

protected:
    void HandleTap();
};

}  // namespace game
