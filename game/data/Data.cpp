#include "game/data/Data.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace game {

namespace {

// Names by value; a value read from a file may be out of range, so it falls back to the number.
template <size_t N>
std::string NameOf(int value, const char* const (&names)[N]) {
    if (value >= 0 && static_cast<size_t>(value) < N) return names[value];
    return std::to_string(value);
}

}  // namespace

std::string ToString(DinosaurColor color) {
    static const char* const names[] = {"Red", "Green", "Blue", "Purple", "Cyan"};
    return NameOf(static_cast<int>(color), names);
}

std::string ToString(GameState state) {
    static const char* const names[] = {"Playing", "Failed", "Won", "Paused"};
    return NameOf(static_cast<int>(state), names);
}

std::string ToString(TileType type) {
    static const char* const names[] = {"Empty", "Invalid", "Dinosaur", "Tunnel"};
    return NameOf(static_cast<int>(type), names);
}

std::string ToString(TunnelOrientation orientation) {
    static const char* const names[] = {"Up", "Right", "Down", "Left"};
    return NameOf(static_cast<int>(orientation), names);
}

std::string Vector2Int::ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

std::ostream& operator<<(std::ostream& out, const Vector2Int& v) { return out << v.ToString(); }

std::string ShortNumber(float value) {
    // The fewest digits that read back as the same float.
    char buffer[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

}  // namespace game
