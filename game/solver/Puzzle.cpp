/*
 * Turns a level into a puzzle position and plays taps on it under fixed rules, without animation
 * or timing. FromLevel checks the level, builds the board, tunnels and stages, then settles the
 * start position. After that the Puzzle is only read: Apply copies the given state, changes the
 * copy and returns it with an outcome, so a caller can try many taps from one position. A tap must
 * pass every refusal check before the copy changes; then the board, the tunnels, the hidden flags
 * and the stages follow in that order. Equality and Hash ignore hidden flags, so positions that
 * differ only there count as one.
 */
#include "game/solver/Puzzle.h"

#include <algorithm>
#include <deque>

namespace game {

// The state changes behind Apply, kept in one place so the order of a tap's effects reads top-down.
struct PuzzleRules {
    // A tunnel cell blocks the way even after its queue has run out, because tunnelAt_ is never
    // cleared.
    static bool IsWalkable(const Puzzle& p, const PuzzleState& s, int index) {
        return p.valid_[static_cast<size_t>(index)] && !p.tunnelAt_[static_cast<size_t>(index)] && !s.HasDinosaur(index);
    }

    static bool PortalTakes(const Puzzle& p, const PuzzleState& s, DinosaurColor color) {
        if (s.stage_ >= p.stages_.size()) return false;
        const Puzzle::Stage& stage = p.stages_[s.stage_];
        // The count is cast to int so that a capacity of 0 or less compares as signed and takes
        // nobody; compared as unsigned, a negative capacity would look huge.
        return stage.color == color && static_cast<int>(s.count_) < stage.capacity;
    }

    // The portal could take some dinosaur now: what the full-bench rule asks (arrivals only).
    static bool PortalHasRoom(const Puzzle& p, const PuzzleState& s) {
        return s.stage_ < p.stages_.size() && static_cast<int>(s.count_) < p.stages_[s.stage_].capacity;
    }

    // With 0 slots the bench is full from the start, so only taps the portal takes are accepted.
    static bool BenchIsFull(const Puzzle& p, const PuzzleState& s) { return s.BenchTotal() >= p.benchSlots_; }

    // Every tunnel in file order releases one dinosaur onto a free exit.
    static void ReleaseTunnels(const Puzzle& p, PuzzleState& s, std::vector<Vector2Int>* released) {
        for (size_t t = 0; t < p.tunnels_.size(); ++t) {
            const Puzzle::TunnelInfo& tunnel = p.tunnels_[t];
            // released_[t] is both the number already out and the index of the next dinosaur in
            // the queue. An exitIndex below 0 marks a tunnel that can never release.
            if (tunnel.exitIndex < 0 || s.released_[t] >= tunnel.queue.size()) continue;
            // When two tunnels share an exit, the earlier one fills it and the later one finds it
            // taken and waits for another tap.
            if (s.HasDinosaur(tunnel.exitIndex)) continue;
            // Stored as colour value plus 1, because 0 means an empty cell. The hidden bit stays
            // clear, so a released dinosaur is visible at once.
            s.cells_[static_cast<size_t>(tunnel.exitIndex)] =
                static_cast<uint8_t>(static_cast<int>(tunnel.queue[s.released_[t]]) + 1);
            ++s.released_[t];
            if (released) released->push_back(p.CellOf(tunnel.exitIndex));
        }
    }

    // Hidden dinosaurs with a way out show themselves, for good.
    static void Reveal(const Puzzle& p, PuzzleState& s, std::vector<Vector2Int>* revealed) {
        bool anyHidden = false;
        for (uint8_t c : s.cells_) anyHidden |= (c & PuzzleState::kHiddenBit) != 0;
        // Skips the flood fill of WayOutMap when nothing is left to reveal.
        if (!anyHidden) return;
        // One map serves the whole loop: clearing a hidden flag leaves the cell occupied, so no
        // way out opens or closes.
        const std::vector<uint8_t> wayOut = p.WayOutMap(s);
        for (size_t i = 0; i < s.cells_.size(); ++i) {
            if ((s.cells_[i] & PuzzleState::kHiddenBit) == 0 || !wayOut[i]) continue;
            s.cells_[i] &= static_cast<uint8_t>(~PuzzleState::kHiddenBit);
            if (revealed) revealed->push_back(p.CellOf(static_cast<int>(i)));
        }
    }

