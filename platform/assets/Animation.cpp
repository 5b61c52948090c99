/*
 * Turns animator flags and triggers into a pose matrix for each part of a creature, and a fired
 * trigger into a fade and scale for revealed controls. Update has to run before the pose is read:
 * it moves the clocks and blends, and Root and PartMatrix only read them. Jump and look each have
 * an age in seconds, negative when not playing. Blends run between 0 and 1, so poses ease in and
 * out instead of snapping.
 */
#include "platform/assets/Animation.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace assets {

namespace {

constexpr float kStrideHz = 3.2f;       // steps per second at full run
constexpr float kCrouch = 0.5f;         // the jump's lead-in, as the dinosaur's walk expects
constexpr float kLeap = 1.0f;
constexpr float kLookDuration = 1.4f;

float Approach(float value, float target, float rate, float dt) {
    const float step = rate * dt;
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

// Read right to left: the pivot goes to the origin, m is applied, and it goes back, so a rotation
// leaves the pivot point still.
glm::mat4 AboutPivot(glm::vec3 pivot, const glm::mat4& m) {
    return glm::translate(glm::mat4(1.0f), pivot) * m * glm::translate(glm::mat4(1.0f), -pivot);
}

}  // namespace

void CreatureAnimation::Update(const AnimatorFrame& in, float dt, bool idleStep) {
    // A long stall counts as a quarter second at most, so a jump isn't skipped whole.
    dt = std::clamp(dt, 0.0f, 0.25f);
    time_ += dt;
    if (in.jump) jumpAge_ = 0.0f;
    if (in.lookAround) lookAge_ = 0.0f;
    if (in.showHint) hint_ = true;
    if (in.hideHint) hint_ = false;
    // A trigger keeps the pose for good; the bool form follows its value.
    if (in.deadTrigger) deadLatched_ = true;
    dead_ = deadLatched_ || in.dead;

    run_ = Approach(run_, in.isRunning && !dead_ ? 1.0f : 0.0f, 7.0f, dt);
    phase_ += dt * glm::two_pi<float>() * kStrideHz * std::max(run_, 0.0f);
    // Dropping whole turns keeps the float precise without a visible step, because phase_ is used
    // only in sines of whole multiples of it.
    if (phase_ > 1000.0f) phase_ = std::fmod(phase_, glm::two_pi<float>());
    if (jumpAge_ >= 0.0f) {
        jumpAge_ += dt;
        if (jumpAge_ > kCrouch + kLeap) jumpAge_ = -1.0f;
    }
    if (lookAge_ >= 0.0f) {
        lookAge_ += dt;
        if (lookAge_ > kLookDuration) lookAge_ = -1.0f;
    }
    hintBlend_ = Approach(hintBlend_, hint_ ? 1.0f : 0.0f, 5.0f, dt);
    glow_ = hintBlend_ * (0.6f + 0.4f * std::sin(glm::two_pi<float>() * 2.0f * time_));
    deadBlend_ = Approach(deadBlend_, dead_ ? 1.0f : 0.0f, 2.5f, dt);
    // Slow idle motion follows poseTime_, which stands still between idle steps while nothing else
    // moves, so the matrices stay the same then.
    if (idleStep || moving()) poseTime_ = time_;
}

bool CreatureAnimation::moving() const {
    return run_ > 0.0f || jumpAge_ >= 0.0f || lookAge_ >= 0.0f || hintBlend_ > 0.0f ||
           (deadBlend_ > 0.0f && deadBlend_ < 1.0f);
}

glm::mat4 CreatureAnimation::Root() const {
    float lift = run_ * 0.045f * std::abs(std::sin(phase_));
    lift += hintBlend_ * 0.09f * std::abs(std::sin(glm::two_pi<float>() * 1.6f * poseTime_));
    glm::vec3 squash(1.0f, 1.0f + 0.015f * std::sin(glm::two_pi<float>() * 0.7f * poseTime_), 1.0f);
    if (jumpAge_ >= 0.0f) {
        if (jumpAge_ < kCrouch) {
            // Down into a crouch, then a quick spring at the end of the lead-in.
            const float u = jumpAge_ / kCrouch;
            // At u = 0.8 down is 1 and the height factor is 0.8; at u = 1 down nears -0.4, a
            // stretch to about 1.08.
            const float down = u < 0.8f ? std::sin(glm::half_pi<float>() * u / 0.8f) : 1.0f - (u - 0.8f) / 0.2f * 1.4f;
            squash.y *= 1.0f - 0.2f * down;
            squash.x *= 1.0f + 0.1f * down;
            squash.z *= 1.0f + 0.1f * down;
        } else {
            const float u = (jumpAge_ - kCrouch) / kLeap;
            lift += 0.75f * std::sin(glm::pi<float>() * u);
            squash.y *= 1.0f + 0.08f * std::sin(glm::pi<float>() * u);
        }
    }
    // Applied right to left: squash in the upright frame, then the fall onto the side, then the
    // lift, which thus stays vertical.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {0.0f, lift + 0.22f * deadBlend_, 0.0f});
    if (deadBlend_ > 0.0f) m = m * glm::rotate(glm::mat4(1.0f), glm::half_pi<float>() * deadBlend_, {0, 0, 1});
    return m * glm::scale(glm::mat4(1.0f), squash);
}

glm::mat4 CreatureAnimation::PartMatrix(PartRole role, glm::vec3 pivot) const {
    const glm::mat4 root = Root();
    const float stride = std::sin(phase_) * run_ * glm::radians(34.0f);
    switch (role) {
        case PartRole::Static:
        case PartRole::Body:
            return root;
        case PartRole::Head: {
            float yaw = 0.0f;
            if (lookAge_ >= 0.0f) {
                const float u = lookAge_ / kLookDuration;
                // The second sine softens the swing at both ends: 0 at u = 0 and 1, about 30
                // degrees one way at 0.25 and the other way at 0.75.
                yaw = glm::radians(42.0f) * std::sin(glm::two_pi<float>() * u) * std::sin(glm::pi<float>() * u);
            }
            yaw += hintBlend_ * glm::radians(10.0f) * std::sin(glm::two_pi<float>() * 0.9f * poseTime_);
            const float nod = run_ * glm::radians(6.0f) * std::sin(phase_ * 2.0f) +
                              glm::radians(3.0f) * std::sin(glm::two_pi<float>() * 0.35f * poseTime_);
            glm::mat4 turn = glm::rotate(glm::mat4(1.0f), yaw, {0, 1, 0}) * glm::rotate(glm::mat4(1.0f), nod, {1, 0, 0});
            return root * AboutPivot(pivot, turn);
        }
        case PartRole::Tail: {
            const float wag = glm::radians(9.0f) * std::sin(glm::two_pi<float>() * 0.8f * poseTime_) +
                              run_ * glm::radians(20.0f) * std::sin(phase_) +
                              hintBlend_ * glm::radians(18.0f) * std::sin(glm::two_pi<float>() * 3.0f * poseTime_);
            return root * AboutPivot(pivot, glm::rotate(glm::mat4(1.0f), wag, {0, 1, 0}));
        }
        case PartRole::LegFrontLeft:
        case PartRole::LegBackRight:
            return root * AboutPivot(pivot, glm::rotate(glm::mat4(1.0f), stride, {1, 0, 0}));
        case PartRole::LegFrontRight:
        case PartRole::LegBackLeft:
            return root * AboutPivot(pivot, glm::rotate(glm::mat4(1.0f), -stride, {1, 0, 0}));
    }
    return root;
}

void ControlsReveal::Update(bool fired, float dt) {
    if (fired) age_ = 0.0f;
    else if (age_ >= 0.0f) age_ = std::min(age_ + std::max(dt, 0.0f), 10.0f);
}

float ControlsReveal::opacity() const {
    if (age_ < 0.0f) return 1.0f;
    return std::clamp(age_ / 0.3f, 0.0f, 1.0f);
}

float ControlsReveal::scale() const {
    if (age_ < 0.0f) return 1.0f;
    // At 0.245 seconds u is 0.7 and the scale is about 1.02, up from 0.85 at the start and on its
    // way to 1.
    const float u = std::clamp(age_ / 0.35f, 0.0f, 1.0f);
    // Overshoots a little before it settles, like a popping bubble.
    return 0.85f + 0.15f * u + 0.08f * std::sin(glm::pi<float>() * u);
}

}  // namespace assets
