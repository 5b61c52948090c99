// LevelGenerator: makes levels from a few counts and a seed, and keeps only those that can be won.
//
// One candidate is drawn from the seed's stream at a time: holes (never in the first row, never
// cutting a cell off from it), tunnels (each with a free exit on the board), board dinosaurs on
// random free cells, colours dealt evenly and shuffled, hidden dinosaurs behind the first row, and
// stages that split each colour's dinosaurs into runs, ordered so that no colour follows itself.
// A candidate is kept when the caller's check (the editor's validator, with nothing skipped) passes
// it, the solver proves it within a state budget (a count, not a clock, so the same seed gives the
// same level on every machine), and, when asked, its random-play win rate with the timer on lies in
// the wanted range. Its time limit is the bot's time on the game's clock times the wanted slack,
// rounded up to a whole second.
// Same options, same seed: the same level, byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/data/Data.h"
#include "game/solver/LevelRating.h"

namespace game {

struct GenerateOptions {
    int width = 4;
    int height = 4;
    int dinosaurs = 12;          // on the board at the start
    int colours = 3;             // colours that stages take
    int decoys = 0;              // dinosaurs of one more colour that no stage takes
    int tunnels = 0;
    int tunnelDinosaurs = 2;     // waiting in each tunnel
    int hidden = 0;
    int holes = 0;
    int benchSlots = 3;
    int stages = 3;              // at least one per colour
    std::uint64_t seed = 1;
    int levelNumber = 1;
    double slack = 1.6;          // time limit over the bot's time
    double minRandomRate = 0.0;  // random-play win rate, timer on, wanted (0 ... 1)
    double maxRandomRate = 1.0;
    int rateTries = 300;         // random tries when a rate range is asked for
    int attempts = 500;          // candidates drawn before giving up
    std::uint64_t stateBudget = 2000000;
};

struct GenerateResult {
    std::optional<LevelData> level;   // none when no candidate passed
    int attempts = 0;                 // candidates drawn
    LevelRating rating;               // of the level kept
    std::string error;                // why the options cannot make a level, or why none passed
};

// `accept` is the content check (the editor's validator); it returns false, with a reason, for a level to drop.
using LevelCheck = std::function<bool(const LevelData&, std::string& why)>;

GenerateResult GenerateLevel(const GenerateOptions& options, const LevelCheck& accept);

// What is wrong with the options before any drawing (empty when they can make a level).
std::string CheckGenerateOptions(const GenerateOptions& options);

}  // namespace game
