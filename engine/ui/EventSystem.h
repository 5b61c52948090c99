// EventSystem: canvas UI clicks, hit-tested in the engine. The scene adds one; the first active one
// does the work, in its Update, from the pointer of ReadPointer (Pointer.h).
//
// Hit test (RaycastAll): screen-space canvases only, topmost first: higher sortingOrder first (ties:
// the later canvas), and inside a canvas later in draw order first (children over their parent,
// later siblings over earlier ones). An object is hit when it is active, every CanvasGroup up the
// chain blocks raycasts, the point is inside its screen rect, and it holds an enabled Graphic with
// raycastTarget or an enabled Selectable. A hit is handled by the nearest Selectable on the object
// or above it (so a Text inside a Button is the Button); a hit with no control (a raycast-target
// Image such as a full-screen overlay) just swallows the pointer.
//
// A press goes to the topmost hit's control when that control is interactable; nothing else under
// the point hears it. The release clicks a Button when the topmost hit at the release point is the
// same Button. While held, a pressed Slider follows the pointer.
#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"

namespace engine {

class Canvas;
class Selectable;
class World;

struct UIRaycastHit {
    GameObject* gameObject = nullptr;
    Canvas* canvas = nullptr;
    Selectable* selectable = nullptr;  // the control that handles it; null for plain graphics
};

class EventSystem : public Component {
public:
    ENGINE_TYPE(EventSystem)

    void Update() override;
    void OnDisable() override;

    // The first active, enabled event system of the current world, or null.
    static EventSystem* current();
    static std::vector<UIRaycastHit> RaycastAll(const World& world, glm::vec2 screenPoint);
    static std::optional<UIRaycastHit> Raycast(const World& world, glm::vec2 screenPoint);
    // True when the point is over anything of a screen-space canvas that takes the pointer.
    static bool IsPointerOverCanvasUI(glm::vec2 screenPoint);
    // True when a press of this frame landed on the canvas UI. A press and release that come in one
    // frame may have closed what they landed on (the tap-to-start overlay) before the board asks.
    static bool CanvasUITookPressThisFrame();

    Selectable* pressed() const { return pressed_.get(); }
    Selectable* hovered() const { return hovered_.get(); }

private:
    void SetHovered(Selectable* s);
    Ref<Selectable> pressed_;
    Ref<Selectable> hovered_;
    uint64_t uiPressFrame_ = ~uint64_t{0};  // frame of the last press that landed on the canvas UI
};

}  // namespace engine
