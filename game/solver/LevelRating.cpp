/*
 * Estimates how hard a level is by playing it out on the solver's model and timing the play. A
 * simulated turn goes one way: MovingTaps lists the dinosaurs that can move, a chooser picks one,
 * Apply gives the next state, and PlayClock prices the tap from the state before it. Random and
 * greedy play differ only in the chooser. RateLevel ties this together: it builds the puzzle,
 * times the solver's order, then runs the random tries, which share one generator state, and one
 * greedy game.
 */
#include "game/solver/LevelRating.h"

#include <algorithm>
#include <deque>
#include <set>

namespace game {

// The start cell itself is not tested for being free, since the tapped dinosaur stands on it. The
// result counts steps, so with a clear column a dinosaur at y = 2 walks 2.
int PlayClock::WalkCells(const Puzzle& puzzle, const PuzzleState& state, Vector2Int cell) {
    if (!puzzle.Contains(cell)) return -1;
    if (cell.y == 0) return 0;
    // Breadth-first from the dinosaur over walkable cells, as the board finds its way out.
    const int n = puzzle.CellCount();
    std::vector<int> distance(static_cast<size_t>(n), -1);
    std::deque<int> open;
    const int start = puzzle.IndexOf(cell);
    distance[static_cast<size_t>(start)] = 0;
    open.push_back(start);
    constexpr int kDx[4] = {0, 1, 0, -1};
    constexpr int kDy[4] = {-1, 0, 1, 0};
    while (!open.empty()) {
        const int at = open.front();
        open.pop_front();
        const Vector2Int c = puzzle.CellOf(at);
        for (int d = 0; d < 4; ++d) {
            const Vector2Int next{c.x + kDx[d], c.y + kDy[d]};
            if (!puzzle.IsValidCell(next) || puzzle.HasTunnel(next)) continue;
            const int i = puzzle.IndexOf(next);
            // A distance of 0 or more doubles as the visited mark, so a cell enters the queue at
            // most once.
            if (state.HasDinosaur(i) || distance[static_cast<size_t>(i)] >= 0) continue;
            distance[static_cast<size_t>(i)] = distance[static_cast<size_t>(at)] + 1;
            // Breadth-first search finds cells in order of distance, so the first row 0 cell found
            // is a nearest one and the search can stop here.
            if (next.y == 0) return distance[static_cast<size_t>(i)];
            open.push_back(i);
        }
    }
    return -1;
}

// Needs the state before the tap, because the walk is measured around the dinosaurs standing then.
// Example: 2 cells to the portal, one stage completed and bench dinosaurs boarding cost 2 * 0.5 +
// 1.58 + 2.0 + 1.6 = 6.18 seconds.
double PlayClock::TapSeconds(const Puzzle& puzzle, const PuzzleState& before, Vector2Int cell, const TapResult& result) {
    const int walk = std::max(0, WalkCells(puzzle, before, cell));
    double seconds = walk * kStepSeconds;
    seconds += result.outcome == TapOutcome::ToPortal ? kToPortalSeconds : kToBenchSeconds;
    seconds += result.stagesCompleted * kStageSeconds;
    if (result.boardedFromBench > 0) seconds += kFromBenchSeconds;
    // A release walks while this dinosaur walks; it only shows when this walk is shorter.
    if (!result.released.empty()) seconds = std::max(seconds, kReleaseSeconds);
    return seconds;
}

double PlayClock::OrderSeconds(const Puzzle& puzzle, const std::vector<Vector2Int>& taps) {
    PuzzleState state = puzzle.InitialState();
    double seconds = 0.0;
    for (const Vector2Int& tap : taps) {
        TapResult r = Apply(puzzle, state, tap);
        if (!r.Succeeded()) break;
        // Price the tap before the state moves on, or the walk would be measured on the wrong
        // board.
        seconds += TapSeconds(puzzle, state, tap, r);
        state = std::move(r.state);
    }
    return seconds;
}

// Empty when the game is over or nothing can move; Play ends on either. The ascending cell order
// matters: it settles greedy ties and which dinosaur a random index means.
std::vector<Vector2Int> MovingTaps(const Puzzle& puzzle, const PuzzleState& state) {
    std::vector<Vector2Int> taps;
    if (state.IsOver()) return taps;
    const std::vector<uint8_t> wayOut = puzzle.WayOutMap(state);
    const bool benchFull = state.BenchTotal() >= puzzle.BenchSlots();
    const bool staged = state.StageIndex() < static_cast<int>(puzzle.Stages().size());
    for (int i = 0; i < puzzle.CellCount(); ++i) {
        if (!state.HasDinosaur(i) || !wayOut[static_cast<size_t>(i)]) continue;
        if (benchFull) {
            // Only the portal can take it: the stage's colour with room.
            if (!staged) continue;
            const Puzzle::Stage& stage = puzzle.Stages()[static_cast<size_t>(state.StageIndex())];
            if (state.ColorAt(i) != stage.color || state.StageCount() >= stage.capacity) continue;
        }
        taps.push_back(puzzle.CellOf(i));
    }
    return taps;
}

std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// With n of 1 or less nothing is drawn, so a forced move leaves the random stream where it was.
int RandomBelow(std::uint64_t& state, int n) {
    if (n <= 1) return 0;
    // Rejection keeps the pick uniform.
    const std::uint64_t bound = static_cast<std::uint64_t>(n);
    // The largest multiple of n that fits. For n = 10, UINT64_MAX ends in 5, so the limit lies 5
    // below it and the top six values are drawn again; keeping them would favour the low
    // remainders.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        const std::uint64_t r = NextRandom(state);
        if (r < limit) return static_cast<int>(r % bound);
    }
}

