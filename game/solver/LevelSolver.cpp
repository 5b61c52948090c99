#include "game/solver/LevelSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace game {

std::string ToString(SolveStatus status) {
    switch (status) {
        case SolveStatus::Solved: return "solved";
        case SolveStatus::Unsolvable: return "unsolvable";
        case SolveStatus::Unknown: return "unknown";
    }
    return "unknown";
}

namespace {

using ColorCounts = std::array<int, DINOSAUR_COLOR_COUNT>;

constexpr std::size_t kKeyMemoryBytes = 512u << 20;  // visited keys kept at most; past it: Unknown

int BitsFor(std::uint64_t largestValue) { return largestValue == 0 ? 0 : std::bit_width(largestValue); }

// Packs the rules-relevant content of a state into a fixed number of words for this puzzle:
// 3 bits per playable cell, then each tunnel's release count, the bench counts, stage and count.
class KeyPacker {
public:
    explicit KeyPacker(const Puzzle& p) : puzzle_(p) {
        for (int i = 0; i < p.CellCount(); ++i)
            if (p.IsValidCell(p.CellOf(i))) cells_.push_back(i);
        int bits = 3 * static_cast<int>(cells_.size());
        for (const Puzzle::TunnelInfo& t : p.Tunnels()) {
            tunnelBits_.push_back(t.exitIndex >= 0 ? BitsFor(t.queue.size()) : 0);
            bits += tunnelBits_.back();
        }
        benchBits_ = BitsFor(static_cast<std::uint64_t>(p.BenchSlots()));
        stageBits_ = BitsFor(p.Stages().size());
        int largest = 0;
        for (const Puzzle::Stage& s : p.Stages()) largest = std::max(largest, s.capacity);
        countBits_ = BitsFor(static_cast<std::uint64_t>(largest));
        bits += DINOSAUR_COLOR_COUNT * benchBits_ + stageBits_ + countBits_;
        words_ = static_cast<std::size_t>(std::max(1, (bits + 63) / 64));
    }

    std::size_t Words() const { return words_; }

    void Pack(const PuzzleState& s, std::uint64_t* out) const {
        std::fill(out, out + words_, 0);
        int at = 0;
        const auto put = [&](std::uint64_t value, int bits) {
            if (bits == 0) return;
            out[at / 64] |= value << (at % 64);
            if (at % 64 + bits > 64) out[at / 64 + 1] |= value >> (64 - at % 64);
            at += bits;
        };
        for (int i : cells_) put(s.HasDinosaur(i) ? static_cast<std::uint64_t>(s.ColorAt(i)) + 1 : 0, 3);
        for (size_t t = 0; t < tunnelBits_.size(); ++t) put(static_cast<std::uint64_t>(s.Released(t)), tunnelBits_[t]);
        for (int c = 0; c < DINOSAUR_COLOR_COUNT; ++c)
            put(static_cast<std::uint64_t>(s.BenchCount(static_cast<DinosaurColor>(c))), benchBits_);
        put(static_cast<std::uint64_t>(s.StageIndex()), stageBits_);
        put(static_cast<std::uint64_t>(s.StageCount()), countBits_);
    }

private:
    const Puzzle& puzzle_;
    std::vector<int> cells_;
    std::vector<int> tunnelBits_;
    int benchBits_ = 0;
    int stageBits_ = 0;
    int countBits_ = 0;
    std::size_t words_ = 1;
};

// The set of visited states: whole keys in one array, found through an open-addressing index.
class StateTable {
public:
    explicit StateTable(std::size_t words) : words_(words) { slots_.assign(1u << 12, kEmpty); }

    std::size_t Size() const { return size_; }
    std::size_t MemoryBytes() const { return keys_.size() * sizeof(std::uint64_t); }

    bool Contains(const std::uint64_t* key) const { return slots_[SlotOf(key)] != kEmpty; }

    // Adds a key that is not in the table yet.
    void Insert(const std::uint64_t* key) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        slots_[SlotOf(key)] = static_cast<std::uint32_t>(size_);
        keys_.insert(keys_.end(), key, key + words_);
        ++size_;
    }

private:
    static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

    std::uint64_t HashOf(const std::uint64_t* key) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull * (words_ + 1);
        for (std::size_t i = 0; i < words_; ++i) {
            h ^= key[i] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
        }
        return h;
    }

    // The slot holding the key, or the empty slot where it would go.
    std::size_t SlotOf(const std::uint64_t* key) const {
        std::size_t slot = HashOf(key) & (slots_.size() - 1);
        for (;; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::uint32_t entry = slots_[slot];
            if (entry == kEmpty || std::equal(key, key + words_, &keys_[entry * words_])) return slot;
        }
    }

    void Grow() {
        std::vector<std::uint32_t> bigger(slots_.size() * 2, kEmpty);
        for (std::size_t e = 0; e < size_; ++e) {
            std::size_t slot = HashOf(&keys_[e * words_]) & (bigger.size() - 1);
            while (bigger[slot] != kEmpty) slot = (slot + 1) & (bigger.size() - 1);
            bigger[slot] = static_cast<std::uint32_t>(e);
        }
        slots_ = std::move(bigger);
    }

    std::size_t words_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
};

