// TapController: the tap detector of one object (every cell and every dinosaur has its own).
//
// Contract:
//  - Polled every frame. A press and a release that both hit this object's own collider (the
//    nearest one under the pointer, by a ray from the main camera) at most tapThreshold seconds
//    apart raise OnTapped. A press that starts on one object and ends on another taps neither.
//  - A press and a release that arrive in the same frame are both handled, in the order they came,
//    so a quick click (press then release) is a tap too.
//  - Mouse and the first touch both count. A platform that reports a finger as a touch and as a
//    simulated mouse press runs the handlers twice; the second release finds no press and does
//    nothing, so one tap still raises OnTapped once.
//  - While the pointer is over a pickable element of a document UI (the editor's screens) nothing
//    is pressed and a press in progress is dropped. The documents are those of the scene when the
//    tap controller is created; canvas UI (the HUD) is not consulted.
// Callers: Dinosaur and CellBase listen to OnTapped on their own object.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Document.h"

namespace game {

class TapController : public engine::Component {
public:
    ENGINE_TYPE(TapController)

    float tapThreshold = 0.2f;   // longest press, in seconds, that still counts as a tap
    engine::Event<> OnTapped;    // a tap on this object

    void Awake() override;
    void Update() override;

private:
    bool IsPointerOverAnyUI();
    void HandleTouchStart(glm::vec2 screenPosition);
    void HandleTouchEnd(glm::vec2 screenPosition);
    bool HitsThisObject(glm::vec2 screenPosition) const;

    float touchStartTime = 0.0f;
    bool isTouching = false;
    std::vector<engine::Ref<engine::UIDocument>> uiDocuments;
    std::vector<engine::VisualElement*> pickedElements;  // reused by every UI hit test
};

}  // namespace game
