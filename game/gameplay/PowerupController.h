// PowerupController: holds the frozen flag of the freeze power-up. While it is set, the level's
// one-second ticks take no time off; it clears itself when the freeze has run its length.
#pragma once

#include "engine/World.h"

namespace game {

class PowerupController : public engine::Component {
public:
    ENGINE_TYPE(PowerupController)

    bool isTimerFrozenLocal = false;

    void Start() override;

    bool IsTimerFrozen() const { return isTimerFrozenLocal; }
    // A freeze called while one runs adds its own end; the flag clears when the earlier one ends.
    void FreezeTimer(float duration);

private:
    engine::Task FreezeTimerRoutine(float duration);
};

}  // namespace game