// Stage facts the search asks about every state.
class StagePlan {
public:
    explicit StagePlan(const Puzzle& p) : puzzle_(p) {
        const auto& stages = p.Stages();
        suffixNeed_.assign(stages.size() + 1, ColorCounts{});
        firstUnfillable_.assign(stages.size() + 1, stages.size());
        for (size_t k = stages.size(); k-- > 0;) {
            suffixNeed_[k] = suffixNeed_[k + 1];
            suffixNeed_[k][static_cast<size_t>(stages[k].color)] += std::max(0, stages[k].capacity);
            firstUnfillable_[k] = stages[k].capacity <= 0 ? k : firstUnfillable_[k + 1];
        }
    }

    // Dinosaurs of each colour that must still board, the current stage's arrivals taken off.
    ColorCounts Need(const PuzzleState& s) const {
        ColorCounts need = suffixNeed_[static_cast<size_t>(s.StageIndex())];
        if (static_cast<size_t>(s.StageIndex()) < puzzle_.Stages().size())
            need[static_cast<size_t>(puzzle_.Stages()[static_cast<size_t>(s.StageIndex())].color)] -= s.StageCount();
        return need;
    }

    // No stage is left, or one that is left can never fill.
    bool CanNeverFinish(const PuzzleState& s) const {
        const size_t k = static_cast<size_t>(s.StageIndex());
        return k >= puzzle_.Stages().size() || firstUnfillable_[k] < puzzle_.Stages().size();
    }

    // Index of the first stage after the current one that takes `color`; max when none.
    size_t NextStageOf(const PuzzleState& s, DinosaurColor color) const {
        const auto& stages = puzzle_.Stages();
        for (size_t k = static_cast<size_t>(s.StageIndex()) + 1; k < stages.size(); ++k)
            if (stages[k].color == color) return k;
        return std::numeric_limits<size_t>::max();
    }

private:
    const Puzzle& puzzle_;
    std::vector<ColorCounts> suffixNeed_;
    std::vector<size_t> firstUnfillable_;
};

// Dinosaurs of each colour still to come: board, bench and tunnels that can still release.
ColorCounts Have(const Puzzle& p, const PuzzleState& s) {
    ColorCounts have{};
    for (int i = 0; i < p.CellCount(); ++i)
        if (s.HasDinosaur(i)) ++have[static_cast<size_t>(s.ColorAt(i))];
    for (int c = 0; c < DINOSAUR_COLOR_COUNT; ++c) have[static_cast<size_t>(c)] += s.BenchCount(static_cast<DinosaurColor>(c));
    for (size_t t = 0; t < p.Tunnels().size(); ++t) {
        const Puzzle::TunnelInfo& tunnel = p.Tunnels()[t];
        if (tunnel.exitIndex < 0) continue;
        for (size_t q = static_cast<size_t>(s.Released(t)); q < tunnel.queue.size(); ++q)
            ++have[static_cast<size_t>(tunnel.queue[q])];
    }
    return have;
}

// The state cannot lead to a win, whatever is tapped.
bool IsDead(const Puzzle& p, const StagePlan& plan, const PuzzleState& s) {
    if (s.IsLost() || plan.CanNeverFinish(s)) return true;
    const ColorCounts need = plan.Need(s);
    const ColorCounts have = Have(p, s);
    for (size_t c = 0; c < need.size(); ++c)
        if (have[c] < need[c]) return true;
    return false;
}

