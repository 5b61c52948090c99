/*
 * Carries one dinosaur from its cell to the portal or a bench seat and keeps its looks in step
 * with the board. A tap passes through HandleTap to TryActivate on the board or TryBoardFromBench
 * on a seat; either commits the dinosaur first and then starts a task that moves it. The flags
 * isActivated, isBoarding and isMoving and the assigned slot tell which part of that trip it is
 * on. Tasks hold a Ref to the dinosaur and test it after a wait, since it may be destroyed
 * meanwhile. Board updates drive the movable look and reveal hidden dinosaurs.
 */
#include "game/gameplay/grid/objects/Dinosaur.h"

#include <algorithm>

#include "engine/Physics.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/BenchFullNotice.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/inputs/TapController.h"

namespace game {

namespace {
constexpr const char* OUTLINE_WIDTH = "_OutlineWidth";
const glm::vec4 HIDDEN_COLOR{0.0f, 0.0f, 0.0f, 1.0f};  // a hidden dinosaur gives nothing away in play
// The editor moves a hidden one 60 % of the way toward opaque black, keeping 40 % of its colour.
constexpr float EDITOR_HIDDEN_KEEP = 0.4f;
constexpr float EDITOR_HIDDEN_SHADE = 0.6f;
// The symbol floats above the head, tilted toward the board camera, and keeps that turn in the world
// whichever way the dinosaur faces.
const glm::vec3 SYMBOL_OFFSET{0.0f, 1.15f, 0.0f};
constexpr float SYMBOL_TILT = -55.0f;
// Tilted towards the camera and turned half round in its own plane, so a triangle points up as it
// does on the portal and the plan strip.
glm::quat SymbolTurn() { return engine::Euler(SYMBOL_TILT, 0.0f, 0.0f) * engine::Euler(0.0f, 180.0f, 0.0f); }
constexpr float SYMBOL_SCALE = 0.7f;
constexpr float SHAKE_SECONDS = 0.35f;
constexpr float SHAKE_DEGREES = 14.0f;
}  // namespace

void Dinosaur::Awake() {
    // An existing tap detector is reused; one is added only when the template has none.
    TapController* tap = GetComponent<TapController>();
    if (!tap) tap = gameObject().AddComponent<TapController>();
    tapController = tap;
    tap->OnTapped.Add(this, &Dinosaur::HandleTap);
}

void Dinosaur::OnDestroy() {
    // Each source may be gone before the dinosaur, so each Ref is tested before unsubscribing.
    // Without the removals a surviving source would go on calling a destroyed dinosaur.
    if (tapController) tapController->OnTapped.Remove(this, &Dinosaur::HandleTap);
    if (controller) controller->OnGridUpdated.Remove(this, &Dinosaur::UpdateVisuals);
    if (portalController) portalController->OnPortalColorChanged.Remove(this, &Dinosaur::OnPortalColorChanged);
}

// One event serves all dinosaurs: the function's static is built at the first call, and the first
// argument tells observers which dinosaur was tapped.
engine::Event<Dinosaur*, Dinosaur::TapOutcome>& Dinosaur::OnTapHandled() {
    static engine::Event<Dinosaur*, TapOutcome> event;
    return event;
}

void Dinosaur::Initialize(const DinosaurData& data, GridController* ctrl) {
    // The controller is stored first because the colour shift, the editor test and the level
    // lookup below all go through it.
    controller = ctrl;
    if (ctrl) ctrl->OnGridUpdated.Add(this, &Dinosaur::UpdateVisuals);
    dinosaurColor = data.color;
    isHidden = data.isHidden;
    gridPosition = {data.x, data.y};
    SetInitialColor();
    Body();  // the body before the symbol, so the symbol is never taken for it
    ShowSymbol();
    SetupHintsSystem();
    if (ctrl && ctrl->IsEditorVariant())
        if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
}

DinosaurData Dinosaur::GetDinosaurData() const { return {gridPosition.x, gridPosition.y, dinosaurColor, isHidden}; }

glm::vec4 Dinosaur::GetColorFromType(DinosaurColor type) const {
    return ColorUtility::GetColorFromType(type, controller ? controller->ColorShift() : 0);
}

// Looks the renderer up once and keeps it. It can be none, so callers test the result before
// painting.
engine::MeshRenderer* Dinosaur::Body() {
    if (!skinnedMeshRenderer) skinnedMeshRenderer = gameObject().GetComponentInChildren<engine::MeshRenderer>();
    return skinnedMeshRenderer.get();
}

void Dinosaur::SetInitialColor() {
    engine::MeshRenderer* body = Body();
    if (!body) return;
    const glm::vec4 c = GetColorFromType(dinosaurColor);
    if (!isHidden) {
        body->material().color = c;
    } else if (controller && controller->IsEditorVariant()) {
        // A colour of (1.0, 0.5, 0.0) with alpha 0.5 becomes (0.4, 0.2, 0.0) with alpha 0.5 + 0.6
        // * 0.5 = 0.8, so the author can still tell which colour is hidden.
        body->material().color = {EDITOR_HIDDEN_KEEP * c.r, EDITOR_HIDDEN_KEEP * c.g, EDITOR_HIDDEN_KEEP * c.b,
                                  c.a + EDITOR_HIDDEN_SHADE * (1.0f - c.a)};
    } else {
        body->material().color = HIDDEN_COLOR;
    }
}

// Runs after every board update. canMove holds the last answer shown, so the outline, the reveal
// and the pop particle come only when the answer changes, not at every update.
void Dinosaur::UpdateVisuals() {
    engine::MeshRenderer* body = Body();
    if (!controller) return;
    const bool connected = controller->IsConnectedToFirstRow(gridPosition);
    // Only a change is shown: until its first change a dinosaur keeps its material's own outline.
    if (connected == canMove) {
        if (!controller->IsEditorVariant()) ShowMovable(connected);  // the first look, before any change
        return;
    }
    if (controller->IsEditorVariant()) return;
    canMove = connected;
    if (!connected) {
        if (body) body->material().SetFloat(OUTLINE_WIDTH, cannotMoveCueThickness);
        ShowMovable(false);
        return;
    }
    if (body) body->material().SetFloat(OUTLINE_WIDTH, canMoveCueThickness);
    if (isHidden) {
        // The flag must fall before ShowSymbol and ShowMovable run: the first refuses a hidden
        // dinosaur in play, the second would paint it black again. Nothing here sets it back, so a
        // revealed dinosaur stays revealed when its way closes.
        isHidden = false;
        if (body) body->material().color = GetColorFromType(dinosaurColor);
        SpawnPopParticle(transform().position());
        ShowSymbol();
    }
    ShowMovable(true);
}

// shownMovable is -1 before the first look, then 0 for blocked or 1 for movable; asking for the
// look already shown does nothing.
void Dinosaur::ShowMovable(bool movable) {
    if (shownMovable == (movable ? 1 : 0)) return;
    // The template's scale is kept before the first change. Each look is computed from it, so
    // going back and forth between blocked and movable never shrinks the dinosaur further.
    if (shownMovable == -1) standingScale = transform().localScale;
    shownMovable = movable ? 1 : 0;
    glm::vec3 scale = standingScale;
    if (!movable) scale.y *= BLOCKED_HEIGHT;
    transform().localScale = scale;
    engine::MeshRenderer* body = Body();
    if (!body) return;
    body->material().color = isHidden ? HIDDEN_COLOR : GetColorFromType(dinosaurColor);
}

void Dinosaur::RefreshColor() {
    engine::MeshRenderer* body = Body();
    if (!body) return;
    // Before the first look, and on the editor's board, the initial colouring applies, including
    // the editor's shade for hidden ones. After that a hidden dinosaur stays black under any
    // palette.
    if (shownMovable == -1 || (controller && controller->IsEditorVariant())) {
        SetInitialColor();
        return;
    }
    body->material().color = isHidden ? HIDDEN_COLOR : GetColorFromType(dinosaurColor);
}

void Dinosaur::ShowSymbol() {
    // Makes the symbol at most once, so the reveal can call this again without adding a second
    // one.
    if (symbolObject || !ColorUtility::SymbolsShown()) return;
    // A hidden dinosaur gives nothing away in play; the editor shows what it holds.
    if (isHidden && !(controller && controller->IsEditorVariant())) return;
    const std::string mesh = ColorUtility::SymbolMesh(dinosaurColor, controller ? controller->ColorShift() : 0);
    if (mesh.empty()) return;
    engine::GameObject* o = world().CreateObject("Symbol", &gameObject());
    o->transform().localPosition = SYMBOL_OFFSET;
    o->transform().localScale = glm::vec3(SYMBOL_SCALE);
    o->transform().SetRotation(SymbolTurn());
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    renderer->mesh = mesh;
    renderer->movesWithCreature = true;
    symbolObject = o;
}

void Dinosaur::Update() {
    // As a child the symbol turns with the dinosaur, so its world rotation is set again every
    // frame.
    if (symbolObject) symbolObject->transform().SetRotation(SymbolTurn());
}

engine::Task Dinosaur::Shake() {
    // A quick no-no wiggle about the vertical axis, back to where it looked; a walk that starts
    // meanwhile takes the turn over.
    const engine::Ref<Dinosaur> self = this;
    isShaking = true;
    const glm::quat rest = transform().rotation();
    float elapsed = 0.0f;
    while (elapsed < SHAKE_SECONDS) {
        co_await engine::NextFrame();
        if (!self) co_return;
        if (isMoving) {
            // The resting turn is not restored here, since that would undo the heading the walk
            // has just set.
            isShaking = false;
            co_return;
        }
        elapsed += engine::Time::deltaTime();
        const float t = std::min(elapsed / SHAKE_SECONDS, 1.0f);
        // Three full swings that fade out: at t = 1/12 the sine is 1 and the angle is 14 * 11/12,
        // about 12.8 degrees; at t = 1 it is 0.
        const float angle = SHAKE_DEGREES * std::sin(t * 6.2831853f * 3.0f) * (1.0f - t);
        transform().SetRotation(rest * engine::Euler(0.0f, angle, 0.0f));
    }
    transform().SetRotation(rest);
    isShaking = false;
}

void Dinosaur::SpawnPopParticle(glm::vec3 position) {
    if (popParticle) world().Instantiate(popParticle, position, glm::quat(1, 0, 0, 0), nullptr);
}

game::LevelController* Dinosaur::Level() const { return controller ? controller->LevelController() : nullptr; }

// Outside play a tap is reported as Ignored, without sound or shake. In play the order of the
// cases matters: boarding is refused first, an arrived sitter tries the portal, and the rest try
// to leave the board. One still walking to its seat lands in the last case, where isActivated
// refuses it.
void Dinosaur::HandleTap() {
    game::LevelController* level = Level();
    if (!level || level->CurrentState() != GameState::Playing) {
        OnTapHandled().Invoke(this, TapOutcome::Ignored);
        return;
    }
    bool ok = false;
    if (isBoarding)
        ok = false;  // already on its way into the portal: it can't leave the board twice
    else if (assignedBenchSlot && assignedBenchSlot->IsFull())
        ok = TryBoardFromBench();
    else
        ok = TryActivate();
    if (ok) {
        if (SoundController* sound = Game::Sound()) sound->PlaySound("pop", false);
    } else {
        if (animator) animator->SetTrigger("LookAround");
        if (SoundController* sound = Game::Sound()) sound->PlaySound("error", false);
        if (!isMoving && !isShaking) StartTask(Shake());
        // Refused only for want of a seat: say so over the bench.
        Bench* bench = level->GetBench();
        const bool onBoard = !isActivated && !isBoarding && !assignedBenchSlot;
        // The notice needs a dinosaur still on the board with a way out, a portal that won't take
        // it and no free slot. A blocked dinosaur only shakes. Asking TryAssignToPortal again is
        // harmless because it reserves nothing.
        if (bench && onBoard && controller->IsConnectedToFirstRow(gridPosition) && !level->TryAssignToPortal(this) &&
            std::none_of(bench->slots.begin(), bench->slots.end(), [](const auto& s) { return s && !s->IsOccupied(); }))
            BenchFullNotice::Show(*bench);
    }
    // The dinosaur may have started its walk: observers still see it this frame.
    OnTapHandled().Invoke(this, ok ? TapOutcome::Moved : TapOutcome::Refused);
}

bool Dinosaur::CanActivate() const {
    const game::LevelController* level = Level();
    return !isActivated && level && level->CurrentState() == GameState::Playing;
}

// Sends a dinosaur off the board, to the portal if that takes it now, otherwise to the first free
// seat. Every refusal comes before any flag changes, so after false the dinosaur still stands in
// its cell and can be tapped again.
bool Dinosaur::TryActivate() {
    if (!CanActivate()) return false;
    auto path = controller->GetPathToFirstRow(gridPosition);
    if (!path || path->empty()) return false;
    game::LevelController* level = Level();
    FinalAction action;
    if (level->TryAssignToPortal(this)) {
        isActivated = true;
        isBoarding = true;
        // The place in the stage is counted at departure, not at arrival, so dinosaurs tapped
        // during this walk cannot be promised the same room.
        level->NoteSentToPortal();
        if (isShowingHint) HideHint();
        action = FinalAction::GoToPortal;
    } else {
        Bench* bench = level->GetBench();
        BenchSlot* slot = bench ? bench->AssignDinosaurToSlot(this) : nullptr;
        if (!slot) return false;
        assignedBenchSlot = slot;
        isActivated = true;
        if (isShowingHint) HideHint();
        action = FinalAction::GoToBench;
    }
    // The path and the flags must be settled before this call: it takes the dinosaur off the
    // board, lets tunnels release and raises OnGridUpdated, which runs UpdateVisuals on the
    // dinosaurs.
    controller->MoveOutDinosaur(gridPosition);
    StartTask(FollowPathAndExecute(std::move(*path), action));
    return true;
}

// Needs an arrived sitter, not just a reserved slot. The seat is freed before the boarding starts,
// so another dinosaur can take it while this one runs to the portal.
bool Dinosaur::TryBoardFromBench() {
    game::LevelController* level = Level();
    if (!level || !assignedBenchSlot || !assignedBenchSlot->IsFull() || !level->TryAssignToPortal(this)) return false;
    assignedBenchSlot->ClearSlot();
    assignedBenchSlot.reset();
    isBoarding = true;
    level->NoteSentToPortal();
    StartTask(level->BoardDinosaurToPortal(this));
    return true;
}

engine::Task Dinosaur::FollowPathAndExecute(std::vector<Vector2Int> path, FinalAction finalAction) {
    const engine::Ref<Dinosaur> self = this;
    isMoving = true;
    // Element 0 is the cell it stands on, so walking starts at 1; a dinosaur already in the first
    // row has a path of one cell and goes straight to its final action. gridPosition names the
    // cell being walked to, not the one being left.
    for (size_t i = 1; i < path.size(); ++i) {
        gridPosition = path[i];
        co_await AnimateMovement(controller->GetWorldPosition(path[i]), animDuration, false);
        if (!self) co_return;
    }
    // Raised at the end of the walk over the board, before the last stretch to the seat, so the
    // slot is still only reserved at this moment.
    if (finalAction == FinalAction::GoToBench && controller) controller->OnDinosaurReachedBench.Invoke(this);
    if (finalAction == FinalAction::GoToPortal)
        co_await GoToPortal();
    else
        co_await GoToBench();
    if (!self) co_return;
    // A newcomer the portal took at once is already running to it: leave its movement alone.
    if (!isBoarding) isMoving = false;
}

engine::Task Dinosaur::GoToPortal() {
    game::LevelController* level = Level();
    if (!level) return engine::Task();
    return level->BoardDinosaurToPortal(this);
}

engine::Task Dinosaur::GoToBench() {
    const engine::Ref<Dinosaur> self = this;
    // Held locally across the wait, so the seat walked to is also the one marked as taken. Without
    // a slot the walk is skipped, and the level is told of an arrival with none.
    const engine::Ref<BenchSlot> slot = assignedBenchSlot;
    if (slot) co_await MoveTo(&slot->gameObject(), 1.0f);
    if (!self) co_return;
    if (slot) slot->DinosaurArrived(this);
    // The slot is marked full and the flag cleared before the level hears of the arrival, because
    // the level may send the newcomer to the portal at once and TryBoardFromBench accepts only a
    // full slot.
    isActivated = false;
    if (game::LevelController* level = Level()) level->DinosaurArrivedToBench(this, slot.get());
}

void Dinosaur::SetupHintsSystem() {
    // Dropping the earlier subscription first keeps a repeated setup from listening twice. Without
    // a level, the first portal found in the world is used.
    if (portalController) portalController->OnPortalColorChanged.Remove(this, &Dinosaur::OnPortalColorChanged);
    PortalController* portal = nullptr;
    if (game::LevelController* level = Level()) portal = level->GetPortalController();
    if (!portal) portal = world().FindFirstObjectOfType<PortalController>();
    portalController = portal;
    if (!portal) return;
    portal->OnPortalColorChanged.Add(this, &Dinosaur::OnPortalColorChanged);
}

void Dinosaur::OnPortalColorChanged(DinosaurColor) {
    // A hint belongs to the stage colour it was shown under, so any colour change ends it.
    if (isShowingHint) HideHint();
}

void Dinosaur::ShowHint() {
    // Without an animator the flag stays false, so nothing later tries to hide a hint that never
    // showed.
    if (!animator || isShowingHint) return;
    isShowingHint = true;
    animator->SetTrigger("ShowHint");
    animator->SetTrigger("LookAround");
}

void Dinosaur::HideHint() {
    if (!animator || !isShowingHint) return;
    isShowingHint = false;
    animator->SetTrigger("HideHint");
}

void Dinosaur::OnDinosaurActivated() {
    if (isShowingHint) HideHint();
}

// Changes only the dinosaur's own position and starts the walk; the board's registry is not told.
void Dinosaur::MoveToCell(Vector2Int newPosition) {
    gridPosition = newPosition;
    if (!controller) return;
    StartTask(AnimateMovement(controller->GetWorldPosition(newPosition), animDuration, false));
}

engine::Task Dinosaur::MoveTo(engine::GameObject* target, float time) {
    // The target's position is read once, at the call, so a target that moves later is not
    // followed. Without a target the dinosaur stays in place for the given time.
    return AnimateMovement(target ? target->transform().position() : transform().position(), time, false);
}

engine::Task Dinosaur::JumpTo(engine::GameObject* target) {
    return AnimateMovement(target ? target->transform().position() : transform().position(), 1.0f, true);
}

engine::Task Dinosaur::AnimateMovement(glm::vec3 targetPosition, float duration, bool jumpAction) {
    // Another component's task may be waiting on this movement: if this dinosaur goes meanwhile,
    // the movement just ends.
    const engine::Ref<Dinosaur> self = this;
    if (jumpAction) {
        if (animator) animator->SetTrigger("jump");
        // The jump clip gets half a second before the body travels, so JumpTo takes about 1.5
        // seconds in all.
        co_await engine::Seconds(0.5f);
        if (!self) co_return;
    } else if (animator) {
        animator->SetBool("isRunning", true);
    }
    // A running Shake sees this on its next frame and gives up the rotation.
    isMoving = true;
    const glm::vec3 start = transform().position();
    const glm::vec3 travel = targetPosition - start;
    // The squared length is compared, so moves shorter than about 0.03 units keep the present
    // turn. The heading leaves out the height, so the dinosaur stays upright, and a purely
    // vertical move does not turn it.
    if (glm::dot(travel, travel) > 0.001f) {
        const glm::vec3 heading{travel.x, 0.0f, travel.z};
        if (glm::dot(heading, heading) > 0.0f) transform().SetRotation(engine::LookRotation(heading));
    }
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += engine::Time::deltaTime();
        const float t = elapsed / duration;
        // Eases in and out: a quarter of the time gives 0.0625 * 2.5, about 0.16 of the way, and
        // half the time gives exactly half.
        const float s = std::clamp(t * t * (3.0f - 2.0f * t), 0.0f, 1.0f);
        transform().SetPosition(start + travel * s);
        co_await engine::NextFrame();
        if (!self) co_return;
    }
    // Frames rarely end exactly on the duration, so the target is set outright; a duration of 0
    // skips the loop and lands here at once.
    transform().SetPosition(targetPosition);
    isMoving = false;
    if (animator) animator->SetBool("isRunning", false);
}

}  // namespace game
