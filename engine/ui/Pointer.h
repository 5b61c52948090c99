// Pointer: the one press-drag-release pointer both UI toolkits follow, read from Input each frame.
//
// The first touch wins when there is one (Began = press, Moved/Stationary = held, Ended = release,
// Canceled = cancel); otherwise the primary mouse button (down = press, held, up = release). So a
// platform that reports a finger both as a touch and as a mouse press still gives one press.
#pragma once

#include <glm/glm.hpp>

#include "engine/Input.h"

namespace engine {

struct PointerSample {
    glm::vec2 position{0.0f};  // screen pixels, origin bottom-left
    bool pressed = false;      // went down this frame
    bool held = false;         // down now (also in the frame it went down)
    bool released = false;     // went up this frame
    bool canceled = false;     // the touch was taken away: no click
    bool isTouch = false;
};

inline PointerSample ReadPointer(const InputState& input) {
    PointerSample p;
    if (input.touchCount() > 0) {
        const Touch& t = input.GetTouch(0);
        p.isTouch = true;
        p.position = t.position;
        p.pressed = t.phase == TouchPhase::Began;
        p.released = t.phase == TouchPhase::Ended;
        p.canceled = t.phase == TouchPhase::Canceled;
        p.held = !p.released && !p.canceled;
        return p;
    }
    p.position = input.mousePosition();
    p.pressed = input.GetMouseButtonDown(0);
    p.released = input.GetMouseButtonUp(0);
    p.held = input.GetMouseButton(0);
    return p;
}

}  // namespace engine
