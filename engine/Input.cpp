#include "engine/Input.h"

#include <algorithm>

#include "engine/World.h"

namespace engine {

void InputState::QueueMouseMove(glm::vec2 position) { queue_.push_back({Queued::Move, 0, false, position, {}}); }

void InputState::QueueMouseButton(int button, bool down, glm::vec2 position) {
    queue_.push_back({Queued::Button, button, down, position, {}});
}

void InputState::QueueTouch(int fingerId, glm::vec2 position, TouchPhase phase) {
    queue_.push_back({Queued::TouchEvent, fingerId, false, position, phase});
}

void InputState::BeginFrame() {
    for (int b = 0; b < kButtons; ++b) down_[b] = up_[b] = false;
    // Touches that ended last frame are gone; the rest stand still until told otherwise.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;

    for (const Queued& q : queue_) {
        switch (q.kind) {
            case Queued::Move: mousePosition_ = q.position; break;
            case Queued::Button:
                mousePosition_ = q.position;
                if (!Valid(q.id)) break;
                if (q.down) {
                    if (!held_[q.id]) down_[q.id] = true;
                    held_[q.id] = true;
                } else {
                    if (held_[q.id]) up_[q.id] = true;
                    held_[q.id] = false;
                }
                break;
            case Queued::TouchEvent: {
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == q.id; });
                if (it == touches_.end()) {
                    if (q.phase == TouchPhase::Ended || q.phase == TouchPhase::Canceled) break;  // never began
                    touches_.push_back({q.id, q.position, TouchPhase::Began});
                } else {
                    it->position = q.position;
                    // A touch that began this frame keeps Began until it ends.
                    if (it->phase == TouchPhase::Began && q.phase == TouchPhase::Moved) break;
                    it->phase = q.phase;
                }
                break;
            }
        }
    }
    queue_.clear();
}

InputState& Input::State() { return World::Current().input(); }

}  // namespace engine
