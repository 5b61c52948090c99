/*
 * Generates levels by drawing random candidates and keeping the first that passes every test.
 * DrawCandidate lays out holes, tunnels, dinosaurs and stages; GenerateLevel then runs the
 * caller's check, the puzzle model, the solver, and a random-play rating on each one. A single
 * random state runs through all the draws, so equal options give the same sequence of candidates.
 * Adding, removing or reordering a draw therefore changes what every seed produces.
 */
#include "game/solver/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <vector>

#include "game/data/LevelJson.h"

namespace game {

namespace {

// Indexed together by a facing from 0 to 3. Row 0 is the front, so facing 0 (y - 1) points toward
// it.
constexpr int kDx[4] = {0, 1, 0, -1};
constexpr int kDy[4] = {-1, 0, 1, 0};

// Fisher-Yates from the back: each step swaps the last unsettled item with one at or before it. A
// list of n items uses n - 1 draws, and an empty or single-item list uses none.
template <typename T>
void Shuffle(std::vector<T>& items, std::uint64_t& rng) {
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[static_cast<size_t>(RandomBelow(rng, static_cast<int>(i)))]);
}

// The board's cells that dinosaurs can stand on and walk over: on the board, no hole, no tunnel.
struct Layout {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> hole;
    std::vector<uint8_t> tunnel;
    int Index(int x, int y) const { return y * width + x; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Inside comes first so that coordinates off the board never index the vectors; callers pass
    // neighbours without checking them.
    bool Open(int x, int y) const { return Inside(x, y) && !hole[Index(x, y)] && !tunnel[Index(x, y)]; }

    // Every open cell can reach the first row over open cells (dinosaurs aside).
    bool AllReachFront() const {
        // Flood fill from all open cells of row 0 at once, comparing the cells reached with the
        // cells that are open. Holes and tunnels count on neither side, and a board with no open
        // cell passes as 0 == 0.
        std::vector<uint8_t> seen(hole.size(), 0);
        std::deque<int> open;
        int total = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Open(x, y)) ++total;
        for (int x = 0; x < width; ++x)
            if (Open(x, 0)) {
                seen[Index(x, 0)] = 1;
                open.push_back(Index(x, 0));
            }
        int reached = static_cast<int>(open.size());
        while (!open.empty()) {
            const int at = open.front();
            open.pop_front();
            for (int d = 0; d < 4; ++d) {
                const int x = at % width + kDx[d], y = at / width + kDy[d];
                if (!Open(x, y) || seen[Index(x, y)]) continue;
                // Marked when queued rather than when taken out, so a cell with several reached
                // neighbours is counted once.
                seen[Index(x, y)] = 1;
                ++reached;
                open.push_back(Index(x, y));
            }
        }
        return reached == total;
    }
};

// n dealt into k runs of at least one each, at random.
std::vector<int> SplitCount(int n, int k, std::uint64_t& rng) {
    // Needs 1 <= k <= n for the parts to add up to n. With n = 7 and k = 3 the parts start as 1,
    // 1, 1 and the remaining 4 go one by one to random parts, giving for instance 3, 1, 3.
    std::vector<int> parts(static_cast<size_t>(k), 1);
    for (int left = n - k; left > 0; --left) ++parts[static_cast<size_t>(RandomBelow(rng, k))];
    return parts;
}

// Stage colours in an order where no colour follows itself, when there is one; built greedily from
// the colours with most runs left, ties at random.
std::vector<int> StageOrder(std::vector<int> runs, std::uint64_t& rng) {
    std::vector<int> order;
    int last = -1;
    const int total = std::accumulate(runs.begin(), runs.end(), 0);
    for (int n = 0; n < total; ++n) {
        std::vector<int> candidates;
        // The colour just placed is barred, so a repeat happens only when no other colour has runs
        // left.
        for (size_t c = 0; c < runs.size(); ++c)
            if (runs[c] > 0 && static_cast<int>(c) != last) candidates.push_back(static_cast<int>(c));
        if (candidates.empty()) candidates.push_back(last);  // only the last colour is left
        // Weighted by runs left, so a colour with many runs is spread out rather than piled at the end.
        int weight = 0;
        for (int c : candidates) weight += runs[static_cast<size_t>(c)];
        // The pick falls in 0 to weight - 1 and the loop below walks it through the colours. With
        // 3 and 1 runs left, 0 to 2 choose the first; 3 becomes 0 after subtracting 3 and chooses
        // the second.
        int pick = RandomBelow(rng, weight);
        int chosen = candidates.front();
        for (int c : candidates) {
            if (pick < runs[static_cast<size_t>(c)]) {
                chosen = c;
                break;
            }
            pick -= runs[static_cast<size_t>(c)];
        }
        order.push_back(chosen);
        --runs[static_cast<size_t>(chosen)];
        last = chosen;
    }
    return order;
}

// Builds one candidate, or returns nothing when the random layout cannot hold what the options ask
// for. The random state stays advanced after a failure, so the next call draws something else.
// Solvability is not considered here; GenerateLevel tests that.
std::optional<LevelData> DrawCandidate(const GenerateOptions& o, std::uint64_t& rng) {
    Layout layout;
    layout.width = o.width;
    layout.height = o.height;
    const int cells = o.width * o.height;
    layout.hole.assign(static_cast<size_t>(cells), 0);
    layout.tunnel.assign(static_cast<size_t>(cells), 0);
    LevelData level;
    level.levelNumber = o.levelNumber;
    level.gridSize = {o.width, o.height};
    level.benchSlots = o.benchSlots;

    // Holes behind the first row, one at a time, each kept only when every cell still reaches it.
    std::vector<int> behind;
    // Cell indices run row by row, so starting at the width leaves out row 0: on a 5 x 5 board the
    // candidates are 5 to 24.
    for (int i = o.width; i < cells; ++i) behind.push_back(i);
    Shuffle(behind, rng);
    int holes = 0;
    for (int i : behind) {
        if (holes == o.holes) break;
        // The hole is placed before the test because it may cut off cells behind it, and it is
        // taken back if it does.
        layout.hole[static_cast<size_t>(i)] = 1;
        if (layout.AllReachFront()) {
            ++holes;
        } else {
            layout.hole[static_cast<size_t>(i)] = 0;
        }
    }
    if (holes < o.holes) return std::nullopt;
    for (int i = 0; i < cells; ++i)
        if (layout.hole[static_cast<size_t>(i)]) level.invalidCells.push_back({i % o.width, i / o.width});

    // Tunnels: a free cell and a way to face whose exit is an open cell; no tunnel on another's exit.
    std::vector<uint8_t> exit(static_cast<size_t>(cells), 0);
    for (int t = 0; t < o.tunnels; ++t) {
        bool placed = false;
        // Each tunnel gets 40 random tries; if none fits, the whole candidate is dropped instead
        // of going on with fewer tunnels.
        for (int tries = 0; tries < 40 && !placed; ++tries) {
            const int x = RandomBelow(rng, o.width), y = RandomBelow(rng, o.height);
            const int facing = RandomBelow(rng, 4);
            // Cells that earlier tunnels open onto are refused, or a new tunnel would block them.
            // The reverse is allowed: two tunnels may share one exit cell.
            if (!layout.Open(x, y) || exit[static_cast<size_t>(layout.Index(x, y))]) continue;
            // Marked before the reach test, since a tunnel blocks walking just as a hole does; the
            // else branch clears the mark again.
            layout.tunnel[static_cast<size_t>(layout.Index(x, y))] = 1;
            const int ex = x + kDx[facing], ey = y + kDy[facing];
            if (layout.Open(ex, ey) && layout.AllReachFront()) {
                TunnelData tunnel;
                tunnel.x = x;
                tunnel.y = y;
                tunnel.orientation = facing;  // Up, Right, Down, Left: the order of kDx and kDy
                // Only the number of dinosaurs is fixed here; their colours are dealt after those
                // of the board.
                tunnel.dinosaurs.resize(static_cast<size_t>(o.tunnelDinosaurs));
                level.tunnels.push_back(tunnel);
                exit[static_cast<size_t>(layout.Index(ex, ey))] = 1;
                placed = true;
            } else {
                layout.tunnel[static_cast<size_t>(layout.Index(x, y))] = 0;
            }
        }
        if (!placed) return std::nullopt;
    }

    std::vector<int> free;
    for (int i = 0; i < cells; ++i)
        if (!layout.hole[static_cast<size_t>(i)] && !layout.tunnel[static_cast<size_t>(i)]) free.push_back(i);
    if (static_cast<int>(free.size()) < o.dinosaurs) return std::nullopt;
    // Shuffling and cutting picks a random set of cells, and sorting then puts them back in row
    // order. The order in the level thus says nothing about the draw; the colours get their own
    // shuffle.
    Shuffle(free, rng);
    free.resize(static_cast<size_t>(o.dinosaurs));
    std::sort(free.begin(), free.end());

    // Colours dealt evenly over every dinosaur (board and tunnels), then shuffled; decoys last.
    const int tunnelled = o.tunnels * o.tunnelDinosaurs;
    // Decoys are left out of this count, so the stages built below have no room for them.
    const int staged = o.dinosaurs + tunnelled - o.decoys;
    std::vector<int> colours;
    // Dealing in turn keeps the colour counts within one of each other: 20 staged dinosaurs in 3
    // colours give 7, 7 and 6.
    for (int i = 0; i < staged; ++i) colours.push_back(i % o.colours);
    // Decoys take the index just past the staged colours, which no stage uses. The palette must
    // therefore have one entry more than the staged colours when there are decoys.
    for (int i = 0; i < o.decoys; ++i) colours.push_back(o.colours);
    Shuffle(colours, rng);
    // Colour numbers themselves drawn, so a level's first stage is not always red.
    std::vector<int> palette{0, 1, 2, 3, 4};
    Shuffle(palette, rng);

    // Walks the shuffled colours once, over the board and then the tunnels. The list holds exactly
    // one entry per dinosaur, so both loops together use it up.
    size_t next = 0;
    for (int i : free) {
        DinosaurData d;
        d.x = i % o.width;
        d.y = i / o.width;
        d.color = static_cast<DinosaurColor>(palette[static_cast<size_t>(colours[next++])]);
        level.dinosaurs.push_back(d);
    }
    for (TunnelData& tunnel : level.tunnels)
        for (TunnelDinosaur& d : tunnel.dinosaurs) d.color = static_cast<DinosaurColor>(palette[static_cast<size_t>(colours[next++])]);

    // Hidden dinosaurs behind the first row.
    std::vector<size_t> hideable;
    for (size_t i = 0; i < level.dinosaurs.size(); ++i)
        if (level.dinosaurs[i].y > 0) hideable.push_back(i);
    // The options check allows up to all the board's dinosaurs to be hidden, but row 0 cannot
    // supply them, so a draw with too many in front is dropped.
    if (static_cast<int>(hideable.size()) < o.hidden) return std::nullopt;
    Shuffle(hideable, rng);
    for (int h = 0; h < o.hidden; ++h) level.dinosaurs[hideable[static_cast<size_t>(h)]].isHidden = true;

    // Stages: each colour's dinosaurs split into runs; the runs spread over the colours.
    std::vector<int> count(static_cast<size_t>(o.colours), 0);
    // Repeats the dealing rule used for the colours above; the shuffle moved entries without
    // changing these totals. The two must stay in step, or the stage capacities stop matching the
    // dinosaurs.
    for (int i = 0; i < staged; ++i) ++count[static_cast<size_t>(i % o.colours)];
    // Every colour begins with one run, so each has at least one stage, and the loop adds the
    // rest. A colour takes another only while it has fewer runs than dinosaurs, which keeps every
    // run at one dinosaur or more as SplitCount needs.
    std::vector<int> runs(static_cast<size_t>(o.colours), 1);
    for (int s = o.colours; s < o.stages; ++s) {
        // One more run to a colour that still has dinosaurs to split.
        std::vector<int> open;
        for (int c = 0; c < o.colours; ++c)
            if (runs[static_cast<size_t>(c)] < count[static_cast<size_t>(c)]) open.push_back(c);
        if (open.empty()) return std::nullopt;
        ++runs[static_cast<size_t>(open[static_cast<size_t>(RandomBelow(rng, static_cast<int>(open.size())))])];
    }
    std::vector<std::vector<int>> capacities;
    for (int c = 0; c < o.colours; ++c) capacities.push_back(SplitCount(count[static_cast<size_t>(c)], runs[static_cast<size_t>(c)], rng));
    // Position of the next unused capacity of each colour. StageOrder returns a colour exactly as
    // often as it has runs, so each capacity is used once and a colour's stages add up to its
    // staged dinosaurs.
    std::vector<size_t> used(static_cast<size_t>(o.colours), 0);
    int order = 0;
    for (int c : StageOrder(runs, rng)) {
        ShipData stage;
        stage.color = static_cast<DinosaurColor>(palette[static_cast<size_t>(c)]);
        stage.capacity = capacities[static_cast<size_t>(c)][used[static_cast<size_t>(c)]++];
        stage.arrivalOrder = order++;
        level.busSequence.push_back(stage);
    }
    level.timeLimit = 999.0f;  // set from the bot's time once the level is proven
    return level;
}

}  // namespace

