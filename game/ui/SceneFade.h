// SceneFade: each scene comes in out of a dark veil over a quarter of a second, so a scene change
// never jumps. It runs on the unscaled clock (a paused level's menu still fades in) and never takes
// a tap: the veil lets every press through to what lies under it.
#pragma once

#include "engine/World.h"

namespace engine {
class Image;
}

namespace game {

class SceneFade : public engine::Component {
public:
    ENGINE_TYPE(SceneFade)

    static constexpr float DURATION = 0.25f;
    engine::Ref<engine::Image> veil;

    float Opacity() const;  // 1 at the start, 0 once faded in
    void Update() override;

private:
    float elapsed_ = 0.0f;
};

// A canvas over everything with the veil.
engine::Prefab SceneFadeTemplate();

}  // namespace game
