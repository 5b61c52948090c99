/*
 * Turns each frame's pointer sample into calls on one canvas control at a time. Update hit-tests
 * the point, sets the hovered control, then handles press or drag and after that release, with
 * pressed_ carrying the chosen control from frame to frame. The static queries run their own hit
 * test or read the recorded press frame, so other code can ask whether the UI has the pointer.
 */
#include "engine/ui/EventSystem.h"

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {

bool TakesPointer(const GameObject& o) {
    for (const Graphic* g : o.GetComponents<Graphic>())
        if (g->enabled() && g->raycastTarget) return true;
    for (const Selectable* s : o.GetComponents<Selectable>())
        if (s->enabled()) return true;
    return false;
}

// Walks up from the hit object and stops after the canvas's own object, so a Selectable above the
// canvas is not found. Disabled ones are passed over, which lets an enabled parent handle the hit.
Selectable* HandlerOf(GameObject* o, const Canvas* canvas) {
    for (; o; o = o->parent()) {
        for (Selectable* s : o->GetComponents<Selectable>())
            if (s->enabled()) return s;
        if (&canvas->gameObject() == o) break;
    }
    return nullptr;
}

}  // namespace

std::vector<UIRaycastHit> EventSystem::RaycastAll(const World& world, glm::vec2 point) {
    std::vector<UIRaycastHit> hits;
    const std::vector<Canvas*> canvases = Canvas::SortedCanvases(world);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        Canvas* canvas = *c;
        if (!canvas->IsScreenSpace()) continue;
        const std::vector<GameObject*> objects = canvas->ObjectsInDrawOrder();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            GameObject* o = *it;
            if (!TakesPointer(*o) || !CanvasGroup::BlocksRaycasts(*o)) continue;
            if (!RectTransform::ScreenRectOf(*o).Contains(point)) continue;
            hits.push_back({o, canvas, HandlerOf(o, canvas)});
        }
    }
    return hits;
}

std::optional<UIRaycastHit> EventSystem::Raycast(const World& world, glm::vec2 point) {
    std::vector<UIRaycastHit> hits = RaycastAll(world, point);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

bool EventSystem::IsPointerOverCanvasUI(glm::vec2 point) {
    World* world = World::CurrentOrNull();
    return world && Raycast(*world, point).has_value();
}

bool EventSystem::CanvasUITookPressThisFrame() {
    const EventSystem* system = current();
    return system && system->uiPressFrame_ == system->world().frameCount();
}

EventSystem* EventSystem::current() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    for (EventSystem* e : world->FindObjectsOfType<EventSystem>())
        if (e->enabled()) return e;
    return nullptr;
}

void EventSystem::SetHovered(Selectable* s) {
    if (hovered_.get() == s) return;
    if (Selectable* old = hovered_.get()) old->pointerInside_ = false;
    hovered_ = s;
    if (s) s->pointerInside_ = true;
}

void EventSystem::Update() {
    if (current() != this) return;
    const PointerSample p = ReadPointer(world().input());
    const std::optional<UIRaycastHit> top = Raycast(world(), p.position);
    Selectable* over = top ? top->selectable : nullptr;

    // A finger that is not down hovers over nothing; a mouse always hovers somewhere.
    SetHovered(p.isTouch && !p.held && !p.released ? nullptr : over);

    if (p.pressed) {
        // Recorded for any hit, even one without a control or with one that is not interactable.
        if (top) uiPressFrame_ = world().frameCount();
        if (Selectable* old = pressed_.get()) old->pointerDown_ = false;
        pressed_.reset();
        if (over && over->IsInteractable()) {
            pressed_ = over;
            over->pointerDown_ = true;
            over->OnPointerDown(p.position);
        }
    } else if (p.held) {
        if (Selectable* s = pressed_.get()) s->OnDrag(p.position);
    }

    // Not an else of the press branch, so a press and release in one sample run OnPointerDown and
    // then OnPointerUp.
    if (p.released || p.canceled) {
        if (Selectable* s = pressed_.get()) {
            s->pointerDown_ = false;
            pressed_.reset();
            // The flag is false for a cancel without a release and for a release over anything but
            // the pressed control.
            s->OnPointerUp(p.position, p.released && over == s);
        }
        if (p.isTouch) SetHovered(nullptr);
    }
}

// Clears the flags on both controls and drops the press without calling OnPointerUp.
void EventSystem::OnDisable() {
    if (Selectable* s = pressed_.get()) s->pointerDown_ = false;
    pressed_.reset();
    SetHovered(nullptr);
}

}  // namespace engine
