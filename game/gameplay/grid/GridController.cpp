/*
 * Turns level data into cells, dinosaurs and tunnels, and answers occupancy and path questions
 * from the position maps that the build fills. InitializeGrid settles the dinosaur prefab before
 * ConstructGrid, because spawning reads it. Cells come first, then the board is scaled and placed,
 * and only then are dinosaurs and tunnels spawned at points taken from the final transform. In
 * play a departure erases one map entry, which opens that cell to later searches, and listeners
 * hear of it once the tunnels have reacted.
 */
#include "game/gameplay/grid/GridController.h"

#include <any>
#include <deque>
#include <string>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridPositioningManager.h"
#include "game/gameplay/grid/cells/CellBase.h"
#include "game/gameplay/grid/cells/GridTile.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/grid/objects/Tunnel.h"

namespace game {

game::LevelController* GridController::LevelController() const { return levelController.get(); }

void GridController::Awake() {
    if (!validCellPrefab) engine::Log::Error("Valid cell prefab not assigned!");
    // Containers are children of this object so that the board's scale and placement carry them.
    if (!cellContainer) cellContainer = world().CreateObject("CellContainer", &gameObject());
    if (!dinosaurContainer) dinosaurContainer = world().CreateObject("DinosaurContainer", &gameObject());
}

// ---- building ---------------------------------------------------------------------------------

void GridController::InitializeGrid(const LevelData& levelData, game::LevelController* controller) {
    // Stored before the null test, so a call without a controller also drops the earlier one,
    // while the board already standing stays as it is.
    levelController = controller;
    if (!controller) {
        engine::Log::Error("LevelController reference not provided!");
        return;
    }
    ApplySavedDinosaurAppearance();
    ConstructGrid(levelData);
}

// Each map is emptied after its loop, because the loop finds the objects through it. gridSize and
// invalidCells are left alone; ConstructGrid resets them.
void GridController::ClearBoard() {
    for (const auto& [pos, cell] : cellObjects)
        if (cell) world().Destroy(cell.get());
    cellObjects.Clear();

    // A dinosaur that has walked off the board has left the registry already; one that sits
    // elsewhere in the scene is not the board's to destroy.
    for (const auto& [pos, dinosaur] : dinosaurs)
        if (dinosaur && dinosaur->gameObject().parent() == dinosaurContainer.get())
            world().Destroy(&dinosaur->gameObject());
    dinosaurs.Clear();

    for (const auto& [pos, tunnel] : tunnels)
        if (tunnel) world().Destroy(&tunnel->gameObject());
    tunnels.Clear();
}

void GridController::ConstructGrid(const LevelData& levelData) {
    ClearBoard();

    // Size and holes must be known before anything is spawned, since IsValidCell reads both. A
    // hole listed twice becomes one entry.
    gridSize = levelData.gridSize.ToVector2Int();
    invalidCells.Clear();
    for (const auto& cell : levelData.invalidCells) invalidCells.Set(cell.ToVector2Int(), true);

    // Goes column by column: a 2 by 2 board makes (0,0), (0,1), (1,0), (1,1). A side of zero or
    // less makes no cells.
    for (int x = 0; x < gridSize.x; ++x)
        for (int y = 0; y < gridSize.y; ++y) CreateCell({x, y}, !invalidCells.Contains({x, y}));

    // The cells are already children and follow the new scale. Spawning dinosaurs before this step
    // would let the scaling change their raise, which SpawnDinosaur adds in scene units.
    if (auto* positioning = GetComponent<GridPositioningManager>()) positioning->InitializeGridPosition(gridSize);

    // Both spawn loops finish before any release, so a tunnel acts on the complete board and not
    // on one that still lacks later records.
    for (const auto& dinosaur : levelData.dinosaurs) SpawnDinosaur(dinosaur);
    for (const auto& tunnel : levelData.tunnels) SpawnTunnel(tunnel);

    // The editor shows every tunnel full.
    if (!IsEditorVariant()) TriggerTunnelSpawns();

    OnGridUpdated.Invoke();
}

// Reads the registries, not the level data of the build: a dinosaur that has moved out is absent,
// and one added through RegisterDinosaur is included.
LevelData GridController::GetLevelData() const {
    LevelData data;
    data.gridSize = SerializableVector2Int::FromVector2Int(gridSize);
    for (const auto& [pos, unused] : invalidCells) data.invalidCells.push_back(SerializableVector2Int::FromVector2Int(pos));
    for (const auto& [pos, dinosaur] : dinosaurs)
        if (dinosaur) data.dinosaurs.push_back(dinosaur->GetDinosaurData());
    for (const auto& [pos, tunnel] : tunnels)
        if (tunnel) data.tunnels.push_back(tunnel->GetTunnelData());
    return data;
}

// Affects later spawns only; dinosaurs already standing keep their objects. A null prefab leaves
// the current one in use.
void GridController::SetDinosaurPrefab(const engine::Prefab& newDinosaurPrefab) {
    if (!newDinosaurPrefab) {
        engine::Log::Warning("Attempted to set null dinosaur prefab");
        return;
    }
    dinosaurPrefab = newDinosaurPrefab;
    engine::Log::Info("Dinosaur prefab changed to: " + dinosaurPrefab.name);
}

void GridController::ApplySavedDinosaurAppearance() {
    // Reached by type name and operation names: the board must not depend on the appearance code.
    if (engine::Component* manager = world().FindComponentByTypeName("AppearanceManager")) {
        const std::optional<std::any> result = manager->CallMethod("GetCurrentAppearancePrefab");
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. A
        // missing result, a wrong type and an empty prefab therefore all end in the fallback
        // below.
        const engine::Prefab* prefab = result ? std::any_cast<engine::Prefab>(&*result) : nullptr;
        if (prefab && *prefab) {
            const engine::Prefab chosen = *prefab;
            SetDinosaurPrefab(chosen);
            // Used for the log line only; when the name cannot be had, the prefab chosen above
            // still stands.
            std::string name = "Unknown";
            if (const std::optional<std::any> named = manager->CallMethod("GetCurrentAppearanceName"))
                if (const auto* text = std::any_cast<std::string>(&*named)) name = *text;
            engine::Log::Info("GridController: Applied saved dinosaur appearance - " + name);
            return;
        }
    }
    // The index only goes into the message; dinosaurPrefab stays as it was.
    const int savedIndex = engine::Settings::GetInt("SelectedAppearance", 0);
    engine::Log::Info("GridController: AppearanceManager not available, using default dinosaur prefab (saved index: " +
                      std::to_string(savedIndex) + ")");
}

void GridController::CreateCell(Vector2Int gridPos, bool isValid) {
    const engine::Prefab& prefab = isValid ? validCellPrefab : invalidCellPrefab;
    engine::GameObject* cell = world().Instantiate(prefab, GetWorldPosition(gridPos), glm::quat(1, 0, 0, 0),
                                                   cellContainer.get());
    if (!cell) return;  // Instantiate has logged the missing template
    cell->SetName("Cell_" + std::to_string(gridPos.x) + "_" + std::to_string(gridPos.y));
    if (auto* cellComponent = cell->GetComponent<CellBase>()) cellComponent->InitializeCell(gridPos, this);
    // Recorded even without a CellBase, so that ClearBoard can destroy the object. Holes are
    // recorded too.
    cellObjects.Set(gridPos, cell);
}

void GridController::SpawnDinosaur(const DinosaurData& data) {
    const Vector2Int p{data.x, data.y};
    if (!IsValidCell(p)) {
        engine::Log::Warning("Trying to spawn dinosaur at invalid position: " + p.ToString());
        return;
    }
    // The raise is in scene units: a dinosaur stands the same height above its cell on every board.
    const glm::vec3 position = GetWorldPosition(p) + glm::vec3(0.0f, cellHeight, 0.0f);
    engine::GameObject* object =
        world().Instantiate(dinosaurPrefab, position, glm::quat(1, 0, 0, 0), dinosaurContainer.get());
    if (!object) return;
    auto* dinosaur = object->GetComponent<Dinosaur>();
    if (!dinosaur) return;
    // The dinosaur is not yet in the registry while Initialize runs, so a board query made from
    // there does not find it.
    dinosaur->Initialize(data, this);
    dinosaurs.Set(p, dinosaur);
    // Works only because the cells were built earlier; without a GridTile at p the registry alone
    // knows the dinosaur.
    if (auto* tile = GetGridTileAt(p)) tile->SetGridObject(dinosaur);
}

void GridController::SpawnTunnel(const TunnelData& data) {
    const Vector2Int p{data.x, data.y};
    if (!IsValidCell(p)) {
        engine::Log::Warning("Trying to spawn tunnel at invalid position: " + p.ToString());
        return;
    }
    // A tunnel stands at the cell's own point without a raise and is a direct child of this
    // object, not of a container.
    engine::GameObject* object =
        world().Instantiate(tunnelPrefab, GetWorldPosition(p), glm::quat(1, 0, 0, 0), &gameObject());
    if (!object) return;
    auto* tunnel = object->GetComponent<Tunnel>();
    if (!tunnel) return;
    tunnel->Initialize(data, this);
    tunnels.Set(p, tunnel);
    if (auto* tile = GetGridTileAt(p)) tile->SetGridObject(tunnel);
}

// Does not test the position or update the tile's record. A replaced entry keeps its place in the
// order.
void GridController::RegisterDinosaur(Vector2Int position, Dinosaur* dinosaur) {
    if (dinosaurs.Contains(position))
        engine::Log::Warning("Overwriting dinosaur at position " + position.ToString());
    dinosaurs.Set(position, dinosaur);
}

engine::GameObject* GridController::SpawnDinosaurObject(glm::vec3 position) {
    return world().Instantiate(dinosaurPrefab, position, glm::quat(1, 0, 0, 0), dinosaurContainer.get());
}

void GridController::TriggerTunnelSpawns() {
    // A copy: a release may reach back into the board while we walk the list.
    std::vector<engine::Ref<Tunnel>> order;
    order.reserve(tunnels.Size());
    for (const auto& [pos, tunnel] : tunnels) order.push_back(tunnel);
    // Tunnels added during this walk wait for the next call, since the copy was taken before it.
    for (const auto& tunnel : order)
        if (tunnel) tunnel->TrySpawnNextDinosaur();
}

glm::vec3 GridController::GetLocalPosition(Vector2Int gridPosition) const {
    // The halves pick the middle of a unit cell, and rows run toward -z: with cellHeight 0.1, cell
    // (2, 0) gives (2.5, 0.05, -0.5).
    return {static_cast<float>(gridPosition.x) + 0.5f, cellHeight * 0.5f, -(static_cast<float>(gridPosition.y) + 0.5f)};
}

// Uses the transform as it is now, so a point kept from before the board was rescaled no longer
// matches its cell.
glm::vec3 GridController::GetWorldPosition(Vector2Int gridPosition) const {
    return transform().TransformPoint(GetLocalPosition(gridPosition));
}

// ---- board queries ------------------------------------------------------------------------------

bool GridController::IsValidCell(Vector2Int position) const {
    // Says nothing about occupancy. Until a build sets gridSize it is (0, 0), and every position
    // fails.
    return position.x >= 0 && position.x < gridSize.x && position.y >= 0 && position.y < gridSize.y &&
           !invalidCells.Contains(position);
}

// Tests the key alone: an entry whose reference is empty still blocks the cell until it is erased.
bool GridController::HasDinosaur(Vector2Int position) const { return dinosaurs.Contains(position); }

bool GridController::HasTunnel(Vector2Int position) const { return tunnels.Contains(position); }

bool GridController::IsWalkable(Vector2Int position) const {
    return IsValidCell(position) && !HasDinosaur(position) && !HasTunnel(position);
}

namespace {

// Visited marks and parents for one search, indexed by board cell. Only the start may lie off the
// board, and it is never looked up: every other cell of a search passed IsWalkable.
class SearchMarks {
public:
    explicit SearchMarks(Vector2Int size)
        : width_(size.x), cells_(static_cast<size_t>(size.x > 0 && size.y > 0 ? size.x * size.y : 0)) {}
    // The x test must come first. On a board 4 wide, (5, 0) would otherwise get index 5, which
    // belongs to (1, 1). Too large a y gives an index past the end.
    bool Contains(Vector2Int p) const { return p.x >= 0 && p.x < width_ && Index(p) < cells_.size(); }
    bool Visited(Vector2Int p) const { return Contains(p) && cells_[Index(p)].visited; }
    void Visit(Vector2Int p, Vector2Int parent) {
        // A start off the board is dropped here; the search recognises it by comparing with start
        // instead.
        if (!Contains(p)) return;
        cells_[Index(p)] = {true, parent};
    }
    // Has no range test: ask only for positions that Visit has recorded.
    Vector2Int Parent(Vector2Int p) const { return cells_[Index(p)].parent; }

private:
    struct Mark {
        bool visited = false;
        Vector2Int parent;
    };
    size_t Index(Vector2Int p) const {
        // A negative y gets the one-past-the-end index, which Contains rejects, instead of
        // wrapping in the unsigned arithmetic.
        return p.y < 0 ? cells_.size() : static_cast<size_t>(p.y) * static_cast<size_t>(width_) + static_cast<size_t>(p.x);
    }
    int width_;
    std::vector<Mark> cells_;
};

}  // namespace

// Runs the whole search and discards the path, so it costs as much as asking for the path.
bool GridController::IsConnectedToFirstRow(Vector2Int position) const {
    return GetPathToFirstRow(position).has_value();
}

std::optional<std::vector<Vector2Int>> GridController::GetPathToFirstRow(Vector2Int start) const {
    SearchMarks marks(gridSize);
    std::deque<Vector2Int> queue{start};
    marks.Visit(start, start);

    std::optional<Vector2Int> end;
    while (!queue.empty()) {
        const Vector2Int c = queue.front();
        queue.pop_front();
        // Cells leave the queue in order of distance, so the first one in row 0 ends a shortest
        // way. A start already in row 0 gives a path of one element.
        if (c.y == 0) {
            end = c;
            break;
        }
        for (const Vector2Int d : directions) {
            const Vector2Int n = c + d;
            if (n == start || marks.Visited(n) || !IsWalkable(n)) continue;
            queue.push_back(n);
            // Marked when queued, not when taken out, so a cell enters the queue once and keeps
            // its first parent.
            marks.Visit(n, c);
        }
    }
    if (!end) return std::nullopt;

    std::vector<Vector2Int> path;
    // Parents lead backwards, so the list is reversed on return: from (1, 2) on an open board it
    // collects (1, 0), (1, 1), (1, 2). Stopping at start means its parent is never asked for.
    for (Vector2Int at = *end; at != start; at = marks.Parent(at)) path.push_back(at);
    path.push_back(start);
    return std::vector<Vector2Int>(path.rbegin(), path.rend());
}

void GridController::MoveOutDinosaur(Vector2Int from) {
    // Erased before the releases so that tunnels find the cell free. When nothing stands at this
    // position, the releases and the event still follow.
    dinosaurs.Erase(from);
    // Releases first, so that the dinosaurs re-testing their way out already see the new arrivals.
    TriggerTunnelSpawns();
    OnGridUpdated.Invoke();
}

// Only passes the news on; the registry entry is removed by MoveOutDinosaur.
void GridController::MoveDinosaurToBench(Dinosaur* dinosaur) { OnDinosaurReachedBench.Invoke(dinosaur); }

CellBase* GridController::GetCellAt(Vector2Int position) const {
    const auto* cell = cellObjects.Find(position);
    // Two tests, because the position may have no entry or its entry may hold an empty reference.
    // The pointer from Find is used at once, as a later Set or Erase can move the entries.
    return (cell && *cell) ? (*cell)->GetComponent<CellBase>() : nullptr;
}

GridTile* GridController::GetGridTileAt(Vector2Int position) const {
    const auto* cell = cellObjects.Find(position);
    return (cell && *cell) ? (*cell)->GetComponent<GridTile>() : nullptr;
}

}  // namespace game
