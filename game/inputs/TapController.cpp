#include "game/inputs/TapController.h"

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "engine/ui/EventSystem.h"

namespace game {

void TapController::Awake() {
    for (engine::UIDocument* document : world().FindObjectsOfType<engine::UIDocument>()) uiDocuments.push_back(document);
}

void TapController::Update() {
    if (IsPointerOverAnyUI()) {
        isTouching = false;
        return;
    }
    const engine::InputState& input = world().input();
    // A quick click (a touchpad tap) can bring its press and its release in the same frame; both
    // count, in the order they came. Still held at the end of the frame means the release ended an
    // older press before the new one began.
    const bool down = input.GetMouseButtonDown(0);
    const bool up = input.GetMouseButtonUp(0);
    if (down && up && input.GetMouseButton(0)) {
        HandleTouchEnd(input.mousePosition());
        HandleTouchStart(input.mousePosition());
    } else {
        if (down) HandleTouchStart(input.mousePosition());
        if (up) HandleTouchEnd(input.mousePosition());
    }

    if (input.touchCount() == 0) return;
    const engine::Touch& touch = input.GetTouch(0);
    switch (touch.phase) {
        case engine::TouchPhase::Began: HandleTouchStart(touch.position); break;
        case engine::TouchPhase::Ended: HandleTouchEnd(touch.position); break;
        case engine::TouchPhase::Canceled: isTouching = false; break;
        case engine::TouchPhase::Moved:
        case engine::TouchPhase::Stationary: break;
    }
}

bool TapController::IsPointerOverAnyUI() {
    if (uiDocuments.empty()) return false;
    const engine::InputState& input = world().input();
    const glm::vec2 pointer = input.touchCount() > 0 ? input.GetTouch(0).position : input.mousePosition();
    for (const auto& document : uiDocuments) {
        if (!document || !document->rootVisualElement() || !document->IsAttachedToPanel()) continue;
        const glm::vec2 panelPoint = document->ScreenToPanel(pointer);
        pickedElements.clear();
        document->PickAll(panelPoint, pickedElements);
        if (!pickedElements.empty()) return true;
    }
    return false;
}

namespace {

// Every tap detector on the board asks the same question in the same frame: what is under the
// pointer? One ray cast per frame and point answers them all.
struct PointerHit {
    const engine::World* world = nullptr;
    uint64_t frame = ~uint64_t{0};
    glm::vec2 point{0.0f};
    engine::Ref<engine::GameObject> object;
};

engine::GameObject* ObjectUnderPointer(const engine::World& world, glm::vec2 screenPosition) {
    static PointerHit cache;
    if (cache.world != &world || cache.frame != world.frameCount() || cache.point != screenPosition) {
        cache.world = &world;
        cache.frame = world.frameCount();
        cache.point = screenPosition;
        cache.object.reset();
        if (const engine::Camera* camera = engine::Camera::main()) {
            engine::RaycastHit hit;
            if (engine::Physics::Raycast(camera->ScreenPointToRay(screenPosition), hit)) cache.object = hit.gameObject();
        }
    }
    return cache.object.get();
}

}  // namespace

bool TapController::HitsThisObject(glm::vec2 screenPosition) const {
    return ObjectUnderPointer(world(), screenPosition) == &gameObject();
}

void TapController::HandleTouchStart(glm::vec2 screenPosition) {
    if (IsPointerOverAnyUI()) return;
    if (!HitsThisObject(screenPosition)) return;
    // A press on the HUD (the tap-to-start overlay, a bar, a popup) belongs to the HUD: it must not
    // also send off the dinosaur drawn underneath.
    if (engine::EventSystem::IsPointerOverCanvasUI(screenPosition) || engine::EventSystem::CanvasUITookPressThisFrame())
        return;
    touchStartTime = engine::Time::time();
    isTouching = true;
}

void TapController::HandleTouchEnd(glm::vec2 screenPosition) {
    if (isTouching && !IsPointerOverAnyUI() && HitsThisObject(screenPosition) &&
        engine::Time::time() - touchStartTime <= tapThreshold)
        OnTapped.Invoke();
    isTouching = false;
}

}  // namespace game
