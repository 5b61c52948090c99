// LevelRules: the rules of a level record that the game and the level validator share, with the
// texts both show. The game refuses a level that breaks one of the rules it cannot play soundly;
// the validator (which builds on this) reports every broken rule before a level is saved.
//
// Contract
//  - Stateless; reads the record, never changes it, never fails.
//  - BoardFaults lists the broken board rules in level order: the limits (grid, bench, time), then
//    every dinosaur (colour, place), every tunnel (place, side, queued colours), the crowded cells
//    in the order they are first named, and the stages (colour, capacity), one line each.
//  - RefusalReason is empty for a level the game can play; otherwise the first rule the game refuses
//    (time limit, no stages, then the board rules but a tunnel's side), and how many more there are.
//    Faults the game plays through (colour counts that do not match the stages, a way out that is
//    blocked, a tunnel facing no side) are not its business.
// Callers: the level controller (before it builds a level), the level validator, tests.
#pragma once

#include <string>
#include <vector>

#include "game/data/Data.h"

namespace game {

struct BoardFault {
    enum class Kind {
        OutOfLimits,        // grid size, bench slots or time limit past what a level file may hold
        InvalidColor,       // a dinosaur, a tunnel's queued dinosaur or a stage
        OutsideGrid,        // a dinosaur or tunnel off the grid
        OnHole,             // a dinosaur or tunnel on a hole
        TunnelOrientation,  // a tunnel facing none of the four sides
        SharedCell,         // two or more dinosaurs or tunnels on one cell
        InvalidCapacity,    // a stage of capacity 0 or less
    };
    Kind kind;
    std::string message;  // names the object: "Stage 2 has capacity 0"
};

class LevelRules {
public:
    static constexpr const char TIME_LIMIT_MESSAGE[] = "Time limit must be greater than 0";
    static constexpr const char NO_STAGES_MESSAGE[] = "Level must have at least one ship";

    // NaN is not greater than 0 either.
    static bool HasValidTimeLimit(const LevelData& level) { return level.timeLimit > 0.0f; }
    static bool HasStages(const LevelData& level) { return !level.busSequence.empty(); }

    static std::vector<BoardFault> BoardFaults(const LevelData& level);

    // "" when the game can play the level; else "Stage 1 has capacity -3" or, with more faults,
    // "Stage 1 has capacity -3 (and 2 more)".
    static std::string RefusalReason(const LevelData& level);
};

}  // namespace game
