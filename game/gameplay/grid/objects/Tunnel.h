// Tunnel: stands on one cell and holds a queue of dinosaur colours; whenever the cell in front of its
// opening is free it releases the next one, which walks one cell out onto the exit cell.
//
// Contract:
//  - Orientation (the file's integer) picks the exit offset and the turn about the vertical axis:
//      0 Up    (0, -1)  toward the first row   0 deg
//      1 Right (+1, 0)                         90 deg
//      2 Down  (0, +1)  away from the first row 180 deg
//      3 Left  (-1, 0)                         270 deg
//    The template's forward side points toward row 0 when unturned. Any other value is warned about
//    and the tunnel never releases (its exit would be its own cell).
//  - TrySpawnNextDinosaur starts a release when none is running, the queue is not empty and the exit
//    cell is on the board, valid and holds no registered dinosaur. The released dinosaur is
//    registered on the exit cell before the call returns, so two tunnels sharing an exit never both
//    release into it. A release raises no OnGridUpdated; the next one happens at the next board
//    change after the walk out has ended.
//  - The count text shows how many are still inside and is hidden once none is left. Its canvas
//    faces the main camera every frame (screen-parallel, upright), so a side-facing tunnel's count
//    reads like any other and keeps the same size; with no camera it keeps the unturned tilt.
// Callers: GridController (Initialize, TriggerTunnelSpawns, GetLevelData) and the editor.
#pragma once

#include <deque>
#include <string>

#include "engine/Task.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"
#include "game/data/Data.h"
#include "game/gameplay/grid/objects/GridObject.h"

namespace game {

class GridController;

class Tunnel : public GridObject {
public:
    ENGINE_TYPE(Tunnel)
    using Orientation = TunnelOrientation;

    // ---- per-template settings
    engine::Ref<engine::Text> countText;  // the 3D count above the tunnel

    // ---- properties
    int RemainingDinosaurs() const { return static_cast<int>(dinosaurQueue.size()); }
    bool IsSpawning() const { return isSpawning; }

    void Initialize(const TunnelData& data, GridController* controller);
    // Starts a release if one is possible; true when it started one.
    bool TrySpawnNextDinosaur();
    TunnelData GetTunnelData() const;
    // (0, -1) -> 0, (1, 0) -> 1, (0, 1) -> 2, (-1, 0) -> 3; anything else -> 0.
    static int GetOrientationFromDirection(Vector2Int direction);

    void Update() override { FaceCountToCamera(); }

private:
    // The count's canvas object: the nearest object holding a Canvas above the count text.
    engine::GameObject* CountCanvas() const;
    void FaceCountToCamera();
    void UpdateCountText(int count);
    engine::Task SpawnDinosaurSequence(Vector2Int exitPosition);

    engine::Ref<GridController> gridController;
    Vector2Int gridPosition{0, 0};
    Vector2Int exitDirection{0, 0};
    std::deque<TunnelDinosaur> dinosaurQueue;  // front leaves first
    bool isSpawning = false;
    bool hasKnownOrientation = false;          // a file value outside 0..3 never releases
};

}  // namespace game