    // The current stage is full: changes to the next stage, whose bench pass may fill it at once.
    static void AdvanceStages(const Puzzle& p, PuzzleState& s, TapResult* r) {
        // Each pass completes one stage, so a well-stocked bench can finish several in one tap.
        // With 5 on the bench of the next colour and capacity 3, sent is 3, 2 stay seated, and the
        // loop runs again because 3 is not below 3.
        for (;;) {
            if (r) ++r->stagesCompleted;
            ++s.stage_;
            s.count_ = 0;
            if (s.stage_ >= p.stages_.size()) {
                s.won_ = true;
                return;
            }
            // The count is back at 0 before the colour is applied; then the bench pass, then the
            // full-bench check.
            const Puzzle::Stage& stage = p.stages_[s.stage_];
            const size_t color = static_cast<size_t>(stage.color);
            const int sent = stage.capacity > 0 ? std::min<int>(s.bench_[color], stage.capacity) : 0;
            // sent is at most the bench count, so the subtraction can't wrap below zero.
            s.bench_[color] = static_cast<uint8_t>(s.bench_[color] - sent);
            if (r) r->boardedFromBench += sent;
            // count_ is still 0 here, so this loses only when the new stage has capacity 0 or less
            // and the bench is full. Storing sent first would also lose a stage the bench has just
            // filled: capacity 2 with 2 sent would show no room, although the next stage is about
            // to open.
            if (BenchIsFull(p, s) && !PortalHasRoom(p, s)) {
                s.lost_ = true;
                return;
            }
            s.count_ = static_cast<uint32_t>(sent);
            // The test for 0 matters when capacity is 0 or less: sent is then not below capacity,
            // and without it the loop would count that stage as completed instead of staying on
            // it.
            if (sent == 0 || sent < stage.capacity) return;
        }
    }

    // One tap, in the order its effects happen in the game.
    static TapResult Apply(const Puzzle& puzzle, const PuzzleState& state, Vector2Int cell,
                           const std::vector<uint8_t>* wayOut) {
        TapResult r;
        r.state = state;
        if (state.IsOver()) {
            r.outcome = TapOutcome::LevelOver;
            return r;
        }
        // Contains is asked first, so the index is within the board before any cell is read. A
        // refused tap returns the state unchanged.
        if (!puzzle.Contains(cell) || !state.HasDinosaur(puzzle.IndexOf(cell))) {
            r.outcome = TapOutcome::NoDinosaur;
            return r;
        }
        const int index = puzzle.IndexOf(cell);
        // Without a supplied map, the whole board is flooded for this one tap.
        const bool hasWayOut = wayOut ? (*wayOut)[static_cast<size_t>(index)] != 0
                                      : puzzle.WayOutMap(state)[static_cast<size_t>(index)] != 0;
        if (!hasWayOut) {
            r.outcome = TapOutcome::NoWayOut;
            return r;
        }
        const DinosaurColor color = state.ColorAt(index);
        const bool toPortal = PuzzleRules::PortalTakes(puzzle, state, color);
        // A full bench refuses only a dinosaur that needs a seat; one the portal takes may still
        // go.
        if (!toPortal && PuzzleRules::BenchIsFull(puzzle, state)) {
            r.outcome = TapOutcome::BenchFull;
            return r;
        }
        r.outcome = toPortal ? TapOutcome::ToPortal : TapOutcome::ToBench;

        PuzzleState& s = r.state;
        // The cell is emptied before the tunnels run, since it may be an exit that refills at
        // once. Reveal comes last so that it judges the board with the new arrivals already
        // blocking.
        s.cells_[static_cast<size_t>(index)] = 0;
        PuzzleRules::ReleaseTunnels(puzzle, s, &r.released);
        PuzzleRules::Reveal(puzzle, s, &r.revealed);

        if (toPortal) {
            ++s.count_;
            if (static_cast<int>(s.count_) >= puzzle.Stages()[s.stage_].capacity) PuzzleRules::AdvanceStages(puzzle, s, &r);
            return r;
        }
        // The bench total was below benchSlots_, itself at most 255, so this 8-bit count can't
        // overflow.
        ++s.bench_[static_cast<size_t>(color)];
        // Seated: the portal does not take its colour (else it would have gone there), so only the
        // full-bench rule can follow.
        if (PuzzleRules::BenchIsFull(puzzle, s) && !PuzzleRules::PortalHasRoom(puzzle, s)) s.lost_ = true;
        return r;
    }
};

// ---- PuzzleState ----------------------------------------------------------------------------------

int PuzzleState::BoardDinosaurCount() const {
    // Counts hidden dinosaurs too; those still inside tunnels are not included.
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](uint8_t c) { return c != 0; }));
}

