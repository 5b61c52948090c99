#include "platform/sdl/AnimationBook.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"

namespace platform {

void AnimationBook::Update(engine::World& world, float dt, bool spreadSteps) {
    ++frame_;
    const double before = clock_;
    clock_ += std::max(dt, 0.0f);
    // The idle steps of one band of the screen at a time: the dinosaurs are put in bands by their
    // height on screen, and each band steps a fraction of the period after the one below it, so a
    // frame draws one band again rather than the whole board every few frames.
    const engine::Camera* camera = engine::Camera::main();
    auto height = [camera](const engine::Animator& animator) {
        return camera ? camera->WorldToScreenPoint(animator.transform().position()).y : 0.0f;
    };
    float low = 1e30f, high = -1e30f;
    world.ForEachObjectOfType<engine::Animator>(
        [&](engine::Animator& animator) {
            const float y = height(animator);
            low = std::min(low, y);
            high = std::max(high, y);
        },
        true);
    world.ForEachObjectOfType<engine::Animator>(
        [&](engine::Animator& animator) {
            Entry& e = entries_[&animator];
            // A new animator at a recycled address starts from rest.
            if (e.animator.get() != &animator) e = Entry{engine::Ref<engine::Animator>(&animator), {}, {}, 0};
            e.seenFrame = frame_;
            assets::AnimatorFrame in;
            in.isRunning = animator.GetBool("isRunning");
            in.dead = animator.GetBool("dead");
            in.jump = animator.ConsumeTrigger("jump");
            in.showHint = animator.ConsumeTrigger("ShowHint");
            in.hideHint = animator.ConsumeTrigger("HideHint");
            in.lookAround = animator.ConsumeTrigger("LookAround");
            in.deadTrigger = animator.ConsumeTrigger("dead");
            const float span = high - low;
            const int band = spreadSteps && span > 1.0f ? std::clamp(static_cast<int>(kIdleBands * (height(animator) - low) / span), 0, kIdleBands - 1) : 0;
            const double phase = static_cast<double>(band) / kIdleBands;
            const bool idleStep = std::floor(clock_ * kIdleStepsPerSecond + phase) !=
                                  std::floor(before * kIdleStepsPerSecond + phase);
            e.creature.Update(in, dt, idleStep);
            e.reveal.Update(animator.ConsumeTrigger("showControls"), dt);
        },
        true);
    // Forget animators that are gone.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.animator || it->second.seenFrame != frame_) it = entries_.erase(it);
        else ++it;
    }
}

bool AnimationBook::Busy() const {
    for (const auto& [key, e] : entries_)
        if (e.creature.moving() || e.reveal.animating()) return true;
    return false;
}

const assets::CreatureAnimation* AnimationBook::Creature(const engine::Animator* animator) const {
    auto it = entries_.find(animator);
    return it == entries_.end() ? nullptr : &it->second.creature;
}

const assets::ControlsReveal* AnimationBook::Reveal(const engine::Animator* animator) const {
    auto it = entries_.find(animator);
    return it == entries_.end() ? nullptr : &it->second.reveal;
}

}  // namespace platform
