// AnimationBook: the procedural animation state of every animator in the world, kept by the window
// backend. Once per drawn frame it takes the animators' bools and the triggers fired since the last
// frame (ConsumeTrigger) and advances each state by the game's time step, so a paused game stands
// still. Both the scene renderer (dinosaurs) and the UI renderer ("showControls") read it.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/Rendering.h"
#include "engine/World.h"
#include "platform/assets/Animation.h"

namespace platform {

class AnimationBook {
public:
    // Steps a second of the idle breathing and wagging: slow motions (under a cycle a second),
    // so a step moves a tail's tip a pixel or two at most, while a board of idle dinosaurs is
    // drawn again on only these frames. Walks, jumps and hints move on every frame.
    static constexpr double kIdleStepsPerSecond = 10.0;
    // Bands of the screen whose dinosaurs take their idle steps at different moments.
    static constexpr int kIdleBands = 6;

    // spreadSteps: the idle steps go band by band; false: all together.
    void Update(engine::World& world, float dt, bool spreadSteps = true);

    // Null when the animator has not been seen yet.
    const assets::CreatureAnimation* Creature(const engine::Animator* animator) const;
    const assets::ControlsReveal* Reveal(const engine::Animator* animator) const;
    size_t size() const { return entries_.size(); }
    // Some animation is under way (a stride, a jump, a hint, a pop-in): the picture keeps changing.
    bool Busy() const;

private:
    struct Entry {
        engine::Ref<engine::Animator> animator;
        assets::CreatureAnimation creature;
        assets::ControlsReveal reveal;
        uint64_t seenFrame = 0;
    };
    std::unordered_map<const engine::Animator*, Entry> entries_;
    uint64_t frame_ = 0;
    double clock_ = 0.0;  // game time seen, for the idle breathing's steps
};

}  // namespace platform
