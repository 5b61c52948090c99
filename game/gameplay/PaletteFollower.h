// PaletteFollower: a level in play takes a palette the player picks at once (from the pause
// screen's settings): every dinosaur, the portal's ring, the ships and the plan strip are painted
// again in the new palette, with the level's shift as before.
// Callers: the level controller adds it to its own object at creation.
#pragma once

#include "engine/World.h"

namespace game {

class PaletteFollower : public engine::Component {
public:
    ENGINE_TYPE(PaletteFollower)

    void Awake() override;
    void OnDestroy() override;

private:
    void Repaint();
    bool subscribed_ = false;
};

}  // namespace game
