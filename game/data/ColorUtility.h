// ColorUtility: the one place that turns a DinosaurColor into a drawn colour, and into the symbol
// drawn with it, so that no colour is ever told apart by its hue alone.
// Callers: dinosaurs, the portal, ships, the portal's plan strip. Game logic compares DinosaurColor
// values, never these colours or symbols.
//
// Settings read (ints, engine::Settings): "Palette" (0 the game's, 1 safe for red-green colour
// blindness, 2 safe for blue-yellow), "Symbols" (1 shown, the default; 0 hidden) and "SameColours"
// (1: no random shift of the palette per level).
#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "engine/Event.h"
#include "game/data/Data.h"

namespace game {

// One shape per drawn colour: a symbol follows the colour the player sees (the palette row after the
// level's shift), so within a game a shape always means the same colour.
enum class ColorSymbol { None = -1, Circle = 0, Triangle = 1, Square = 2, Diamond = 3, Plus = 4 };

class ColorUtility {
public:
    static constexpr const char* PALETTE_KEY = "Palette";
    static constexpr const char* SYMBOLS_KEY = "Symbols";
    static constexpr const char* SAME_COLOURS_KEY = "SameColours";
    static constexpr int PALETTE_COUNT = 3;

    // RGBA (0..1) of `type` with the palette rotated by the level's colour shift, in the palette the
    // settings pick. A non-zero shift wraps any value into the five palette rows (-1 is Cyan); with
    // shift 0 a value outside 0..4 is opaque white.
    static glm::vec4 GetColorFromType(DinosaurColor type, int shiftColor);
    // The same in a given palette (0..2; anything else is the game's).
    static glm::vec4 GetColorFromType(DinosaurColor type, int shiftColor, int palette);

    // The palette the settings pick (0..2).
    static int Palette();
    // Symbols are drawn (settings "Symbols", on by default).
    static bool SymbolsShown();
    // The level's palette shift to use for a drawn one: 0 while "SameColours" is on.
    static int LevelColorShift(int drawnShift);

    // The shape of the colour `type` is drawn in under the level's shift: the first palette row
    // (red in the game's palette) a circle, the second a triangle, the third a square, the fourth a
    // diamond, the fifth a plus; none for a value outside 0..4.
    static ColorSymbol Symbol(DinosaurColor type, int shiftColor = 0);
    // The mesh that draws a symbol ("Symbol/Circle"); empty for none.
    static std::string SymbolMesh(ColorSymbol symbol);
    static std::string SymbolMesh(DinosaurColor type, int shiftColor = 0) { return SymbolMesh(Symbol(type, shiftColor)); }

    // Raised after the player picks another palette, so what is on screen takes it at once.
    static engine::Event<>& OnPaletteChanged();
};

}  // namespace game