// Returns the reason for the first rule broken, or an empty string when the options can be used.
// Passing does not promise a layout: DrawCandidate can still fail on a particular draw.
std::string CheckGenerateOptions(const GenerateOptions& o) {
    if (o.width < 1 || o.height < 1 || o.width > LevelLimits::MAX_GRID_SIZE || o.height > LevelLimits::MAX_GRID_SIZE)
        return "the board must be 1 x 1 to " + std::to_string(LevelLimits::MAX_GRID_SIZE) + " x " +
               std::to_string(LevelLimits::MAX_GRID_SIZE);
    // Decoys need a colour of their own, which lowers the limit for staged colours by one.
    if (o.colours < 1 || o.colours > DINOSAUR_COLOR_COUNT - (o.decoys > 0 ? 1 : 0))
        return "colours must be 1 to " + std::to_string(DINOSAUR_COLOR_COUNT) + ", one fewer with decoys";
    // Holes and tunnels take cells from the dinosaurs: a 5 x 5 board with 1 hole and 1 tunnel has
    // room for 23.
    if (o.dinosaurs < 1 || o.dinosaurs > o.width * o.height - o.holes - o.tunnels)
        return "the dinosaurs do not fit on the board beside its holes and tunnels";
    if (o.tunnels < 0 || o.tunnelDinosaurs < 1 || o.tunnelDinosaurs > 255) return "tunnels hold 1 to 255 dinosaurs each";
    if (o.holes < 0 || o.holes > o.width * (o.height - 1)) return "holes go behind the first row only";
    if (o.hidden < 0 || o.hidden > o.dinosaurs) return "hidden dinosaurs are some of the board's dinosaurs";
    if (o.decoys < 0 || o.decoys >= o.dinosaurs + o.tunnels * o.tunnelDinosaurs) return "decoys must leave dinosaurs for the stages";
    const int staged = o.dinosaurs + o.tunnels * o.tunnelDinosaurs - o.decoys;
    if (staged < o.colours) return "every colour needs a dinosaur";
    // Each colour needs at least one stage and each stage at least one dinosaur, which gives the
    // two ends of this range.
    if (o.stages < o.colours || o.stages > staged) return "stages must be at least the colours and at most the staged dinosaurs";
    if (o.benchSlots < 0 || o.benchSlots > LevelLimits::MAX_BENCH_SLOTS)
        return "bench slots must be 0 to " + std::to_string(LevelLimits::MAX_BENCH_SLOTS);
    // Written as a negated range so that NaN, which fails every comparison, is refused too; the
    // next test does the same.
    if (!(o.slack >= 1.0 && o.slack <= 100.0)) return "the slack must be 1 to 100";
    if (!(o.minRandomRate >= 0.0 && o.minRandomRate <= o.maxRandomRate && o.maxRandomRate <= 1.0))
        return "the random-play range must lie in 0 ... 1, low end first";
    if (o.attempts < 1) return "at least one attempt";
    return {};
}

