// A level tried out from the editor: it changes no saved value (no coins, uses or first-steps cards).
#pragma once

#include "game/core/GameManager.h"

namespace game {

// A level played as a trial: the editor's Play, or the daily level (played as a trial too).
inline bool InEditorTrial() {
    const GameManager* manager = GameManager::Instance();
    return manager && manager->TrialLevel();
}

// The editor's Play only (not the daily level, not a player's own level from the map): its HUD
// reads "Trial" and its end popups go back to the editor.
inline bool InEditorTestPlay() {
    const GameManager* manager = GameManager::Instance();
    return manager && manager->TrialLevel() && manager->DailyDate().empty() && manager->MyLevel() == 0;
}

}  // namespace game
