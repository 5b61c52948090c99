#include "game/gameplay/grid/objects/Dinosaur.h"

#include <algorithm>

#include "engine/Physics.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/inputs/TapController.h"

namespace game {

namespace {
constexpr const char* OUTLINE_WIDTH = "_OutlineWidth";
const glm::vec4 HIDDEN_COLOR{0.0f, 0.0f, 0.0f, 1.0f};  // a hidden dinosaur gives nothing away in play
// The editor moves a hidden one 60 % of the way toward opaque black, keeping 40 % of its colour.
constexpr float EDITOR_HIDDEN_KEEP = 0.4f;
constexpr float EDITOR_HIDDEN_SHADE = 0.6f;
}  // namespace

void Dinosaur::Awake() {
    TapController* tap = GetComponent<TapController>();
    if (!tap) tap = gameObject().AddComponent<TapController>();
    tapController = tap;
    tap->OnTapped.Add(this, &Dinosaur::HandleTap);
}

void Dinosaur::OnDestroy() {
    if (tapController) tapController->OnTapped.Remove(this, &Dinosaur::HandleTap);
    if (controller) controller->OnGridUpdated.Remove(this, &Dinosaur::UpdateVisuals);
}

void Dinosaur::Initialize(const DinosaurData& data, GridController* ctrl) {
    controller = ctrl;
    if (ctrl) ctrl->OnGridUpdated.Add(this, &Dinosaur::UpdateVisuals);
    dinosaurColor = data.color;
    isHidden = data.isHidden;
    gridPosition = {data.x, data.y};
    SetInitialColor();
    // Hints follow the portal's colour changes; they come with the portal sequence.
    if (ctrl && ctrl->IsEditorVariant())
        if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
}

DinosaurData Dinosaur::GetDinosaurData() const { return {gridPosition.x, gridPosition.y, dinosaurColor, isHidden}; }

glm::vec4 Dinosaur::GetColorFromType(DinosaurColor type) const {
    return ColorUtility::GetColorFromType(type, controller ? controller->ColorShift() : 0);
}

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
        body->material().color = {EDITOR_HIDDEN_KEEP * c.r, EDITOR_HIDDEN_KEEP * c.g, EDITOR_HIDDEN_KEEP * c.b,
                                  c.a + EDITOR_HIDDEN_SHADE * (1.0f - c.a)};
    } else {
        body->material().color = HIDDEN_COLOR;
    }
}

void Dinosaur::UpdateVisuals() {
    engine::MeshRenderer* body = Body();
    if (!controller) return;
    const bool connected = controller->IsConnectedToFirstRow(gridPosition);
    // Only a change is shown: until its first change a dinosaur keeps its material's own outline.
    if (connected == canMove) return;
    if (controller->IsEditorVariant()) return;
    canMove = connected;
    if (!connected) {
        if (body) body->material().SetFloat(OUTLINE_WIDTH, cannotMoveCueThickness);
        return;
    }
    if (body) body->material().SetFloat(OUTLINE_WIDTH, canMoveCueThickness);
    if (isHidden) {
        isHidden = false;
        if (body) body->material().color = GetColorFromType(dinosaurColor);
        SpawnPopParticle(transform().position());
    }
}

void Dinosaur::SpawnPopParticle(glm::vec3 position) {
    if (popParticle) world().Instantiate(popParticle, position, glm::quat(1, 0, 0, 0), nullptr);
}

void Dinosaur::HandleTap() {
    game::LevelController* level = controller ? controller->LevelController() : nullptr;
    if (!level || level->CurrentState() != GameState::Playing) return;
    // Walking off to the portal or a bench slot is decided here; it arrives with the play loop.
}

void Dinosaur::MoveToCell(Vector2Int newPosition) {
    gridPosition = newPosition;
    if (!controller) return;
    StartTask(AnimateMovement(controller->GetWorldPosition(newPosition), animDuration, false));
}

engine::Task Dinosaur::MoveTo(engine::GameObject* target, float time) {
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
        co_await engine::Seconds(0.5f);
        if (!self) co_return;
    } else if (animator) {
        animator->SetBool("isRunning", true);
    }
    isMoving = true;
    const glm::vec3 start = transform().position();
    const glm::vec3 travel = targetPosition - start;
    if (glm::dot(travel, travel) > 0.001f) {
        const glm::vec3 heading{travel.x, 0.0f, travel.z};
        if (glm::dot(heading, heading) > 0.0f) transform().SetRotation(engine::LookRotation(heading));
    }
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += engine::Time::deltaTime();
        const float t = elapsed / duration;
        const float s = std::clamp(t * t * (3.0f - 2.0f * t), 0.0f, 1.0f);
        transform().SetPosition(start + travel * s);
        co_await engine::NextFrame();
        if (!self) co_return;
    }
    transform().SetPosition(targetPosition);
    isMoving = false;
    if (animator) animator->SetBool("isRunning", false);
}

}  // namespace game
