// Headless backend: runs the world's frame loop with a fixed step, no window, and lets callers
// (tests, bots, scripted runs) press and release at screen points exactly as a player would.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace platform {

class HeadlessPlatform {
public:
    static constexpr float kDefaultStep = 1.0f / 60.0f;

    explicit HeadlessPlatform(engine::World& world, float step = kDefaultStep) : world_(world), step_(step) {}

    float step() const { return step_; }
    engine::World& world() { return world_; }

    void Step() { world_.Frame(step_); }
    void RunFrames(int frames);
    // Runs frames until `seconds` of game time have passed.
    void RunSeconds(float seconds);
    // Runs until the predicate holds (checked after each frame); false when maxFrames ran out.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);

    // Mouse at a screen point (pixels, origin bottom-left): each call takes effect next frame.
    void MouseDown(glm::vec2 screenPoint) { world_.input().QueueMouseButton(0, true, screenPoint); }
    void MouseUp(glm::vec2 screenPoint) { world_.input().QueueMouseButton(0, false, screenPoint); }
    // Press, one frame, release, one frame: a quick tap.
    void Tap(glm::vec2 screenPoint);
    // A touch by one finger: begin, one frame, end, one frame.
    void TouchTap(glm::vec2 screenPoint, int fingerId = 0);

private:
    engine::World& world_;
    float step_;
};

}  // namespace platform
