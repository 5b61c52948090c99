// LevelJson: the level file's JSON form, both ways, and the limits on what a level file may hold.
//
// Callers: the level controller (reads "Levels/level_{0}"), the level editor and the level tools
// (read, check and write). Members are written in field order, enumerations as integers, pairs as
// {"x", "y"}, empty arrays as []. Reading accepts any whitespace, ignores unknown members and keeps the
// defaults of missing ones. A broken or out-of-limits file is refused with one clear error line per
// fault that names the file and the member; nothing here throws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/data/Data.h"

namespace game {

// Everything a level file may hold, in one place. Files come from outside (the editor, hand edits,
// downloads), so these bound what the game ever builds from one.
struct LevelLimits {
    static constexpr std::size_t MAX_FILE_BYTES = 1'048'576;  // 1 MiB of text
    static constexpr int MIN_GRID_SIZE = 1;                    // per axis: columns and rows
    // The one board limit of the game, the editor, the validator and the level tools: the largest
    // board the game draws at 60 frames a second on a phone's screen and the editor opens in well
    // under a second (bench/board_limit_bench, bench/board_limit_window.sh).
    static constexpr int MAX_GRID_SIZE = 16;
    static constexpr int MIN_BENCH_SLOTS = 0;
    static constexpr int MAX_BENCH_SLOTS = 20;
    // Cells of dinosaurs, tunnels and holes, per axis: a few past the largest grid may be kept (the
    // validator names them), but nothing near the int range, where a step to a neighbour overflows.
    static constexpr int MIN_POSITION = -1024;
    static constexpr int MAX_POSITION = 1024;
    static constexpr int MAX_NESTING = 64;                     // arrays and objects open at once
    // timeLimit must be a finite 32-bit float; its sign is the validator's business.
};

class LevelJson {
public:
    static constexpr int MAX_GRID_SIZE = LevelLimits::MAX_GRID_SIZE;  // per axis, columns and rows

    // The level as JSON text. pretty: indented by 4 spaces, as the editor saves it; else compact.
    // timeLimit is written as the shortest decimal that reads back as the same float (30 as 30.0).
    static std::string ToJson(const LevelData& level, bool pretty);

    // Reads a level; sourceName ("Levels/level_3") only labels the error lines. Refuses text over
    // MAX_FILE_BYTES, nesting deeper than MAX_NESTING, a member named twice, bytes after the level
    // (a NUL included), malformed JSON, wrong-typed members, integers beyond 32 bits and anything
    // CheckLimits refuses. Enumeration values outside the named ones are kept as read.
    static std::optional<LevelData> FromJson(std::string_view text, std::string_view sourceName);

    // True when the level is within LevelLimits; otherwise logs one error per broken limit.
    static bool CheckLimits(const LevelData& level, std::string_view sourceName);
};

}  // namespace game
