// SettingsScreen: the player's choices, kept in the settings store and applied at once.
//
//   music and effects volume (0..100, steps of 10)   "MusicVolume", "EffectsVolume"
//   fullscreen                                        "Fullscreen"
//   colour symbols on the pieces                      "Symbols" (on unless turned off)
//   palette: the game's, red-green safe, blue-yellow  "Palette" 0, 1, 2
//   the same colours every time                       "SameColours"
//   a relaxed timer (half speed, one star at most)    "RelaxedTimer"
//
// Opened from the main menu and from the pause screen, over whatever is on screen; Close (or the
// back key, through its opener) removes it. Every change is saved at once, so it outlives the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/World.h"

namespace engine {
class Text;
}

namespace game {

class SettingsScreen : public engine::Component {
public:
    ENGINE_TYPE(SettingsScreen)

    static constexpr const char* FULLSCREEN_KEY = "Fullscreen";
    static constexpr const char* SYMBOLS_KEY = "Symbols";
    static constexpr const char* PALETTE_KEY = "Palette";
    static constexpr const char* SAME_COLOURS_KEY = "SameColours";
    static constexpr int VOLUME_STEP = 10;
    static constexpr int PALETTE_COUNT = 3;

    // The value labels, by setting (filled by the template).
    engine::Ref<engine::Text> musicValue, effectsValue, fullscreenValue, symbolsValue, paletteValue, sameColoursValue,
        relaxedTimerValue;

    void Start() override { Refresh(); }

    void StepVolume(const char* key, int delta);
    void Toggle(const char* key, int defaultValue);
    void NextPalette();
    void Close();
    void Refresh();

    static std::string PaletteName(int palette);
    // Opens the screen over everything (one at a time) and returns it.
    static SettingsScreen* Open(engine::World& world);
};

engine::Prefab SettingsScreenTemplate();

}  // namespace game
