// LevelRating: how hard a level is, measured by players that play by the solver's rules (Puzzle.h).
//
// Contents
//   PlayClock     game seconds a careful player spends on one tap (walks, boarding, stage changes)
//   PlayRandom    one try of the random player: a uniformly random dinosaur that can move
//   PlayGreedy    the greedy player: feed the portal, else bench the colour needed soonest
//   RateLevel     the whole rating of one level: solver, bot time, random and greedy play, ideas
//
// The random player taps, at each turn, a uniformly random dinosaur with a way out, or a dinosaur on
// the bench. A bench tap never changes anything under careful play (Puzzle.h), nor does a tap whose
// dinosaur has nowhere to sit; such a tap is simply followed by another, so a turn comes down to a
// uniform pick among the taps that move a dinosaur. A try ends won, or lost when no tap moves anything
// (the game's "no moves left"). With the timer on, a won try counts only when the clock it ran up stays
// within the level's time limit.
// The clock follows the careful player, who taps the moment the last tap's walks, boarding, releases
// and stage change have ended; it is calibrated against the headless game, where the autoplay bot plays
// that way (the level pack check compares the two).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/data/Data.h"
#include "game/solver/LevelSolver.h"
#include "game/solver/Puzzle.h"

namespace game {

// Game seconds of one tap and what it set off, for a player who waits for the level to be still.
struct PlayClock {
    static constexpr double kStepSeconds = 0.5;        // one cell of a walk
    static constexpr double kToPortalSeconds = 1.58;   // run to the portal, jump, boarding
    static constexpr double kToBenchSeconds = 1.05;    // the walk to a bench slot
    static constexpr double kStageSeconds = 2.0;       // the portal's wait between stages
    static constexpr double kFromBenchSeconds = 1.6;   // bench dinosaurs boarding after a stage change
    static constexpr double kReleaseSeconds = 0.5;     // a released dinosaur's step out of its tunnel

    // Cells walked by the dinosaur on `cell` to row 0 (0 for one in row 0); -1 when it has no way out.
    static int WalkCells(const Puzzle& puzzle, const PuzzleState& state, Vector2Int cell);
    // The seconds of one successful tap from `before` that came to `result`.
    static double TapSeconds(const Puzzle& puzzle, const PuzzleState& before, Vector2Int cell, const TapResult& result);
    // The seconds of a whole tap order played from the start (stops at the first tap that fails).
    static double OrderSeconds(const Puzzle& puzzle, const std::vector<Vector2Int>& taps);
};

struct PlayResult {
    bool won = false;
    std::vector<Vector2Int> taps;   // every tap that moved a dinosaur, in order
    double seconds = 0.0;           // the clock at the end
};

// The taps from `state` that move a dinosaur (in cell order).
std::vector<Vector2Int> MovingTaps(const Puzzle& puzzle, const PuzzleState& state);

// One random try; `rng` is advanced (a 64-bit state, so a seed gives the same tries on every machine).
PlayResult PlayRandom(const Puzzle& puzzle, std::uint64_t& rng);
PlayResult PlayGreedy(const Puzzle& puzzle);

// A seeded 64-bit generator (splitmix64) and a uniform pick below n from it.
std::uint64_t NextRandom(std::uint64_t& state);
int RandomBelow(std::uint64_t& state, int n);

struct RateOptions {
    int tries = 1000;
    std::uint64_t seed = 1;
    SolverOptions solver{};
};

struct LevelIdeas {
    int tunnels = 0;
    int hidden = 0;        // hidden dinosaurs on the board
    int holes = 0;
    int benchSlots = 0;
    int stages = 0;
    int width = 0;
    int height = 0;
    int dinosaurs = 0;     // board and tunnels
    int colours = 0;       // distinct colours among the dinosaurs
};
LevelIdeas IdeasOf(const LevelData& level);

struct LevelRating {
    SolveStatus status = SolveStatus::Unknown;
    int taps = 0;                    // taps of the solver's winning order
    std::uint64_t states = 0;        // states the solver searched
    double botSeconds = 0.0;         // the clock of the solver's order (the bot's winning time)
    double timeLimit = 0.0;
    double slack = 0.0;              // timeLimit / botSeconds (0 when not solved)
    int tries = 0;
    int randomWins = 0;              // timer ignored
    int randomWinsInTime = 0;        // timer on
    bool greedyWon = false;
    bool greedyWonInTime = false;
    int greedyTaps = 0;
    double greedySeconds = 0.0;
    LevelIdeas ideas;

    double RandomRate() const { return tries > 0 ? static_cast<double>(randomWins) / tries : 0.0; }
    double RandomRateInTime() const { return tries > 0 ? static_cast<double>(randomWinsInTime) / tries : 0.0; }
};

// The rating of one level; none (with the reason in `error`) when the solver's model refuses it.
std::optional<LevelRating> RateLevel(const LevelData& level, const RateOptions& options, std::string* error = nullptr);

// The tries' own seed for one level: the run's seed mixed with the level, so a level's figures do not
// depend on which other levels were rated in the same run.
std::uint64_t TrySeed(std::uint64_t seed, int levelNumber);

}  // namespace game
