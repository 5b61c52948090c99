// WinCelebration: the moment between the last boarding and the win popup — a burst of sparks over
// the portal and a rising chime — after which it hands over to the popup.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class WinCelebration : public engine::Component {
public:
    ENGINE_TYPE(WinCelebration)

    float duration = 0.4f;      // seconds of sparks before the popup
    float sparkHeight = 2.2f;   // above the portal's base
    engine::Ref<engine::ParticleSystem> sparks;

    void Awake() override;
    // Plays at `portalPosition`, then calls `then` (once).
    void Play(glm::vec3 portalPosition, std::function<void()> then);
    bool IsPlaying() const { return playing_; }

private:
    engine::Task Run(std::function<void()> then);
    bool playing_ = false;
};

// The object that holds the celebration and its sparks.
engine::Prefab WinCelebrationTemplate();

}  // namespace game
