// PauseScreen: holds the level still while the player is away — Resume, Restart, Settings, Menu.
//
// It opens from the HUD's pause button, from the back key (Escape) and by itself when the window
// loses its focus or is minimised, but only while the level is being played. While it is open game
// time stands still (the world's time scale is 0): the countdown, walks, boardings, stage changes
// and particles wait where they are, and the level's state stays Playing. The back key closes the
// settings screen first, then the pause screen. Leaving the scene puts the clock back to speed.
// Restart and Menu keep the coins the level has earned so far (one save, one action).
#pragma once

#include "engine/World.h"

namespace game {

class LevelController;

class PauseScreen : public engine::Component {
public:
    ENGINE_TYPE(PauseScreen)

    // Per-scene settings.
    engine::Ref<LevelController> level;
    engine::Ref<engine::GameObject> overlay;  // shown while paused

    bool IsOpen() const { return open_; }
    bool CanPause() const;

    // True when it opened (false: nothing to pause, or open already).
    bool Pause();
    void Resume();
    void Restart();
    void GoToMenu();
    void OpenSettings();

    void Update() override;
    void OnDestroy() override;

private:
    void KeepLevelCoins();
    bool open_ = false;
};

// The pause screen's holder, with its overlay (closed) and buttons "ResumeButton", "RestartButton",
// "PauseSettingsButton" and "PauseMenuButton".
engine::Prefab PauseScreenTemplate();

}  // namespace game