// Tries candidates until one passes everything or the attempts run out. On success `error` is
// empty and `level` and `rating` are set; otherwise `level` stays empty and `error` holds the last
// recorded reason. The tests that need no search come before the solver and the rating.
GenerateResult GenerateLevel(const GenerateOptions& o, const LevelCheck& accept) {
    GenerateResult result;
    result.error = CheckGenerateOptions(o);
    if (!result.error.empty()) return result;
    // The XOR gives the drawing a different starting state from the rating, which receives the
    // plain seed below.
    std::uint64_t rng = o.seed ^ 0x51A7E5EEDull;
    const bool ranged = o.minRandomRate > 0.0 || o.maxRandomRate < 1.0;
    std::string lastWhy = "no candidate could be laid out";
    while (result.attempts < o.attempts) {
        // Counted before anything can fail, so layouts that could not be drawn also use up
        // attempts and the loop must end.
        ++result.attempts;
        std::optional<LevelData> level = DrawCandidate(o, rng);
        if (!level) continue;
        std::string why;
        if (accept && !accept(*level, why)) {
            lastWhy = "the validator refused the last candidate: " + why;
            continue;
        }
        const std::optional<Puzzle> puzzle = Puzzle::FromLevel(*level, &why);
        if (!puzzle) {
            lastWhy = why;
            continue;
        }
        SolverOptions solver;
        solver.stateBudget = o.stateBudget;
        solver.seconds = 1e9;  // the state budget decides, the same on every machine
        const SolveResult proof = LevelSolver::Solve(*puzzle, solver);
        if (proof.status != SolveStatus::Solved) {
            lastWhy = "the solver did not prove the last candidate (" + ToString(proof.status) + ")";
            continue;
        }
        const double bot = PlayClock::OrderSeconds(*puzzle, proof.taps);
        // The proven order's play time, stretched by the slack and rounded up to whole seconds:
        // 42.3 s with slack 1.6 is 67.68, so 68. It has to be set before RateLevel, which would
        // otherwise rate the level with the provisional limit of 999.
        level->timeLimit = static_cast<float>(std::ceil(bot * o.slack));
        RateOptions rate;
        // With the full range 0 to 1 no rate can reject the level, so the rating is only
        // informative and 100 tries are enough.
        rate.tries = ranged ? o.rateTries : std::min(o.rateTries, 100);
        rate.seed = o.seed;
        rate.solver = solver;
        const std::optional<LevelRating> rating = RateLevel(*level, rate);
        if (!rating) continue;
        if (ranged) {
            const double r = rating->RandomRateInTime();
            // Both ends of the range are accepted.
            if (r < o.minRandomRate || r > o.maxRandomRate) {
                lastWhy = "no candidate's random-play win rate fell in the range";
                continue;
            }
        }
        result.level = std::move(level);
        result.rating = *rating;
        result.error.clear();
        return result;
    }
    // Candidates dropped by the layout or by a missing rating record no reason, so this may
    // describe an earlier candidate than the last.
    result.error = lastWhy;
    return result;
}

}  // namespace game
