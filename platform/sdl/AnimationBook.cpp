#include "platform/sdl/AnimationBook.h"

#include <algorithm>
#include <cmath>

namespace platform {

void AnimationBook::Update(engine::World& world, float dt) {
    ++frame_;
    const double before = clock_;
    clock_ += std::max(dt, 0.0f);
    const bool idleStep = std::floor(clock_ * kIdleStepsPerSecond) != std::floor(before * kIdleStepsPerSecond);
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
