#include "game/data/ColorUtility.h"

#include <cstdint>

namespace game {

glm::vec4 ColorUtility::GetColorFromType(DinosaurColor type, int shiftColor) {
    static const glm::vec4 palette[DINOSAUR_COLOR_COUNT] = {
        {1.0f, 0.2f, 0.2f, 1.0f},  // Red
        {0.2f, 1.0f, 0.2f, 1.0f},  // Green
        {0.2f, 0.2f, 1.0f, 1.0f},  // Blue
        {0.8f, 0.2f, 0.8f, 1.0f},  // Purple
        {0.2f, 0.8f, 0.8f, 1.0f},  // Cyan
    };

    // 64-bit sum: a file may hold any int as a colour, and the shift must not overflow it.
    std::int64_t index = static_cast<int>(type);
    if (shiftColor != 0) {
        index = (index + shiftColor) % DINOSAUR_COLOR_COUNT;
        if (index < 0) index += DINOSAUR_COLOR_COUNT;
    }
    if (index < 0 || index >= DINOSAUR_COLOR_COUNT) return {1.0f, 1.0f, 1.0f, 1.0f};
    return palette[index];
}

}  // namespace game
