#include "game/data/ColorUtility.h"

#include <cstdint>

#include "engine/Settings.h"

namespace game {

namespace {

// Rows in DinosaurColor order: Red, Green, Blue, Purple, Cyan.
const glm::vec4 kPalettes[ColorUtility::PALETTE_COUNT][DINOSAUR_COLOR_COUNT] = {
    // The game's own.
    {{1.0f, 0.2f, 0.2f, 1.0f}, {0.2f, 1.0f, 0.2f, 1.0f}, {0.2f, 0.2f, 1.0f, 1.0f}, {0.8f, 0.2f, 0.8f, 1.0f},
     {0.2f, 0.8f, 0.8f, 1.0f}},
    // Red-green safe: orange, sky blue, deep blue, pink and yellow differ in lightness and along
    // the blue-yellow axis, which such eyes still tell apart.
    {{0.90f, 0.60f, 0.0f, 1.0f}, {0.35f, 0.70f, 0.90f, 1.0f}, {0.0f, 0.30f, 0.70f, 1.0f}, {0.80f, 0.47f, 0.65f, 1.0f},
     {0.95f, 0.90f, 0.25f, 1.0f}},
    // Blue-yellow safe: red, teal, brown, pink and pale grey differ along the red-green axis
    // and in lightness.
    {{0.85f, 0.15f, 0.15f, 1.0f}, {0.0f, 0.55f, 0.50f, 1.0f}, {0.50f, 0.30f, 0.12f, 1.0f}, {1.0f, 0.60f, 0.75f, 1.0f},
     {0.85f, 0.85f, 0.85f, 1.0f}},
};

}  // namespace

glm::vec4 ColorUtility::GetColorFromType(DinosaurColor type, int shiftColor) {
    return GetColorFromType(type, shiftColor, Palette());
}

glm::vec4 ColorUtility::GetColorFromType(DinosaurColor type, int shiftColor, int palette) {
    if (palette < 0 || palette >= PALETTE_COUNT) palette = 0;
    // 64-bit sum: a file may hold any int as a colour, and the shift must not overflow it.
    std::int64_t index = static_cast<int>(type);
    if (shiftColor != 0) {
        index = (index + shiftColor) % DINOSAUR_COLOR_COUNT;
        if (index < 0) index += DINOSAUR_COLOR_COUNT;
    }
    if (index < 0 || index >= DINOSAUR_COLOR_COUNT) return {1.0f, 1.0f, 1.0f, 1.0f};
    return kPalettes[palette][index];
}

int ColorUtility::Palette() {
    const int palette = engine::Settings::GetInt(PALETTE_KEY, 0);
    return palette >= 0 && palette < PALETTE_COUNT ? palette : 0;
}

bool ColorUtility::SymbolsShown() { return engine::Settings::GetInt(SYMBOLS_KEY, 1) != 0; }

int ColorUtility::LevelColorShift(int drawnShift) {
    return engine::Settings::GetInt(SAME_COLOURS_KEY, 0) != 0 ? 0 : drawnShift;
}

ColorSymbol ColorUtility::Symbol(DinosaurColor type, int shiftColor) {
    const int value = static_cast<int>(type);
    if (value < 0 || value >= DINOSAUR_COLOR_COUNT) return ColorSymbol::None;
    // The same row GetColorFromType draws: the shape goes with the colour seen.
    int row = (value + shiftColor % DINOSAUR_COLOR_COUNT) % DINOSAUR_COLOR_COUNT;
    if (row < 0) row += DINOSAUR_COLOR_COUNT;
    return static_cast<ColorSymbol>(row);
}

engine::Event<>& ColorUtility::OnPaletteChanged() {
    static engine::Event<> event;
    return event;
}

std::string ColorUtility::SymbolMesh(ColorSymbol symbol) {
    switch (symbol) {
        case ColorSymbol::Circle: return "Symbol/Circle";
        case ColorSymbol::Triangle: return "Symbol/Triangle";
        case ColorSymbol::Square: return "Symbol/Square";
        case ColorSymbol::Diamond: return "Symbol/Diamond";
        case ColorSymbol::Plus: return "Symbol/Plus";
        case ColorSymbol::None: break;
    }
    return {};
}

}  // namespace game
