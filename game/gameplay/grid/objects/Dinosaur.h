// Dinosaur: the piece the player taps.
//
// Contract (board part):
//  - At creation it takes the TapController of its object (adding one) and listens to its taps.
//  - Initialize(data, ctrl) binds it to a board: it listens to OnGridUpdated, takes colour, hidden
//    state and cell from the record and colours its own material copy. On the editor's board its
//    box collider is switched off, so taps reach the cell underneath.
//  - Colour: the level's palette colour (ColorUtility with the board's ColorShift). A hidden dinosaur
//    is drawn opaque black in play; in the editor at 40 % of its colour, so the designer still sees
//    it.
//  - UpdateVisuals runs after every board change and shows only changes of "has a way out": the
//    outline widens while it can move and narrows when it cannot. A hidden dinosaur that finds a way
//    out reveals itself for good, with a pop particle. The editor's board changes neither.
//  - MoveToCell moves it one cell (animDuration, smooth-step easing) as a frame task on its own
//    object; IsMoving holds until the movement ends. Tunnels use it to walk a released dinosaur out.
//  - MoveTo and JumpTo are the movements the level play awaits (to a bench slot, to the portal's
//    approach and jump points); a movement ends early, quietly, when its dinosaur is destroyed.
//  - A tap is acted on only while the level is Playing.
//  - Beyond the outline, play shows who can move: a dinosaur without a way out crouches (a little
//    lower) and is drawn a little darker; one with a way out stands up in its own colour. A refused
//    tap shakes it (when it stands still), and when only a free seat was missing, "Bench full"
//    shows over the bench.
//  - It carries its colour's symbol (ColorUtility::Symbol of its colour value, not of the drawn
//    colour) above its head while symbols are on; a hidden one shows none until it is revealed.
// Callers: GridController (Initialize, registry), Tunnel (Initialize, MoveToCell, IsMoving), the
// level play (taps, walks) and the editor (GetDinosaurData).
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/Rendering.h"
#include "engine/Task.h"
#include "engine/World.h"
#include "game/data/Data.h"
#include "game/gameplay/grid/objects/GridObject.h"

namespace game {

class GridController;
class TapController;
class BenchSlot;
class LevelController;
class PortalController;

class Dinosaur : public GridObject {
public:
    ENGINE_TYPE(Dinosaur)
    ENGINE_METHODS(GridObject, engine::Method("ShowHint", &Dinosaur::ShowHint),
                   engine::Method("HideHint", &Dinosaur::HideHint),
                   engine::Method("OnDinosaurActivated", &Dinosaur::OnDinosaurActivated),
                   engine::Method("ResetActivationState", &Dinosaur::ResetActivationState))

    // What a tap on a dinosaur came to, for observers (scripted runs, bots).
    enum class TapOutcome { Ignored, Moved, Refused };
    static engine::Event<Dinosaur*, TapOutcome>& OnTapHandled();

    // ---- per-template settings
    engine::Ref<engine::MeshRenderer> skinnedMeshRenderer;  // the body; found among the children when unset
    float animDuration = 0.5f;                              // seconds for one cell step
    float canMoveCueThickness = 0.0007f;                    // outline width while it has a way out
    float cannotMoveCueThickness = 0.0004f;                 // outline width while it has none
    engine::Ref<engine::Animator> animator;
    engine::Prefab popParticle;                             // burst shown at the reveal; may be empty

    // ---- state the level play writes
    bool isActivated = false;  // sent off the board, not yet seated on the bench
    bool isBoarding = false;   // sent to the portal: further taps are refused
    engine::Ref<BenchSlot> assignedBenchSlot;
    bool isShowingHint = false;
    engine::Ref<PortalController> portalController;

    // ---- properties
    DinosaurColor Color() const { return dinosaurColor; }
    Vector2Int GridPosition() const { return gridPosition; }
    bool IsMoving() const { return isMoving; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // How a dinosaur without a way out is drawn: in its own colour (a darker shade would read as
    // another colour), crouched to BLOCKED_HEIGHT, with the thin outline.
    static constexpr float BLOCKED_HEIGHT = 0.82f;
    // The symbol object above its head, or none (symbols off, hidden, or a colour without one).
    engine::GameObject* SymbolObject() const { return symbolObject.get(); }
    bool IsShaking() const { return isShaking; }
    bool LooksMovable() const { return shownMovable == 1; }

    void Initialize(const DinosaurData& data, GridController* ctrl);
    DinosaurData GetDinosaurData() const;
    void SetInitialColor();
    // Painted again in the palette chosen now, as it stands (hidden, movable or not).
    void RefreshColor();
    void UpdateVisuals();
    // Sets the cell at once and starts the one-cell movement there, without waiting for it.
    void MoveToCell(Vector2Int newPosition);
    // To where `target` stands now, in `time` seconds, running.
    engine::Task MoveTo(engine::GameObject* target, float time);
    // A jump to where `target` stands now: the lead-in, then one second of movement.
    engine::Task JumpTo(engine::GameObject* target);

    // Taps and the ways off the board.
    bool CanActivate() const;
    bool TryActivate();
    bool TryBoardFromBench();
    void ResetActivationState() { isActivated = false; }

    // Hints of the show-hints power-up.
    void ShowHint();
    void HideHint();
    void OnDinosaurActivated();

private:
    enum class FinalAction { GoToPortal, GoToBench };
    void HandleTap();
    void SetupHintsSystem();
    void OnPortalColorChanged(DinosaurColor newPortalColor);
    game::LevelController* Level() const;
    engine::Task FollowPathAndExecute(std::vector<Vector2Int> path, FinalAction finalAction);
    engine::Task GoToPortal();
    engine::Task GoToBench();
    glm::vec4 GetColorFromType(DinosaurColor type) const;
    engine::MeshRenderer* Body();
    void SpawnPopParticle(glm::vec3 position);
    void ShowMovable(bool movable);
    void ShowSymbol();
    engine::Task Shake();
    engine::Task AnimateMovement(glm::vec3 targetPosition, float duration, bool jumpAction);

    engine::Ref<GridController> controller;
    DinosaurColor dinosaurColor = DinosaurColor::Red;
    Vector2Int gridPosition{0, 0};
    bool canMove = false;
    bool isMoving = false;
    bool isHidden = false;
    engine::Ref<TapController> tapController;
    engine::Ref<engine::GameObject> symbolObject;
    int shownMovable = -1;  // the look last shown: -1 none yet, 0 crouching, 1 standing
    glm::vec3 standingScale{1.0f};
    bool isShaking = false;
};

}  // namespace game
