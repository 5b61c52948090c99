// Data: the level records, the shared enumerations and the board position type.
//
// Contents
//   enumerations     DinosaurColor, GameState, TileType, TunnelOrientation (+ ToString)
//   Vector2Int       board position (x = column, y = row, row 0 next to the portal)
//   records          SerializableVector2Int, DinosaurData, TunnelDinosaur, TunnelData, ShipData, LevelData
//
// Every enumeration is stored as its integer value, in files and in the records, so a value read from
// a file may lie outside the named values; readers of the records decide what to do with those.
//
// Ownership: a LevelData owns its arrays and the records in them, held by value in std::vector. The
// level controller owns the loaded LevelData; the portal and ship sequences keep pointers to its
// ShipData records and each tunnel keeps pointers to its TunnelDinosaur records. Those pointers stay
// valid only while the owning vectors are not resized or reassigned, so gameplay never changes a loaded
// level's arrays; the editor, which does, rebuilds its board from the record after every change.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace game {

// ---- Enumerations -----------------------------------------------------------------------------

enum class DinosaurColor : int { Red = 0, Green = 1, Blue = 2, Purple = 3, Cyan = 4 };
inline constexpr int DINOSAUR_COLOR_COUNT = 5;  // number of named DinosaurColor values

enum class GameState : int { Playing = 0, Failed = 1, Won = 2, Paused = 3 };

enum class TileType : int { Empty = 0, Invalid = 1, Dinosaur = 2, Tunnel = 3 };

// The side a tunnel releases its dinosaurs on; Tunnel aliases it as Tunnel::Orientation.
enum class TunnelOrientation : int { Up = 0, Right = 1, Down = 2, Left = 3 };

// Value names for log lines; a value outside the named ones gives its number ("7").
std::string ToString(DinosaurColor color);
std::string ToString(GameState state);
std::string ToString(TileType type);
std::string ToString(TunnelOrientation orientation);
// "5", "7.5": a number (of seconds, say) in the fewest digits that read back as the same float.
std::string ShortNumber(float value);

// ---- Board position ---------------------------------------------------------------------------

struct Vector2Int {
    int x = 0;
    int y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int xValue, int yValue) : x(xValue), y(yValue) {}

    friend constexpr bool operator==(const Vector2Int&, const Vector2Int&) = default;
    friend constexpr auto operator<=>(const Vector2Int&, const Vector2Int&) = default;  // x, then y
    friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) { return {a.x - b.x, a.y - b.y}; }

    std::string ToString() const;  // "(x, y)", the form positions take in log lines
};

std::ostream& operator<<(std::ostream& out, const Vector2Int& v);

// ---- Level records (field order = member order in a level file) --------------------------------

// An integer pair as it appears in a level file: {"x": .., "y": ..}.
struct SerializableVector2Int {
    int x = 0;
    int y = 0;

    constexpr SerializableVector2Int() = default;
    constexpr SerializableVector2Int(int xValue, int yValue) : x(xValue), y(yValue) {}

    constexpr Vector2Int ToVector2Int() const { return {x, y}; }
    static constexpr SerializableVector2Int FromVector2Int(Vector2Int v) { return {v.x, v.y}; }

    friend constexpr bool operator==(const SerializableVector2Int&, const SerializableVector2Int&) = default;
};

// One dinosaur standing on the board at the start of the level.
struct DinosaurData {
    int x = 0;                                // column of its cell
    int y = 0;                                // row of its cell (0 = first row)
    DinosaurColor color = DinosaurColor::Red;
    bool isHidden = false;                    // drawn without colour until it first has a way out

    friend bool operator==(const DinosaurData&, const DinosaurData&) = default;
};

// One dinosaur waiting in a tunnel's queue.
struct TunnelDinosaur {
    DinosaurColor color = DinosaurColor::Red;

    friend bool operator==(const TunnelDinosaur&, const TunnelDinosaur&) = default;
};

struct TunnelData {
    int x = 0;
    int y = 0;
    int orientation = 0;                      // a TunnelOrientation value, kept as the file's integer
    std::vector<TunnelDinosaur> dinosaurs;    // the queue; element 0 leaves first

    friend bool operator==(const TunnelData&, const TunnelData&) = default;
};

// One colour stage of the portal sequence.
struct ShipData {
    DinosaurColor color = DinosaurColor::Red; // the colour this stage takes
    int arrivalOrder = 0;                     // its index in busSequence, set by the editor
    int capacity = 3;                         // dinosaurs that fill the stage

    friend bool operator==(const ShipData&, const ShipData&) = default;
};

// A whole level. Arrays that a file leaves out are empty; an empty array is written as [].
struct LevelData {
    int levelNumber = 0;                          // kept equal to the number in the file name by the editor
    SerializableVector2Int gridSize{4, 4};        // x = columns, y = rows
    std::vector<SerializableVector2Int> invalidCells;  // holes in the board
    std::vector<DinosaurData> dinosaurs;
    std::vector<TunnelData> tunnels;
    std::vector<ShipData> busSequence;            // colour stages, served in array order
    float timeLimit = 30.0f;                      // seconds on the timer at the start
    int benchSlots = 5;

    friend bool operator==(const LevelData&, const LevelData&) = default;
};

}  // namespace game

template <>
struct std::hash<game::Vector2Int> {
    std::size_t operator()(const game::Vector2Int& v) const noexcept {
        // Both components matter, so (1, 2) and (2, 1) land in different buckets.
        const std::uint64_t packed =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.x)) << 32) | static_cast<std::uint32_t>(v.y);
        return static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ull) >> 16);
    }
};
