#include "engine/Input.h"

#include <algorithm>
#include <utility>

#include "engine/World.h"

namespace engine {

void InputState::Push(const Queued& q) {
    if (q.kind == Queued::Move || q.kind == Queued::Button) {
        // A press or release carries its own position: the move just before it says nothing more.
        if (!queue_.empty() && queue_.back().kind == Queued::Move) queue_.pop_back();
    } else {
        // The finger's last move is overtaken by whatever it does next.
        auto last = std::find_if(queue_.rbegin(), queue_.rend(),
                                 [&](const Queued& e) { return e.kind == Queued::TouchEvent && e.id == q.id; });
        if (last != queue_.rend() && last->phase == TouchPhase::Moved) queue_.erase(std::next(last).base());
    }
    if (queue_.size() >= kMaxQueued) queue_.erase(queue_.begin());
    queue_.push_back(q);
}

void InputState::QueueMouseMove(glm::vec2 position) { Push({Queued::Move, 0, false, position, {}}); }

void InputState::QueueMouseButton(int button, bool down, glm::vec2 position) {
    Push({Queued::Button, button, down, position, {}});
}

void InputState::QueueTouch(int fingerId, glm::vec2 position, TouchPhase phase) {
    Push({Queued::TouchEvent, fingerId, false, position, phase});
}

void InputState::BeginFrame() {
    for (int b = 0; b < kButtons; ++b) down_[b] = up_[b] = false;
    for (int k = 0; k < kKeys; ++k) {
        keyDown_[k] = keyQueued_[k];
        keyQueued_[k] = false;
    }
    focusLost_ = std::exchange(focusLostQueued_, false);
    wheel_ = std::exchange(wheelQueued_, 0.0f);
    // Touches that ended last frame are gone; the rest stand still until told otherwise.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;

    // What was held over comes first, then what came since.
    std::vector<Queued> events;
    events.swap(later_);
    events.insert(events.end(), queue_.begin(), queue_.end());
    queue_.clear();
    std::vector<int> heldOver;  // fingers whose events wait for the next frame

    for (const Queued& q : events) {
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
                if (std::find(heldOver.begin(), heldOver.end(), q.id) != heldOver.end()) {
                    later_.push_back(q);
                    break;
                }
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == q.id; });
                if (it == touches_.end()) {
                    if (q.phase == TouchPhase::Ended || q.phase == TouchPhase::Canceled) break;  // never began
                    touches_.push_back({q.id, q.position, TouchPhase::Began});
                } else if (it->phase == TouchPhase::Began && q.phase == TouchPhase::Moved) {
                    it->position = q.position;  // moved while beginning: still Began
                } else if (it->phase == TouchPhase::Began || it->phase == TouchPhase::Ended ||
                           it->phase == TouchPhase::Canceled) {
                    // One step of a touch a frame: an end right after its beginning (or a new
                    // touch right after an end) is seen next frame, so no press and no release is lost.
                    heldOver.push_back(q.id);
                    later_.push_back(q);
                } else {
                    it->position = q.position;
                    it->phase = q.phase;
                }
                break;
            }
        }
    }
    if (later_.size() > kMaxQueued) later_.erase(later_.begin(), later_.end() - static_cast<std::ptrdiff_t>(kMaxQueued));
}

InputState& Input::State() { return World::Current().input(); }

}  // namespace engine