int PuzzleState::BenchTotal() const {
    int total = 0;
    for (uint8_t n : bench_) total += n;
    return total;
}

// Meant for states of one puzzle: the cell count is compared but not the board's shape, so a 2 x 3
// and a 3 x 2 board could compare equal.
bool operator==(const PuzzleState& a, const PuzzleState& b) {
    if (a.stage_ != b.stage_ || a.count_ != b.count_ || a.won_ != b.won_ || a.lost_ != b.lost_ ||
        a.bench_ != b.bench_ || a.released_ != b.released_ || a.cells_.size() != b.cells_.size())
        return false;
    // Masks out the hidden bit, as Hash does. The two must agree, or equal states could hash
    // differently and a hashed set would miss them.
    for (size_t i = 0; i < a.cells_.size(); ++i)
        if ((a.cells_[i] & PuzzleState::kColorMask) != (b.cells_[i] & PuzzleState::kColorMask)) return false;
    return true;
}

// FNV-1a style mixing, one value at a time and dependent on order. Different states can share a
// hash, so a match still needs operator==.
std::uint64_t PuzzleState::Hash() const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 0x100000001b3ull;
    };
    for (uint8_t c : cells_) mix(c & kColorMask);
    // The added offsets keep the groups apart: a release count of 3 is mixed as 0x103, a bench
    // count of 3 as 0x203.
    for (uint8_t n : released_) mix(0x100u + n);
    for (uint8_t n : bench_) mix(0x200u + n);
    mix(0x300u + stage_);
    mix(0x400u + count_);
    mix((won_ ? 1u : 0u) | (lost_ ? 2u : 0u));
    return h;
}

// ---- Puzzle ---------------------------------------------------------------------------------------

