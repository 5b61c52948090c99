// Procedural animation of the models' parts, driven by an animator's bools and triggers.
//
//   "isRunning"  (bool)     legs swing, the body bobs, the tail wags faster
//   "jump"       (trigger)  crouch for half a second, then a one-second leap
//   "ShowHint"   (trigger)  glow and bounce until "HideHint"
//   "HideHint"   (trigger)  ends the hint
//   "LookAround" (trigger)  the head turns left, then right
//   "dead"       (trigger or bool)  rolls over onto its side and stays there
//   "showControls" (trigger) on interface objects: a pop-in of the controls (see ControlsReveal)
//
// Pure maths: the window backend feeds it once per drawn frame; tests feed it directly.
#pragma once

#include <glm/glm.hpp>

#include "platform/assets/Mesh.h"

namespace assets {

struct AnimatorFrame {
    bool isRunning = false;
    bool dead = false;        // the bool form
    bool jump = false;        // triggers fired since the last frame
    bool showHint = false;
    bool hideHint = false;
    bool lookAround = false;
    bool deadTrigger = false;
};

class CreatureAnimation {
public:
    // idleStep: whether the idle breathing may take its next pose this frame. It steps at a lower
    // rate than the display (all creatures together), so a board of idle dinosaurs changes on a
    // few frames a second, not every one; a creature doing more moves on every frame.
    void Update(const AnimatorFrame& in, float dt, bool idleStep = true);

    // Model-space matrix of a part (root motion included).
    glm::mat4 PartMatrix(PartRole role, glm::vec3 pivot) const;
    // 0..1: how strongly the hint glow shows now.
    float glow() const { return glow_; }
    bool hinting() const { return hint_; }
    bool lyingDown() const { return deadBlend_ > 0.99f; }
    // More than the idle breathing is going on: a stride, a jump, a look, a hint, a fall.
    bool moving() const;
    float time() const { return time_; }

private:
    glm::mat4 Root() const;

    float time_ = 0.0f;
    float poseTime_ = 0.0f;  // the time the breathing and wagging are shown at
    float run_ = 0.0f;     // blend toward running
    float phase_ = 0.0f;   // stride phase, radians
    float jumpAge_ = -1.0f;
    float lookAge_ = -1.0f;
    bool hint_ = false;
    float hintBlend_ = 0.0f;
    float glow_ = 0.0f;
    bool dead_ = false;
    bool deadLatched_ = false;
    float deadBlend_ = 0.0f;
};

// A pop-in of a group of controls after "showControls": scale and opacity over a short time.
class ControlsReveal {
public:
    void Update(bool fired, float dt);
    bool started() const { return age_ >= 0.0f; }
    float opacity() const;  // 1 when never fired: the controls are never hidden by the backend alone
    float scale() const;
    bool animating() const { return age_ >= 0.0f && age_ < 0.4f; }

private:
    float age_ = -1.0f;
};

}  // namespace assets
