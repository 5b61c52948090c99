// A level tried out from the editor: it changes no saved value (no coins, uses or first-steps cards).
#pragma once

#include "game/core/GameManager.h"

namespace game {

inline bool InEditorTrial() {
    const GameManager* manager = GameManager::Instance();
    return manager && manager->TrialLevel();
}

}  // namespace game