namespace {

// The chooser gets a list that is not empty and must return one of its taps. Running out of taps
// ends the game with won still false.
template <typename Choose>
PlayResult Play(const Puzzle& puzzle, Choose choose) {
    PlayResult play;
    PuzzleState state = puzzle.InitialState();
    while (!state.IsOver()) {
        const std::vector<Vector2Int> taps = MovingTaps(puzzle, state);
        if (taps.empty()) break;
        const Vector2Int tap = choose(state, taps);
        TapResult r = Apply(puzzle, state, tap);
        if (!r.Succeeded()) break;  // cannot happen: MovingTaps holds only taps that move
        play.seconds += PlayClock::TapSeconds(puzzle, state, tap, r);
        play.taps.push_back(tap);
        state = std::move(r.state);
    }
    play.won = state.IsWon();
    return play;
}

}  // namespace

PlayResult PlayRandom(const Puzzle& puzzle, std::uint64_t& rng) {
    return Play(puzzle, [&rng](const PuzzleState&, const std::vector<Vector2Int>& taps) {
        return taps[static_cast<size_t>(RandomBelow(rng, static_cast<int>(taps.size())))];
    });
}

PlayResult PlayGreedy(const Puzzle& puzzle) {
    const std::vector<Puzzle::Stage>& stages = puzzle.Stages();
    return Play(puzzle, [&](const PuzzleState& state, const std::vector<Vector2Int>& taps) {
        const size_t current = static_cast<size_t>(state.StageIndex());
        // The portal's colour first; else the colour whose stage comes soonest; a colour no stage
        // ahead wants last. Ties go to the first cell.
        Vector2Int best = taps.front();
        size_t bestWhen = SIZE_MAX;
        for (const Vector2Int& tap : taps) {
            const DinosaurColor color = state.ColorAt(puzzle.IndexOf(tap));
            // One below the starting bestWhen, so even an unwanted colour beats the initial value.
            // With stages red, blue, red and the second one current, blue ranks 1, red 2 and green
            // SIZE_MAX - 1.
            size_t when = SIZE_MAX - 1;
            for (size_t s = current; s < stages.size(); ++s) {
                if (stages[s].color != color) continue;
                when = s;
                break;
            }
            // Strictly less, so an equal rank keeps the earlier cell.
            if (when < bestWhen) {
                best = tap;
                bestWhen = when;
            }
        }
        return best;
    });
}

LevelIdeas IdeasOf(const LevelData& level) {
    LevelIdeas ideas;
    ideas.tunnels = static_cast<int>(level.tunnels.size());
    ideas.holes = static_cast<int>(level.invalidCells.size());
    ideas.benchSlots = level.benchSlots;
    ideas.stages = static_cast<int>(level.busSequence.size());
    ideas.width = level.gridSize.x;
    ideas.height = level.gridSize.y;
    std::set<int> colours;
    for (const DinosaurData& d : level.dinosaurs) {
        ideas.hidden += d.isHidden ? 1 : 0;
        colours.insert(static_cast<int>(d.color));
    }
    ideas.dinosaurs = static_cast<int>(level.dinosaurs.size());
    for (const TunnelData& t : level.tunnels) {
        ideas.dinosaurs += static_cast<int>(t.dinosaurs.size());
        for (const TunnelDinosaur& d : t.dinosaurs) colours.insert(static_cast<int>(d.color));
    }
    ideas.colours = static_cast<int>(colours.size());
    return ideas;
}

// Different level numbers under one seed give different results, because NextRandom maps distinct
// states to distinct outputs. The caller's seed is a copy and stays unchanged.
std::uint64_t TrySeed(std::uint64_t seed, int levelNumber) {
    std::uint64_t mix = seed * 0x100000001B3ull + static_cast<std::uint64_t>(levelNumber);
    return NextRandom(mix);
}

// Only a level that Puzzle::FromLevel refuses gives no rating. When the solver finds no win, taps,
// botSeconds and slack stay 0, yet the random and greedy games are still played.
std::optional<LevelRating> RateLevel(const LevelData& level, const RateOptions& options, std::string* error) {
    const std::optional<Puzzle> puzzle = Puzzle::FromLevel(level, error);
    if (!puzzle) return std::nullopt;
    LevelRating rating;
    rating.ideas = IdeasOf(level);
    rating.timeLimit = level.timeLimit;

    const SolveResult proof = LevelSolver::Solve(*puzzle, options.solver);
    rating.status = proof.status;
    rating.states = proof.statesSearched;
    if (proof.status == SolveStatus::Solved) {
        rating.taps = static_cast<int>(proof.taps.size());
        rating.botSeconds = PlayClock::OrderSeconds(*puzzle, proof.taps);
        // A level of 60 seconds that the bot wins in 40 has a slack of 1.5. The test avoids
        // dividing by zero when the order holds no taps.
        rating.slack = rating.botSeconds > 0.0 ? level.timeLimit / rating.botSeconds : 0.0;
    }

    std::uint64_t rng = TrySeed(options.seed, level.levelNumber);
    rating.tries = std::max(0, options.tries);
    for (int t = 0; t < rating.tries; ++t) {
        const PlayResult play = PlayRandom(*puzzle, rng);
        if (!play.won) continue;
        ++rating.randomWins;
        // Counted only among wins, so randomWinsInTime never exceeds randomWins; finishing exactly
        // on the limit counts.
        if (play.seconds <= level.timeLimit) ++rating.randomWinsInTime;
    }
    const PlayResult greedy = PlayGreedy(*puzzle);
    rating.greedyWon = greedy.won;
    rating.greedyWonInTime = greedy.won && greedy.seconds <= level.timeLimit;
    rating.greedyTaps = static_cast<int>(greedy.taps.size());
    rating.greedySeconds = greedy.seconds;
    return rating;
}

}  // namespace game
