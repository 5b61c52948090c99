// GridController: the board of one level.
//
// Contract:
//  - ConstructGrid turns a LevelData into scene objects: one cell object per board position (valid
//    or invalid), the level's dinosaurs and its tunnels; the registries say what stands where.
//    Every build starts from scratch: the old cells, board dinosaurs and tunnels are destroyed.
//  - Board position (x, y): x = column from 0 at the left, y = row from 0 at the first row (next to
//    the portal). Its local point is (x + 0.5, cellHeight * 0.5, -(y + 0.5)); GetWorldPosition maps
//    it through this object's transform, which the GridPositioningManager on the same object scales
//    and places. Every board object is a child of this object, so it follows.
//  - Ways out: a breadth-first search over walkable cells (on the board, not invalid, no dinosaur,
//    no tunnel) that visits neighbours in `directions` order; the start cell itself is never tested.
//    Among equally short ways the earlier offset wins, so a step right beats a step left.
//  - OnGridUpdated is raised last in every ConstructGrid and after every MoveOutDinosaur, after the
//    tunnels had their chance to release onto freed exits (TriggerTunnelSpawns).
//  - Registries keep insertion order (the level file's order), so tunnels release in file order and
//    GetLevelData lists records in the order they were placed.
//  - The editor's board derives from this class: it overrides ConstructGrid and GetLevelData, answers
//    IsEditorVariant with true and receives cell taps through CellTapped.
// Callers: the level controller (InitializeGrid), dinosaurs (paths, MoveOutDinosaur), tunnels
// (RegisterDinosaur, SpawnDinosaurObject), cells, the appearance manager (SetDinosaurPrefab) and the
// level tools (paths).
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Event.h"
#include "engine/World.h"
#include "game/data/Data.h"

namespace game {

class CellBase;
class Dinosaur;
class GridTile;
class LevelController;
class Tunnel;

// A map from board position to V that remembers insertion order; setting an existing key keeps
// its place, erasing closes the gap.
template <typename V>
class PositionMap {
public:
    using Entry = std::pair<Vector2Int, V>;

    bool Contains(Vector2Int key) const { return index_.count(key) != 0; }
    const V* Find(Vector2Int key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    void Set(Vector2Int key, V value) {
        if (auto it = index_.find(key); it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
    }
    bool Erase(Vector2Int key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        const size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (size_t i = at; i < entries_.size(); ++i) index_[entries_[i].first] = i;
        return true;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }
    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<Vector2Int, size_t> index_;
};

class GridController : public engine::Component {
public:
    ENGINE_TYPE(GridController)

    // ---- per-scene settings (set by the scene or the board template before Awake)
    engine::Prefab validCellPrefab;                     // a playable cell; carries a GridTile
    engine::Prefab invalidCellPrefab;                   // a hole in the board; carries an InvalidCell
    engine::Prefab dinosaurPrefab;                      // replaced by the selected appearance
    engine::Prefab tunnelPrefab;                        // carries a Tunnel
    float cellHeight = 0.1f;                            // cell height in board units
    engine::Ref<engine::GameObject> cellContainer;      // parent of the cells; made when missing
    engine::Ref<engine::GameObject> dinosaurContainer;  // parent of the dinosaurs; made when missing

    // ---- events
    engine::Event<> OnGridUpdated;                      // the board content changed
    engine::Event<Dinosaur*> OnDinosaurReachedBench;    // a bench-bound dinosaur finished its walk

    // ---- properties
    game::LevelController* LevelController() const;
    const engine::Prefab& DinosaurPrefab() const { return dinosaurPrefab; }
    int ColorShift() const { return colorShift; }
    void SetColorShift(int value) { colorShift = value; }

    void Awake() override;

    // ---- building
    // Stores the level controller, applies the saved dinosaur look, then ConstructGrid. Without a
    // controller nothing is built.
    void InitializeGrid(const LevelData& levelData, game::LevelController* controller);
    // Rebuilds the board from scratch; raises OnGridUpdated last.
    virtual void ConstructGrid(const LevelData& levelData);
    // The board as it stands now; fields the board does not hold keep a fresh record's defaults.
    virtual LevelData GetLevelData() const;
    // True for the level editor's board: no releases at build, cells select tiles, dinosaurs keep
    // their colliders off and are never revealed.
    virtual bool IsEditorVariant() const { return false; }
    // A cell of an editor board was tapped (the editor raises its tile selection from here).
    virtual void CellTapped(Vector2Int cellPos) { (void)cellPos; }

    void SetDinosaurPrefab(const engine::Prefab& newDinosaurPrefab);
    void SpawnDinosaur(const DinosaurData& data);
    void RegisterDinosaur(Vector2Int position, Dinosaur* dinosaur);
    // A new dinosaur object at a scene position under the dinosaur container; not initialised, not
    // registered (tunnels do both).
    engine::GameObject* SpawnDinosaurObject(glm::vec3 position);
    // Gives every tunnel, in the order they were placed, its chance to release.
    void TriggerTunnelSpawns();
    glm::vec3 GetWorldPosition(Vector2Int gridPosition) const;

    // ---- board queries and move-out
    bool IsValidCell(Vector2Int position) const;
    bool HasDinosaur(Vector2Int position) const;
    bool HasTunnel(Vector2Int position) const;
    bool IsConnectedToFirstRow(Vector2Int position) const;
    // From start (element 0) to a first-row cell (last element); none when there is no way out.
    std::optional<std::vector<Vector2Int>> GetPathToFirstRow(Vector2Int start) const;
    // Takes the dinosaur at `from` off the board (its object walks on), lets the tunnels release,
    // then raises OnGridUpdated.
    void MoveOutDinosaur(Vector2Int from);
    void MoveDinosaurToBench(Dinosaur* dinosaur);
    CellBase* GetCellAt(Vector2Int position) const;     // valid or invalid cell
    GridTile* GetGridTileAt(Vector2Int position) const; // valid cells only

    // Neighbour offsets of every search, in this order: away from the first row, toward it, right, left.
    static constexpr Vector2Int directions[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

protected:
    void CreateCell(Vector2Int gridPos, bool isValid);
    void SpawnTunnel(const TunnelData& data);
    glm::vec3 GetLocalPosition(Vector2Int gridPosition) const;
    bool IsWalkable(Vector2Int position) const;
    void ApplySavedDinosaurAppearance();
    // Destroys every cell, board dinosaur and tunnel object and empties the registries.
    void ClearBoard();

    engine::Ref<game::LevelController> levelController;
    PositionMap<engine::Ref<Tunnel>> tunnels;
    PositionMap<engine::Ref<engine::GameObject>> cellObjects;
    PositionMap<engine::Ref<Dinosaur>> dinosaurs;
    PositionMap<bool> invalidCells;  // a set: the level's invalid positions, in file order
    Vector2Int gridSize{0, 0};

private:
    int colorShift = 0;
};

}  // namespace game
