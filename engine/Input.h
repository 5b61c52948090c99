// Input: mouse position and buttons, and touches with their phases.
//
// Screen points are in pixels with the origin at the bottom-left corner, y upward.
// Backends and tests queue events; the world applies the queue at the start of each frame, so
// "went down this frame" holds for exactly one frame.
//
// A touch that begins and ends before one frame reads it is Began in that frame and Ended in the
// next, so everything that follows touches sees a press before the release. The queue keeps only
// what a frame can use: a move that a later move, press or release overtakes is dropped, and past
// kMaxQueued events the oldest go (the last event of each button and finger still decides how it
// stands), so a window left unfocused while the pointer wanders never piles up events.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// The few keys the game listens to: Back is Escape on a desktop and the back button on a phone;
// Undo is Ctrl+Z, Redo Ctrl+Y or Ctrl+Shift+Z (the level editor).
enum class Key { Back, Undo, Redo };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

class InputState {
public:
    static constexpr int kButtons = 3;
    static constexpr size_t kMaxQueued = 256;

    glm::vec2 mousePosition() const { return mousePosition_; }
    bool GetMouseButton(int button) const { return Valid(button) && held_[button]; }
    bool GetMouseButtonDown(int button) const { return Valid(button) && down_[button]; }
    bool GetMouseButtonUp(int button) const { return Valid(button) && up_[button]; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    bool GetKeyDown(Key key) const { return keyDown_[static_cast<int>(key)]; }
    // The window lost its focus or was minimised since the last frame (the game may pause itself).
    bool focusLost() const { return focusLost_; }
    // Mouse wheel notches turned since the last frame: positive away from the player (scroll up).
    float wheel() const { return wheel_; }

    // Feeding: applied when the next frame begins.
    void QueueMouseMove(glm::vec2 position);
    void QueueMouseButton(int button, bool down, glm::vec2 position);
    void QueueTouch(int fingerId, glm::vec2 position, TouchPhase phase);
    void QueueKey(Key key) { keyQueued_[static_cast<int>(key)] = true; }
    void QueueFocusLost() { focusLostQueued_ = true; }
    void QueueWheel(float notches) { wheelQueued_ += notches; }
    void ClearQueue() {
        queue_.clear();
        later_.clear();
    }
    size_t queuedCount() const { return queue_.size() + later_.size(); }

    // Called by the world at the start of a frame.
    void BeginFrame();

private:
    static bool Valid(int button) { return button >= 0 && button < kButtons; }
    struct Queued {
        enum Kind { Move, Button, TouchEvent } kind;
        int id;
        bool down;
        glm::vec2 position;
        TouchPhase phase;
    };
    void Push(const Queued& q);
    std::vector<Queued> queue_;
    std::vector<Queued> later_;  // touch events held over to the next frame
    glm::vec2 mousePosition_{0.0f};
    bool held_[kButtons] = {};
    bool down_[kButtons] = {};
    bool up_[kButtons] = {};
    std::vector<Touch> touches_;
    static constexpr int kKeys = 3;
    bool keyQueued_[kKeys] = {};
    bool keyDown_[kKeys] = {};
    bool focusLostQueued_ = false;
    bool focusLost_ = false;
    float wheelQueued_ = 0.0f;
    float wheel_ = 0.0f;
};

// The current world's input.
struct Input {
    static InputState& State();
    static glm::vec2 mousePosition() { return State().mousePosition(); }
    static bool GetMouseButton(int b) { return State().GetMouseButton(b); }
    static bool GetMouseButtonDown(int b) { return State().GetMouseButtonDown(b); }
    static bool GetMouseButtonUp(int b) { return State().GetMouseButtonUp(b); }
    static int touchCount() { return State().touchCount(); }
    static const Touch& GetTouch(int i) { return State().GetTouch(i); }
};

}  // namespace engine
