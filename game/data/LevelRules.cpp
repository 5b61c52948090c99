/*
 * Checks a level record against the board rules and words each broken one as a message.
 * BoardFaults gathers faults instead of stopping at the first, so one pass shows a level's
 * separate mistakes together. RefusalReason puts the time-limit and stage checks ahead of that
 * list, drops the faults the game plays through and shortens the rest to one line. The order in
 * which faults are added therefore matters: the first one kept becomes the text shown. Nothing is
 * stored between calls.
 */
#include "game/data/LevelRules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "game/data/LevelJson.h"

namespace game {

namespace {

// The enum holds whatever integer was read, so -1 and 7 are both possible and both ends need
// testing.
bool IsNamedColor(DinosaurColor color) {
    const int value = static_cast<int>(color);
    return value >= 0 && value < DINOSAUR_COLOR_COUNT;
}

// A phrase without its subject; callers put the object in front, giving "Stage 2 has colour 7, not
// one of the five (0 to 4)".
std::string ColorFault(DinosaurColor color) {
    return "has colour " + std::to_string(static_cast<int>(color)) + ", not one of the five (0 to 4)";
}

}  // namespace

std::vector<BoardFault> LevelRules::BoardFaults(const LevelData& level) {
    using Kind = BoardFault::Kind;
    std::vector<BoardFault> faults;
    const auto add = [&faults](Kind kind, std::string message) { faults.push_back({kind, std::move(message)}); };

    // What the reader refuses in a level file.
    const SerializableVector2Int size = level.gridSize;
    const auto inGrid = [](int n) { return n >= LevelLimits::MIN_GRID_SIZE && n <= LevelLimits::MAX_GRID_SIZE; };
    // A bad size does not end the checks. With 0 columns no position is inside, so every dinosaur
    // and tunnel is reported as outside the grid too.
    if (!inGrid(size.x) || !inGrid(size.y)) {
        add(Kind::OutOfLimits, "Grid size " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                                   " is outside 1 x 1 .. " + std::to_string(LevelLimits::MAX_GRID_SIZE) + " x " +
                                   std::to_string(LevelLimits::MAX_GRID_SIZE));
    }
    if (level.benchSlots < LevelLimits::MIN_BENCH_SLOTS || level.benchSlots > LevelLimits::MAX_BENCH_SLOTS) {
        add(Kind::OutOfLimits, "Bench slots " + std::to_string(level.benchSlots) + " is outside " +
                                   std::to_string(LevelLimits::MIN_BENCH_SLOTS) + " .. " +
                                   std::to_string(LevelLimits::MAX_BENCH_SLOTS));
    }
    // NaN and values up to 0 already break the time-limit rule; infinity alone gets past it.
    if (std::isinf(level.timeLimit) && level.timeLimit > 0.0f)
        add(Kind::OutOfLimits, "Time limit must be a finite number of seconds");

    const std::string gridText = "the " + std::to_string(size.x) + " x " + std::to_string(size.y) + " grid";
    std::vector<Vector2Int> holes;
    holes.reserve(level.invalidCells.size());
    for (const auto& cell : level.invalidCells) holes.push_back(cell.ToVector2Int());
    // The binary search in place needs this order (x, then y). A hole listed twice does no harm.
    std::sort(holes.begin(), holes.end());
    const auto inside = [&size](Vector2Int p) { return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y; };
    // Off the grid is said once; a hole is only a hole on the grid.
    const auto place = [&](const std::string& what, Vector2Int p) {
        if (!inside(p)) {
            add(Kind::OutsideGrid, what + " is outside " + gridText);
        } else if (std::binary_search(holes.begin(), holes.end(), p)) {
            add(Kind::OnHole, what + " stands on a hole");
        }
    };

    for (const DinosaurData& dinosaur : level.dinosaurs) {
        const std::string what = "Dinosaur at " + Vector2Int{dinosaur.x, dinosaur.y}.ToString();
        if (!IsNamedColor(dinosaur.color)) add(Kind::InvalidColor, what + " " + ColorFault(dinosaur.color));
        place(what, {dinosaur.x, dinosaur.y});
    }
    for (const TunnelData& tunnel : level.tunnels) {
        const std::string what = "Tunnel at " + Vector2Int{tunnel.x, tunnel.y}.ToString();
        place(what, {tunnel.x, tunnel.y});
        if (tunnel.orientation < 0 || tunnel.orientation > 3) {
            add(Kind::TunnelOrientation, what + " has orientation " + std::to_string(tunnel.orientation) +
                                             ", not one of 0 to 3 (up, right, down, left)");
        }
        // Queue positions are worded from 1, so element 0, the first to leave, is "queued dinosaur
        // 1".
        for (std::size_t i = 0; i < tunnel.dinosaurs.size(); ++i) {
            const DinosaurColor color = tunnel.dinosaurs[i].color;
            if (!IsNamedColor(color))
                add(Kind::InvalidColor, what + ": queued dinosaur " + std::to_string(i + 1) + " " + ColorFault(color));
        }
    }

    // One line per crowded cell, in the order the cells are first named.
    std::vector<std::pair<Vector2Int, int>> occupants;
    // Maps a cell to its index in occupants, which keeps first-named order; walking the map itself
    // would give x, then y order. emplace leaves an existing entry alone, so for (1, 2), (0, 0),
    // (1, 2) the third call finds index 0 again and raises its count to 2.
    std::map<Vector2Int, std::size_t> slot;
    const auto occupy = [&](Vector2Int p) {
        const auto [it, fresh] = slot.emplace(p, occupants.size());
        if (fresh) occupants.emplace_back(p, 0);
        ++occupants[it->second].second;
    };
    // Dinosaurs and tunnels share one count, so one of each on a cell is a clash. Cells off the
    // grid count as well: two dinosaurs at (9, 9) on a 4 x 4 board give two outside faults and one
    // shared-cell fault.
    for (const DinosaurData& dinosaur : level.dinosaurs) occupy({dinosaur.x, dinosaur.y});
    for (const TunnelData& tunnel : level.tunnels) occupy({tunnel.x, tunnel.y});
    for (const auto& [cell, count] : occupants) {
        if (count == 2) add(Kind::SharedCell, "Two objects on cell " + cell.ToString());
        if (count > 2) add(Kind::SharedCell, std::to_string(count) + " objects on cell " + cell.ToString());
    }

    // Stages are counted from 1, as the editor lists them.
    for (std::size_t i = 0; i < level.busSequence.size(); ++i) {
        const ShipData& stage = level.busSequence[i];
        const std::string what = "Stage " + std::to_string(i + 1);
        if (!IsNamedColor(stage.color)) add(Kind::InvalidColor, what + " " + ColorFault(stage.color));
        if (stage.capacity <= 0) add(Kind::InvalidCapacity, what + " has capacity " + std::to_string(stage.capacity));
    }
    return faults;
}

std::string LevelRules::RefusalReason(const LevelData& level) {
    std::vector<std::string> refused;
    if (!HasValidTimeLimit(level)) refused.emplace_back(TIME_LIMIT_MESSAGE);
    if (!HasStages(level)) refused.emplace_back(NO_STAGES_MESSAGE);
    for (BoardFault& fault : BoardFaults(level)) {
        // A tunnel facing no side releases onto its own cell: the game plays that as it always has.
        if (fault.kind == BoardFault::Kind::TunnelOrientation) continue;
        // Skipped faults never get here, so they are not in the "more" count either, and a level
        // with no other fault gets an empty reason.
        refused.push_back(std::move(fault.message));
    }
    if (refused.empty()) return {};
    std::string reason = refused.front();
    // A time limit of 0, no stages and one dinosaur off the grid give "Time limit must be greater
    // than 0 (and 2 more)".
    if (refused.size() > 1) reason += " (and " + std::to_string(refused.size() - 1) + " more)";
    return reason;
}

}  // namespace game
