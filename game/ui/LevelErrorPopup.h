// LevelErrorPopup: shown instead of the board when the current level's file cannot be played
// (missing, broken or outside the limits). It names the level and says what is wrong, and its one
// button goes back to the main menu, so a bad file is never a dead end.
// Callers: the level controller, when its level does not load.
#pragma once

#include <string>

#include "engine/World.h"

namespace game {

class LevelErrorPopup : public engine::Component {
public:
    ENGINE_TYPE(LevelErrorPopup)
    ENGINE_METHODS(engine::Component, engine::Method("GoToMainMenu", &LevelErrorPopup::GoToMainMenu))

    int levelNumber = 0;   // the level that would not load
    std::string reason;    // what is wrong with it, one line

    void GoToMainMenu();
};

// The popup for one level and its reason: a shade over the whole screen (it keeps taps off the
// board and the tap-to-start overlay), a card with the title, the reason and a Menu button.
engine::Prefab LevelErrorPopupTemplate(int levelNumber, const std::string& reason);

}  // namespace game
