// ColorUtility: the one place that turns a DinosaurColor into a drawn colour.
// Callers: dinosaurs, the portal, ships. Game logic compares DinosaurColor values, never these colours.
#pragma once

#include <glm/vec4.hpp>

#include "game/data/Data.h"

namespace game {

class ColorUtility {
public:
    // RGBA (0..1) of `type` with the palette rotated by the level's colour shift. A non-zero shift
    // wraps any value into the five palette rows (-1 is Cyan); with shift 0 a value outside 0..4 is
    // opaque white.
    static glm::vec4 GetColorFromType(DinosaurColor type, int shiftColor);
};

}  // namespace game
