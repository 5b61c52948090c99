// MenuBackKey: Escape (the back button on a phone) in the main menu closes the topmost thing open
// over it (a coin pack popup, the Dino Shop, the shop panel, the settings, the level map) and only
// with nothing open quits the game.
// Callers: the main menu's builder adds one.
#pragma once

#include "engine/World.h"

namespace game {

class MenuBackKey : public engine::Component {
public:
    ENGINE_TYPE(MenuBackKey)

    void Update() override;
    // Closes the topmost open popup or panel; false when none was open.
    bool CloseTopmost();
};

}  // namespace game