// The taps worth trying from a state, best first: the portal's colour, then bench taps of the colours
// needed soonest, dinosaurs that stand in others' way before the rest; colours the stages no longer
// need come last.
std::vector<Vector2Int> TapsToTry(const Puzzle& p, const StagePlan& plan, const PuzzleState& s,
                                  const std::vector<uint8_t>& wayOut) {
    struct Candidate {
        Vector2Int cell;
        int group;          // 0 portal, 1 bench for a needed colour, 2 bench for a colour not needed
        size_t stage;       // the stage that will take it
        int blocking;       // neighbours without a way out
    };
    const ColorCounts need = plan.Need(s);
    const auto& stages = p.Stages();
    const bool benchHasRoom = s.BenchTotal() < p.BenchSlots();
    const DinosaurColor current = stages[static_cast<size_t>(s.StageIndex())].color;
    std::vector<Candidate> list;
    for (int i = 0; i < p.CellCount(); ++i) {
        if (!s.HasDinosaur(i) || !wayOut[static_cast<size_t>(i)]) continue;
        const DinosaurColor color = s.ColorAt(i);
        const Vector2Int cell = p.CellOf(i);
        int blocking = 0;
        for (const Vector2Int d : {Vector2Int{0, 1}, Vector2Int{0, -1}, Vector2Int{1, 0}, Vector2Int{-1, 0}}) {
            const Vector2Int n = cell + d;
            if (p.Contains(n) && s.HasDinosaur(p.IndexOf(n)) && !wayOut[static_cast<size_t>(p.IndexOf(n))]) ++blocking;
        }
        if (color == current) {
            list.push_back({cell, 0, 0, blocking});
        } else if (benchHasRoom) {
            const bool needed = need[static_cast<size_t>(color)] > s.BenchCount(color);
            list.push_back({cell, needed ? 1 : 2, plan.NextStageOf(s, color), blocking});
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.stage != b.stage) return a.stage < b.stage;
        return a.blocking > b.blocking;
    });
    std::vector<Vector2Int> taps;
    taps.reserve(list.size());
    for (const Candidate& c : list) taps.push_back(c.cell);
    return taps;
}

}  // namespace

SolveResult LevelSolver::Solve(const Puzzle& puzzle, const SolverOptions& options) {
    SolveResult result;
    const StagePlan plan(puzzle);
    const KeyPacker packer(puzzle);
    StateTable visited(packer.Words());
    std::vector<std::uint64_t> key(packer.Words());
    std::uint64_t expanded = 0;

    // Counts a newly reached state; false when it was reached before (memoised) or the budget is spent.
    bool budgetSpent = false;
    const auto firstVisit = [&](const PuzzleState& s) {
        if (options.memoise) {
            packer.Pack(s, key.data());
            if (visited.Contains(key.data())) return false;
            budgetSpent = visited.Size() >= options.stateBudget || visited.MemoryBytes() >= kKeyMemoryBytes;
            if (!budgetSpent) visited.Insert(key.data());
        } else {
            budgetSpent = expanded >= options.stateBudget;
            if (!budgetSpent) ++expanded;
        }
        return !budgetSpent;
    };
    const auto searched = [&] { return options.memoise ? static_cast<std::uint64_t>(visited.Size()) : expanded; };

    const PuzzleState& start = puzzle.InitialState();
    if (start.IsWon()) {
        result.status = SolveStatus::Solved;
        result.statesSearched = 1;
        return result;
    }
    struct Frame {
        PuzzleState state;
        std::vector<uint8_t> wayOut;
        std::vector<Vector2Int> taps;
        size_t next = 0;
        Vector2Int tappedToGetHere;
    };
    std::vector<Frame> stack;
    // A live state with its way-out map and the taps worth trying; false when there are none.
    const auto push = [&](PuzzleState s, Vector2Int tappedToGetHere) {
        std::vector<uint8_t> wayOut = puzzle.WayOutMap(s);
        std::vector<Vector2Int> taps = TapsToTry(puzzle, plan, s, wayOut);
        if (taps.empty()) return;
        stack.push_back({std::move(s), std::move(wayOut), std::move(taps), 0, tappedToGetHere});
    };
    if (firstVisit(start) && !IsDead(puzzle, plan, start)) push(start, {});

    while (!stack.empty() && !budgetSpent) {
        Frame& top = stack.back();
        if (top.next == top.taps.size()) {
            stack.pop_back();
            continue;
        }
        const Vector2Int tap = top.taps[top.next++];
        TapResult r = Apply(puzzle, top.state, tap, top.wayOut);
        if (!r.Succeeded()) continue;  // not expected: the list holds only taps that act
        if (r.state.IsWon()) {
            for (size_t f = 1; f < stack.size(); ++f) result.taps.push_back(stack[f].tappedToGetHere);
            result.taps.push_back(tap);
            result.status = SolveStatus::Solved;
            result.statesSearched = searched() + 1;
            return result;
        }
        if (!firstVisit(r.state) || IsDead(puzzle, plan, r.state)) continue;
        push(std::move(r.state), tap);
    }
    result.status = budgetSpent ? SolveStatus::Unknown : SolveStatus::Unsolvable;
    result.statesSearched = searched();
    return result;
}

std::optional<SolveResult> LevelSolver::SolveLevel(const LevelData& level, const SolverOptions& options,
                                                   std::string* error) {
    const std::optional<Puzzle> puzzle = Puzzle::FromLevel(level, error);
    if (!puzzle) return std::nullopt;
    return Solve(*puzzle, options);
}

}  // namespace game