namespace {

// Guards later uses of the colour as an index into bench_ and as a cell code.
bool IsNamedColor(DinosaurColor color) {
    const int value = static_cast<int>(color);
    return value >= 0 && value < DINOSAUR_COLOR_COUNT;
}

// Row 0 is the side dinosaurs leave by, and orientation 0 points towards it: a tunnel at (3, 4)
// releases onto (3, 3), and with orientation 1 onto (4, 4). For any other value known is false and
// the returned offset must not be used.
Vector2Int ExitOffset(int orientation, bool& known) {
    known = true;
    switch (orientation) {
        case 0: return {0, -1};
        case 1: return {1, 0};
        case 2: return {0, 1};
        case 3: return {-1, 0};
        default: known = false; return {0, 0};
    }
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

std::optional<Puzzle> Puzzle::FromLevel(const LevelData& level, std::string* error) {
    Puzzle p;
    const int columns = level.gridSize.x;
    const int rows = level.gridSize.y;
    // The level reader's own limits bound a board at 64 x 64; anything beyond is refused here too.
    if (columns < 1 || rows < 1 || columns > 64 || rows > 64) {
        Fail(error, "gridSize " + std::to_string(columns) + " x " + std::to_string(rows) + " is not a playable board");
        return std::nullopt;
    }
    // Bench counts are kept in 8 bits. A negative slot count is not refused but becomes 0 below.
    if (level.benchSlots > 255) {
        Fail(error, "benchSlots " + std::to_string(level.benchSlots) + " is more than the model holds (255)");
        return std::nullopt;
    }
    p.width_ = columns;
    p.height_ = rows;
    p.benchSlots_ = std::max(0, level.benchSlots);
    const size_t cellCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    p.valid_.assign(cellCount, 1);
    p.tunnelAt_.assign(cellCount, 0);
    for (const SerializableVector2Int& hole : level.invalidCells)
        if (p.Contains(hole.ToVector2Int())) p.valid_[static_cast<size_t>(p.IndexOf(hole.ToVector2Int()))] = 0;

    PuzzleState& s = p.initial_;
    s.cells_.assign(cellCount, 0);
    for (const DinosaurData& d : level.dinosaurs) {
        // Checked before the position, so a bad colour refuses the level even when its dinosaur
        // would be skipped. The same holds for tunnels.
        if (!IsNamedColor(d.color)) {
            Fail(error, "dinosaur at " + Vector2Int{d.x, d.y}.ToString() + " has colour " +
                            std::to_string(static_cast<int>(d.color)) + ", not one of the five");
            return std::nullopt;
        }
        if (!p.IsValidCell({d.x, d.y})) continue;  // the board skips it with a warning
        // Colour value 2 is stored as 3, with the hidden bit added if set. A later dinosaur on the
        // same cell replaces the earlier one.
        s.cells_[static_cast<size_t>(p.IndexOf({d.x, d.y}))] = static_cast<uint8_t>(
            (static_cast<int>(d.color) + 1) | (d.isHidden ? PuzzleState::kHiddenBit : 0));
    }

    for (const TunnelData& t : level.tunnels) {
        const Vector2Int cell{t.x, t.y};
        // released_ counts in 8 bits, so a longer queue could never be counted to its end.
        if (t.dinosaurs.size() > 255) {
            Fail(error, "tunnel at " + cell.ToString() + " holds " + std::to_string(t.dinosaurs.size()) +
                            " dinosaurs, more than the model holds (255)");
            return std::nullopt;
        }
        TunnelInfo info;
        info.cell = cell;
        for (const TunnelDinosaur& queued : t.dinosaurs) {
            if (!IsNamedColor(queued.color)) {
                Fail(error, "tunnel at " + cell.ToString() + " holds colour " +
                                std::to_string(static_cast<int>(queued.color)) + ", not one of the five");
                return std::nullopt;
            }
            info.queue.push_back(queued.color);
        }
        if (!p.IsValidCell(cell)) continue;  // skipped by the board
        bool known = false;
        const Vector2Int exit = cell + ExitOffset(t.orientation, known);
        // A tunnel with no usable exit is kept with -1: it releases nothing but still blocks its
        // own cell.
        info.exitIndex = known && p.IsValidCell(exit) ? p.IndexOf(exit) : -1;
        // A second tunnel on one cell takes the first one's place in the release order.
        auto same = std::find_if(p.tunnels_.begin(), p.tunnels_.end(), [&](const TunnelInfo& x) { return x.cell == cell; });
        if (same != p.tunnels_.end())
            *same = std::move(info);
        else
            p.tunnels_.push_back(std::move(info));
        p.tunnelAt_[static_cast<size_t>(p.IndexOf(cell))] = 1;
    }
    // Sized only once the tunnel list is final, because released_[t] belongs to tunnels_[t].
    s.released_.assign(p.tunnels_.size(), 0);

    for (const ShipData& stage : level.busSequence) {
        if (!IsNamedColor(stage.color)) {
            // The number in the message counts from 0, as stages_ holds the stages accepted so
            // far.
            Fail(error, "stage " + std::to_string(p.stages_.size()) + " has colour " +
                            std::to_string(static_cast<int>(stage.color)) + ", not one of the five");
            return std::nullopt;
        }
        p.stages_.push_back({stage.color, stage.capacity});
    }

    // Construction ends with the first releases and the first look for a way out.
    PuzzleRules::ReleaseTunnels(p, s, nullptr);
    // Must follow the releases, since a dinosaur just put on an exit can close the way of a hidden
    // one.
    PuzzleRules::Reveal(p, s, nullptr);
    return p;
}

const PuzzleState& Puzzle::InitialState() const { return initial_; }

// Floods outward from the free cells of row 0 through free neighbours, then marks each cell that
// touches the flood. The result covers empty cells too, so callers must check for a dinosaur
// themselves.
std::vector<uint8_t> Puzzle::WayOutMap(const PuzzleState& state) const {
    const int n = CellCount();
    std::vector<uint8_t> open(static_cast<size_t>(n), 0);
    std::vector<int> queue;
    queue.reserve(static_cast<size_t>(n));
    // In row 0 a cell's index equals its x.
    for (int x = 0; x < width_; ++x)
        if (PuzzleRules::IsWalkable(*this, state, x)) {
            open[static_cast<size_t>(x)] = 1;
            queue.push_back(x);
        }
    const auto visit = [&](int index) {
        if (!open[static_cast<size_t>(index)] && PuzzleRules::IsWalkable(*this, state, index)) {
            // Marked when queued, not when visited, so a cell enters the queue once and the
            // reserved space is enough.
            open[static_cast<size_t>(index)] = 1;
            queue.push_back(index);
        }
    };
    for (size_t head = 0; head < queue.size(); ++head) {
        const int i = queue[head];
        const int x = i % width_;
        const int y = i / width_;
        if (y + 1 < height_) visit(i + width_);
        if (y > 0) visit(i - width_);
        // Without the edge test the index would run into the next row: at width 5, index 4 is (4,
        // 0) but index 5 is (0, 1).
        if (x + 1 < width_) visit(i + 1);
        if (x > 0) visit(i - 1);
    }
    // A dinosaur's way out runs through an open neighbour; from row 0 it is always there.
    std::vector<uint8_t> wayOut(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const int x = i % width_;
        const int y = i / width_;
        // The row 0 test stands first so that i - width_ is never evaluated there, where it would
        // be negative.
        wayOut[static_cast<size_t>(i)] =
            y == 0 || (y + 1 < height_ && open[static_cast<size_t>(i + width_)]) || open[static_cast<size_t>(i - width_)] ||
            (x + 1 < width_ && open[static_cast<size_t>(i + 1)]) || (x > 0 && open[static_cast<size_t>(i - 1)]);
    }
    return wayOut;
}

// ---- Apply ----------------------------------------------------------------------------------------

std::string ToString(TapOutcome outcome) {
    switch (outcome) {
        case TapOutcome::ToPortal: return "portal";
        case TapOutcome::ToBench: return "bench";
        case TapOutcome::NoDinosaur: return "no dinosaur";
        case TapOutcome::NoWayOut: return "no way out";
        case TapOutcome::BenchFull: return "bench full";
        case TapOutcome::LevelOver: return "level over";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

TapResult Apply(const Puzzle& puzzle, const PuzzleState& state, Vector2Int cell) {
    return PuzzleRules::Apply(puzzle, state, cell, nullptr);
}

// Lets several taps from one position share a single flood fill. The map must come from WayOutMap
// on this very state; it is not checked, and after a successful tap the new state needs a new map.
TapResult Apply(const Puzzle& puzzle, const PuzzleState& state, Vector2Int cell, const std::vector<uint8_t>& wayOut) {
    return PuzzleRules::Apply(puzzle, state, cell, &wayOut);
}

}  // namespace game
