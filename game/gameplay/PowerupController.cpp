/*
 * Runs a timer freeze as a flag plus a delayed task that clears it.
 */
#include "game/gameplay/PowerupController.h"

#include "engine/Log.h"
#include "game/data/Data.h"

namespace game {

using engine::Log;

void PowerupController::Start() { Log::Info("PowerupController: Initialized successfully"); }

void PowerupController::FreezeTimer(float duration) {
    // Set before the task starts, so the freeze holds from this call on, not from the task's first
    // step.
    isTimerFrozenLocal = true;
    StartTask(FreezeTimerRoutine(duration));
    Log::Info("Timer frozen for " + ShortNumber(duration) + " seconds");
}

engine::Task PowerupController::FreezeTimerRoutine(float duration) {
    co_await engine::Seconds(duration);
    isTimerFrozenLocal = false;
    Log::Info("Timer unfrozen");
}

}  // namespace game
