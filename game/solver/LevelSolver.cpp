#include "game/solver/LevelSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>

namespace game {

std::string ToString(SolveStatus status) {
    switch (status) {
        case SolveStatus::Solved: return "solved";
        case SolveStatus::Unsolvable: return "unsolvable";
        case SolveStatus::Unknown: return "unknown";
    }
    return "unknown";
}

std::string ToString(SolveLimit limit) {
    switch (limit) {
        case SolveLimit::None: return "none";
        case SolveLimit::States: return "states";
        case SolveLimit::Time: return "time";
        case SolveLimit::Memory: return "memory";
        case SolveLimit::Cancelled: return "cancelled";
    }
    return "none";
}

namespace {

using Word = std::uint64_t;
using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kNoStage = std::numeric_limits<std::uint32_t>::max();
constexpr int kColors = DINOSAUR_COLOR_COUNT;

int BitsFor(std::uint64_t largestValue) { return largestValue == 0 ? 0 : std::bit_width(largestValue); }

bool TestBit(const Word* bits, int i) { return (bits[i >> 6] >> (i & 63)) & 1u; }
void SetBit(Word* bits, int i) { bits[i >> 6] |= Word{1} << (i & 63); }
void ClearBit(Word* bits, int i) { bits[i >> 6] &= ~(Word{1} << (i & 63)); }

// A field of `bits` bits at bit `at` of a packed run of words.
Word GetField(const Word* words, int at, int bits) {
    if (bits == 0) return 0;
    Word value = words[at >> 6] >> (at & 63);
    if ((at & 63) + bits > 64) value |= words[(at >> 6) + 1] << (64 - (at & 63));
    return value & (bits == 64 ? ~Word{0} : (Word{1} << bits) - 1);
}
void PutField(Word* words, int at, int bits, Word value) {
    if (bits == 0) return;
    const Word mask = (Word{1} << bits) - 1;
    words[at >> 6] = (words[at >> 6] & ~(mask << (at & 63))) | ((value & mask) << (at & 63));
    if ((at & 63) + bits > 64) {
        const int spill = 64 - (at & 63);
        words[(at >> 6) + 1] = (words[(at >> 6) + 1] & ~(mask >> spill)) | ((value & mask) >> spill);
    }
}

// Every byte the search holds is taken from here first; a refusal ends the search with Unknown.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t limit) : limit_(limit) {}
    bool Take(std::size_t bytes) {
        if (bytes > limit_ - used_) return false;
        used_ += bytes;
        peak_ = std::max(peak_, used_);
        return true;
    }
    void Give(std::size_t bytes) { used_ -= bytes; }
    std::size_t Peak() const { return peak_; }

private:
    std::size_t limit_;
    std::size_t used_ = 0;
    std::size_t peak_ = 0;
};

// A growable array of plain values whose storage comes out of the budget; while it moves, the old
// and the new storage both count.
template <typename T>
class Buffer {
public:
    explicit Buffer(MemoryBudget& budget) : budget_(budget) {}
    ~Buffer() { budget_.Give(capacity_ * sizeof(T)); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    bool Reserve(std::size_t capacity) {
        if (capacity <= capacity_) return true;
        if (!budget_.Take(capacity * sizeof(T))) return false;
        auto fresh = std::make_unique_for_overwrite<T[]>(capacity);
        if (size_ > 0) std::memcpy(fresh.get(), data_.get(), size_ * sizeof(T));
        budget_.Give(capacity_ * sizeof(T));
        data_ = std::move(fresh);
        capacity_ = capacity;
        return true;
    }
    // Zero-filled storage of exactly `size` values (the old content is dropped).
    bool AssignZero(std::size_t size) {
        budget_.Give(capacity_ * sizeof(T));
        data_.reset();
        capacity_ = size_ = 0;
        if (!budget_.Take(size * sizeof(T))) return false;
        data_ = std::make_unique<T[]>(size);
        capacity_ = size_ = size;
        return true;
    }
    bool Push(const T& value) {
        if (size_ == capacity_ && !Reserve(std::max<std::size_t>(16, capacity_ * 2))) return false;
        data_[size_++] = value;
        return true;
    }
    void Truncate(std::size_t size) { size_ = std::min(size, size_); }
    void Swap(Buffer& other) {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }
    std::size_t Size() const { return size_; }
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    MemoryBudget& budget_;
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// The level as the search reads it, worked out once. A state is a run of words: which cells hold
// a dinosaur (one bit a cell), then the counters (tunnel releases, bench counts, stage, count)
// packed as narrow as the level allows; that run is the state's key. Each search frame adds the
// cells of the open region, the empty cells that reach row 0, from which way-outs are read.
class Board {
public:
    explicit Board(const Puzzle& p) : puzzle_(p) {
        width_ = p.Width();
        cells_ = p.CellCount();
        words_ = (cells_ + 63) / 64;
        walkable_.assign(static_cast<size_t>(words_), 0);
        row0_.assign(static_cast<size_t>(words_), 0);
        notFirstColumn_.assign(static_cast<size_t>(words_), 0);
        notLastColumn_.assign(static_cast<size_t>(words_), 0);
        const PuzzleState& start = p.InitialState();
        baseColor_.assign(static_cast<size_t>(cells_), 0);
        for (int i = 0; i < cells_; ++i) {
            const Vector2Int cell = p.CellOf(i);
            if (p.IsValidCell(cell) && !p.HasTunnel(cell)) SetBit(walkable_.data(), i);
            if (cell.y == 0) SetBit(row0_.data(), i);
            if (cell.x > 0) SetBit(notFirstColumn_.data(), i);
            if (cell.x + 1 < width_) SetBit(notLastColumn_.data(), i);
            if (start.HasDinosaur(i)) baseColor_[static_cast<size_t>(i)] = static_cast<uint8_t>(start.ColorAt(i));
        }

        // The tunnels that release onto each cell, in file order.
        exitBegin_.assign(static_cast<size_t>(cells_) + 1, 0);
        const auto& tunnels = p.Tunnels();
        for (const Puzzle::TunnelInfo& t : tunnels)
            if (t.exitIndex >= 0) ++exitBegin_[static_cast<size_t>(t.exitIndex) + 1];
        for (int i = 0; i < cells_; ++i) exitBegin_[static_cast<size_t>(i) + 1] += exitBegin_[static_cast<size_t>(i)];
        exitTunnels_.assign(exitBegin_.back(), 0);
        std::vector<std::uint32_t> filled(exitBegin_.begin(), exitBegin_.end() - 1);
        for (size_t t = 0; t < tunnels.size(); ++t)
            if (tunnels[t].exitIndex >= 0)
                exitTunnels_[filled[static_cast<size_t>(tunnels[t].exitIndex)]++] = static_cast<std::uint32_t>(t);

        // Counters, after the cells.
        int at = words_ * 64;
        for (const Puzzle::TunnelInfo& t : tunnels) {
            tunnelAt_.push_back(at);
            tunnelBits_.push_back(t.exitIndex >= 0 ? BitsFor(t.queue.size()) : 0);
            at += tunnelBits_.back();
        }
        const auto& stages = p.Stages();
        benchBits_ = BitsFor(static_cast<std::uint64_t>(p.BenchSlots()));
        for (int c = 0; c < kColors; ++c) {
            benchAt_[static_cast<size_t>(c)] = at;
            at += benchBits_;
        }
        stageAt_ = at;
        stageBits_ = BitsFor(stages.size());
        at += stageBits_;
        int largest = 0;
        for (const Puzzle::Stage& s : stages) largest = std::max(largest, s.capacity);
        countAt_ = at;
        countBits_ = BitsFor(static_cast<std::uint64_t>(largest));
        at += countBits_;
        keyWords_ = (at + 63) / 64;

        // Stage facts: what each colour still needs from a stage on, the first stage that can never
        // fill, and the next stage of each colour.
        const size_t count = stages.size();
        suffixNeed_.assign((count + 1) * kColors, 0);
        firstUnfillable_.assign(count + 1, count);
        nextStage_.assign((count + 1) * kColors, kNoStage);
        for (size_t k = count; k-- > 0;) {
            for (int c = 0; c < kColors; ++c)
                suffixNeed_[k * kColors + static_cast<size_t>(c)] = suffixNeed_[(k + 1) * kColors + static_cast<size_t>(c)];
            suffixNeed_[k * kColors + static_cast<size_t>(stages[k].color)] += std::max(0, stages[k].capacity);
            firstUnfillable_[k] = stages[k].capacity <= 0 ? k : firstUnfillable_[k + 1];
        }
        // The first stage after each stage that takes each colour.
        std::array<std::uint32_t, kColors> firstFrom;
        firstFrom.fill(kNoStage);
        for (size_t k = count; k-- > 0;) {
            for (int c = 0; c < kColors; ++c) nextStage_[k * kColors + static_cast<size_t>(c)] = firstFrom[static_cast<size_t>(c)];
            firstFrom[static_cast<size_t>(stages[k].color)] = static_cast<std::uint32_t>(k);
        }
    }

    // Bytes of the tables above, counted against the search's memory.
    std::size_t TableBytes() const {
        return (walkable_.size() + row0_.size() + notFirstColumn_.size() + notLastColumn_.size()) * sizeof(Word) +
               baseColor_.size() + (exitBegin_.size() + exitTunnels_.size() + firstUnfillable_.size() * 2) * sizeof(std::uint32_t) +
               (tunnelAt_.size() + tunnelBits_.size() + suffixNeed_.size()) * sizeof(int) + nextStage_.size() * sizeof(std::uint32_t);
    }

    int Words() const { return words_; }
    int KeyWords() const { return keyWords_; }
    int FrameWords() const { return keyWords_ + words_; }  // key, then the open region
    int Cells() const { return cells_; }

    // ---- the state in a frame
    Word* Open(Word* frame) const { return frame + keyWords_; }
    const Word* Open(const Word* frame) const { return frame + keyWords_; }
    int Released(const Word* f, size_t t) const { return static_cast<int>(GetField(f, tunnelAt_[t], tunnelBits_[t])); }
    int Bench(const Word* f, int c) const { return static_cast<int>(GetField(f, benchAt_[static_cast<size_t>(c)], benchBits_)); }
    void SetBench(Word* f, int c, int n) const { PutField(f, benchAt_[static_cast<size_t>(c)], benchBits_, static_cast<Word>(n)); }
    int BenchTotal(const Word* f) const {
        int total = 0;
        for (int c = 0; c < kColors; ++c) total += Bench(f, c);
        return total;
    }
    size_t Stage(const Word* f) const { return static_cast<size_t>(GetField(f, stageAt_, stageBits_)); }
    int Count(const Word* f) const { return static_cast<int>(GetField(f, countAt_, countBits_)); }

    // The colour of the dinosaur on an occupied cell: the last tunnel to release onto it, or the one
    // placed there. Tunnels sharing an exit empty in file order, so the last one with a release is it.
    int ColorAt(const Word* f, int cell) const {
        for (std::uint32_t k = exitBegin_[static_cast<size_t>(cell) + 1]; k-- > exitBegin_[static_cast<size_t>(cell)];) {
            const size_t t = exitTunnels_[k];
            if (const int r = Released(f, t); r > 0) return static_cast<int>(puzzle_.Tunnels()[t].queue[static_cast<size_t>(r) - 1]);
        }
        return baseColor_[static_cast<size_t>(cell)];
    }

    // The start as a frame: the puzzle's initial state and its open region.
    void WriteStart(Word* f, Buffer<std::uint16_t>& queue) const {
        std::fill(f, f + FrameWords(), 0);
        const PuzzleState& s = puzzle_.InitialState();
        for (int i = 0; i < cells_; ++i)
            if (s.HasDinosaur(i)) SetBit(f, i);
        for (size_t t = 0; t < tunnelAt_.size(); ++t) PutField(f, tunnelAt_[t], tunnelBits_[t], static_cast<Word>(s.Released(t)));
        for (int c = 0; c < kColors; ++c) SetBench(f, c, s.BenchCount(static_cast<DinosaurColor>(c)));
        PutField(f, stageAt_, stageBits_, static_cast<Word>(s.StageIndex()));
        PutField(f, countAt_, countBits_, static_cast<Word>(s.StageCount()));
        for (int x = 0; x < width_ && x < cells_; ++x) Flood(f, x, queue);
    }

    // Opens `from` (walkable and free) and every free walkable cell it reaches that is not open yet.
    void Flood(Word* f, int from, Buffer<std::uint16_t>& queue) const {
        Word* open = Open(f);
        const Word* occupied = f;
        const auto walkable = [&](int i) {
            return TestBit(walkable_.data(), i) && !TestBit(occupied, i) && !TestBit(open, i);
        };
        if (!walkable(from)) return;
        std::uint16_t* q = queue.Data();
        size_t head = 0;
        size_t tail = 0;
        SetBit(open, from);
        q[tail++] = static_cast<std::uint16_t>(from);
        while (head < tail) {
            const int i = q[head++];
            const int x = i % width_;
            const auto visit = [&](int n) {
                if (walkable(n)) {
                    SetBit(open, n);
                    q[tail++] = static_cast<std::uint16_t>(n);
                }
            };
            if (i + width_ < cells_) visit(i + width_);
            if (i >= width_) visit(i - width_);
            if (x + 1 < width_) visit(i + 1);
            if (x > 0) visit(i - 1);
        }
    }

    // Cells from which a dinosaur has a way out: row 0 and every neighbour of the open region.
    void WayOut(const Word* f, Word* out) const {
        const Word* open = Open(f);
        const int n = words_;
        const int ws = width_ >> 6;
        const int bs = width_ & 63;
        for (int w = 0; w < n; ++w) {
            // Left neighbour open: open shifted up one bit; right neighbour: down one bit.
            const Word left = (open[w] << 1) | (w > 0 ? open[w - 1] >> 63 : 0);
            const Word right = (open[w] >> 1) | (w + 1 < n ? open[w + 1] << 63 : 0);
            // The cell above (one row less) and below (one row more).
            Word above = 0;
            Word below = 0;
            if (w - ws >= 0) {
                above = open[w - ws] << bs;
                if (bs && w - ws - 1 >= 0) above |= open[w - ws - 1] >> (64 - bs);
            }
            if (w + ws < n) {
                below = open[w + ws] >> bs;
                if (bs && w + ws + 1 < n) below |= open[w + ws + 1] << (64 - bs);
            }
            out[w] = row0_[static_cast<size_t>(w)] | (left & notFirstColumn_[static_cast<size_t>(w)]) |
                     (right & notLastColumn_[static_cast<size_t>(w)]) | above | below;
        }
    }

    // One tap on `cell` (a dinosaur with a way out, which the portal or the bench takes) from `from`
    // into `to`, with everything it sets off. Tunnels: every exit with a queue behind it is taken
    // after each tap, so only the tapped cell can be released onto. Returns whether it won; `lost`
    // says whether the full-bench rule fired.
    bool Tap(const Word* from, Word* to, int cell, Buffer<std::uint16_t>& queue, bool& lost) const {
        std::memcpy(to, from, static_cast<size_t>(FrameWords()) * sizeof(Word));
        const int color = ColorAt(from, cell);
        ClearBit(to, cell);
        bool released = false;
        for (std::uint32_t k = exitBegin_[static_cast<size_t>(cell)]; k < exitBegin_[static_cast<size_t>(cell) + 1]; ++k) {
            const size_t t = exitTunnels_[k];
            const int r = Released(to, t);
            if (static_cast<size_t>(r) >= puzzle_.Tunnels()[t].queue.size()) continue;
            PutField(to, tunnelAt_[t], tunnelBits_[t], static_cast<Word>(r + 1));
            SetBit(to, cell);
            released = true;
            break;
        }
        // The cell had a way out, so once free it joins the open region, with whatever it reaches.
        if (!released) Flood(to, cell, queue);

        lost = false;
        const auto& stages = puzzle_.Stages();
        size_t stage = Stage(to);
        int count = Count(to);
        if (stages[stage].color == static_cast<DinosaurColor>(color) && count < stages[stage].capacity) {
            ++count;
            if (count < stages[stage].capacity) {
                PutField(to, countAt_, countBits_, static_cast<Word>(count));
                return false;
            }
            // Full: the next stages, each boarding the bench's dinosaurs of its colour.
            for (;;) {
                ++stage;
                count = 0;
                if (stage >= stages.size()) {
                    PutField(to, stageAt_, stageBits_, static_cast<Word>(stage));
                    PutField(to, countAt_, countBits_, 0);
                    return true;
                }
                const Puzzle::Stage& next = stages[stage];
                const int c = static_cast<int>(next.color);
                const int onBench = Bench(to, c);
                const int sent = next.capacity > 0 ? std::min(onBench, next.capacity) : 0;
                SetBench(to, c, onBench - sent);
                if (BenchTotal(to) >= puzzle_.BenchSlots() && !(0 < next.capacity)) {
                    lost = true;
                    break;
                }
                count = sent;
                if (sent == 0 || sent < next.capacity) break;
            }
            PutField(to, stageAt_, stageBits_, static_cast<Word>(stage));
            PutField(to, countAt_, countBits_, static_cast<Word>(count));
            return false;
        }
        SetBench(to, color, Bench(to, color) + 1);
        if (BenchTotal(to) >= puzzle_.BenchSlots() && !(count < stages[stage].capacity)) lost = true;
        return false;
    }

    // A stage from the current one on can never fill (or none is left).
    bool CanNeverFinish(const Word* f) const {
        const size_t k = Stage(f);
        return k >= puzzle_.Stages().size() || firstUnfillable_[k] < puzzle_.Stages().size();
    }

    // Some colour has fewer dinosaurs to come than the stages ahead need. Boarding takes one from
    // both sides, so this holds for every state of a level once it holds for its start.
    bool ShortOfSomeColour() const {
        std::array<int, kColors> have{};
        const PuzzleState& s = puzzle_.InitialState();
        for (int i = 0; i < cells_; ++i)
            if (s.HasDinosaur(i)) ++have[static_cast<size_t>(s.ColorAt(i))];
        for (int c = 0; c < kColors; ++c) have[static_cast<size_t>(c)] += s.BenchCount(static_cast<DinosaurColor>(c));
        for (size_t t = 0; t < puzzle_.Tunnels().size(); ++t) {
            const Puzzle::TunnelInfo& tunnel = puzzle_.Tunnels()[t];
            if (tunnel.exitIndex < 0) continue;
            for (size_t q = static_cast<size_t>(s.Released(t)); q < tunnel.queue.size(); ++q) ++have[static_cast<size_t>(tunnel.queue[q])];
        }
        const size_t k = static_cast<size_t>(s.StageIndex());
        if (k >= puzzle_.Stages().size()) return false;
        for (int c = 0; c < kColors; ++c) {
            int need = suffixNeed_[k * kColors + static_cast<size_t>(c)];
            if (static_cast<int>(puzzle_.Stages()[k].color) == c) need -= s.StageCount();
            if (have[static_cast<size_t>(c)] < need) return true;
        }
        return false;
    }

    // The taps worth trying from a state, best first: the portal's colour, then bench taps of the
    // colours needed soonest, dinosaurs that stand in others' way before the rest; colours the stages
    // no longer need come last. Appended to `taps`; false when memory ran out.
    bool ListTaps(const Word* f, Word* wayOut, Buffer<std::uint64_t>& sortKeys, Buffer<std::uint16_t>& taps) const {
        const size_t stage = Stage(f);
        const auto& stages = puzzle_.Stages();
        const int current = static_cast<int>(stages[stage].color);
        std::array<int, kColors> bench{};
        int benchTotal = 0;
        for (int c = 0; c < kColors; ++c) benchTotal += bench[static_cast<size_t>(c)] = Bench(f, c);
        const bool benchHasRoom = benchTotal < puzzle_.BenchSlots();

        WayOut(f, wayOut);
        const Word* occupied = f;
        sortKeys.Truncate(0);
        for (int w = 0; w < words_; ++w) {
            for (Word bits = wayOut[w] & occupied[w]; bits != 0; bits &= bits - 1) {
                const int i = w * 64 + std::countr_zero(bits);
                const int color = ColorAt(f, i);
                std::uint64_t group = 0;
                std::uint64_t next = 0;
                if (color != current) {
                    if (!benchHasRoom) continue;
                    const int need = suffixNeed_[stage * kColors + static_cast<size_t>(color)];
                    group = need > bench[static_cast<size_t>(color)] ? 1 : 2;
                    next = nextStage_[stage * kColors + static_cast<size_t>(color)];
                }
                // Neighbours that hold a dinosaur without a way out.
                const int x = i % width_;
                const auto stuck = [&](int n) { return TestBit(occupied, n) && !TestBit(wayOut, n); };
                int blocking = 0;
                if (i + width_ < cells_ && stuck(i + width_)) ++blocking;
                if (i >= width_ && stuck(i - width_)) ++blocking;
                if (x + 1 < width_ && stuck(i + 1)) ++blocking;
                if (x > 0 && stuck(i - 1)) ++blocking;
                // Group, then stage, then more blocking first, then board order.
                const std::uint64_t key = group << 62 | next << 29 | static_cast<std::uint64_t>(4 - blocking) << 26 |
                                          static_cast<std::uint64_t>(i);
                if (!sortKeys.Push(key)) return false;
            }
        }
        std::sort(sortKeys.Data(), sortKeys.Data() + sortKeys.Size());
        for (size_t k = 0; k < sortKeys.Size(); ++k)
            if (!taps.Push(static_cast<std::uint16_t>(sortKeys[k] & 0x3FFFFFF))) return false;
        return true;
    }

    Vector2Int CellOf(int i) const { return puzzle_.CellOf(i); }

private:
    const Puzzle& puzzle_;
    int width_ = 1;
    int cells_ = 0;
    int words_ = 1;
    int keyWords_ = 1;
    std::vector<Word> walkable_;
    std::vector<Word> row0_;
    std::vector<Word> notFirstColumn_;
    std::vector<Word> notLastColumn_;
    std::vector<uint8_t> baseColor_;
    std::vector<std::uint32_t> exitBegin_;
    std::vector<std::uint32_t> exitTunnels_;
    std::vector<int> tunnelAt_;
    std::vector<int> tunnelBits_;
    std::array<int, kColors> benchAt_{};
    int benchBits_ = 0;
    int stageAt_ = 0;
    int stageBits_ = 0;
    int countAt_ = 0;
    int countBits_ = 0;
    std::vector<int> suffixNeed_;
    std::vector<size_t> firstUnfillable_;
    std::vector<std::uint32_t> nextStage_;
};

// The set of visited states: whole keys in fixed-size blocks, found through an open-addressing
// index whose slots hold a key's number and a part of its hash.
class StateTable {
public:
    StateTable(std::size_t words, MemoryBudget& budget) : words_(words), budget_(budget), blocks_(budget), slots_(budget) {}
    ~StateTable() {
        for (size_t b = 0; b < blocks_.Size(); ++b) {
            delete[] blocks_[b];
            budget_.Give(kBlockKeys * words_ * sizeof(Word));
        }
    }
    StateTable(const StateTable&) = delete;
    StateTable& operator=(const StateTable&) = delete;

    bool Begin() { return slots_.AssignZero(kFirstSlots); }
    std::size_t Size() const { return size_; }

    enum class Visit { Seen, Added, Refused, NoMemory };
    // Looks the key up and adds it when it is new and `mayAdd`.
    Visit Insert(const Word* key, bool mayAdd) {
        const std::uint64_t hash = HashOf(key);
        const std::uint64_t tag = hash >> 32;
        const std::size_t mask = slots_.Size() - 1;
        std::size_t slot = hash & mask;
        for (;; slot = (slot + 1) & mask) {
            const std::uint64_t entry = slots_[slot];
            if (entry == 0) break;
            if ((entry >> 32) == tag && std::equal(key, key + words_, KeyAt((entry & 0xFFFFFFFFu) - 1))) return Visit::Seen;
        }
        if (!mayAdd) return Visit::Refused;
        if (size_ >= kMaxKeys) return Visit::NoMemory;
        if (size_ % kBlockKeys == 0) {
            if (!budget_.Take(kBlockKeys * words_ * sizeof(Word))) return Visit::NoMemory;
            if (!blocks_.Push(new Word[kBlockKeys * words_])) {
                budget_.Give(kBlockKeys * words_ * sizeof(Word));
                return Visit::NoMemory;
            }
        }
        std::copy(key, key + words_, KeyAt(size_));
        slots_[slot] = tag << 32 | (size_ + 1);
        ++size_;
        if (size_ * 10 > slots_.Size() * 7 && !Grow()) return Visit::NoMemory;
        return Visit::Added;
    }

private:
    static constexpr std::size_t kBlockKeys = 4096;
    static constexpr std::size_t kFirstSlots = 1024;
    static constexpr std::size_t kMaxKeys = 0xFFFFFFFEu;

    Word* KeyAt(std::size_t index) { return blocks_[index / kBlockKeys] + (index % kBlockKeys) * words_; }
    const Word* KeyAt(std::size_t index) const { return blocks_[index / kBlockKeys] + (index % kBlockKeys) * words_; }

    std::uint64_t HashOf(const Word* key) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull * (words_ + 1);
        for (std::size_t i = 0; i < words_; ++i) {
            h = (h ^ key[i]) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        h *= 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 29);
    }

    // Twice the slots; the old index counts until it is let go.
    bool Grow() {
        Buffer<std::uint64_t> bigger(budget_);
        if (!bigger.AssignZero(slots_.Size() * 2)) return false;
        const std::size_t mask = bigger.Size() - 1;
        for (std::size_t e = 0; e < size_; ++e) {
            const std::uint64_t hash = HashOf(KeyAt(e));
            std::size_t slot = hash & mask;
            while (bigger[slot] != 0) slot = (slot + 1) & mask;
            bigger[slot] = (hash >> 32) << 32 | (e + 1);
        }
        slots_.Swap(bigger);
        return true;
    }

    std::size_t words_;
    MemoryBudget& budget_;
    Buffer<Word*> blocks_;
    Buffer<std::uint64_t> slots_;
    std::size_t size_ = 0;
};

// The whole walk, resumable: Run searches until its slice ends and returns with everything kept,
// so the next Run goes on from the same state in the same order. Run without a slice is the one-go
// search. The time limit counts only the time spent inside Run, so a search cut into slices stops
// where the same search in one go would.
class Search {
public:
    Search(const Puzzle& puzzle, const SolverOptions& options)
        : puzzle_(puzzle), options_(options), memory_(options.memoryBytes), board_(puzzle), tables_{memory_, 0},
          states_(memory_), stack_(memory_), taps_(memory_), queue_(memory_), sortKeys_(memory_),
          visited_(static_cast<std::size_t>(board_.KeyWords()), memory_) {
        const Clock::time_point started = Clock::now();
        Begin();
        spent_ += Clock::now() - started;
    }

    bool Done() const { return done_; }
    SolveResult& Result() { return result_; }

    // Searches until the answer is known or `slice` has passed; true once the answer is known.
    bool Run(std::optional<Clock::duration> slice) {
        if (done_) return true;
        const Clock::time_point began = Clock::now();
        const bool timed = options_.seconds < 1e9;
        const Clock::duration allowed = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(0.0, timed ? options_.seconds : 0.0)));
        const Clock::time_point deadline = timed ? began + (allowed - spent_) : Clock::time_point::max();
        const Clock::time_point sliceEnd = slice ? began + *slice : Clock::time_point::max();
        // A slice is a few milliseconds: the clock is read more often than in one go, and a slice
        // of no time takes one tap.
        const std::uint64_t checkMask = !slice ? 1023 : slice->count() > 0 ? 63 : 0;
        std::uint64_t rounds = 0;
        while (depth_ > 0 && limit_ == SolveLimit::None) {
            if (options_.cancel && options_.cancel->load(std::memory_order_relaxed)) {
                limit_ = SolveLimit::Cancelled;
                break;
            }
            if ((rounds++ & checkMask) == 0 && (timed || slice)) {
                const Clock::time_point now = Clock::now();
                if (timed && now >= deadline) {
                    limit_ = SolveLimit::Time;
                    break;
                }
                if (rounds > 1 && now >= sliceEnd) {
                    spent_ += now - began;
                    return false;
                }
            }
            if (Step()) return true;
        }
        result_.statesSearched = Searched();
        if (limit_ != SolveLimit::None) {
            Stop(limit_);
        } else {
            result_.status = SolveStatus::Unsolvable;
            result_.peakMemoryBytes = memory_.Peak();
            done_ = true;
        }
        return true;
    }

private:
    struct Frame {
        std::uint32_t tapBegin;
        std::uint32_t tapEnd;
        std::uint32_t next;
        std::uint16_t cameBy;  // the cell tapped to get here
    };
    struct GiveBack {
        MemoryBudget& memory;
        std::size_t bytes;
        ~GiveBack() { memory.Give(bytes); }
    };

    void Stop(SolveLimit limit) {
        result_.status = SolveStatus::Unknown;
        result_.stoppedBy = limit;
        result_.peakMemoryBytes = memory_.Peak();
        done_ = true;
    }

    void Begin() {
        const PuzzleState& start = puzzle_.InitialState();
        if (start.IsWon()) {
            result_.status = SolveStatus::Solved;
            result_.statesSearched = 1;
            done_ = true;
            return;
        }
        if (!memory_.Take(board_.TableBytes())) return Stop(SolveLimit::Memory);
        tables_.bytes = board_.TableBytes();

        // Each tap takes one dinosaur off the board or out of a tunnel, so the walk is never deeper
        // than the level has dinosaurs.
        std::size_t dinosaurs = static_cast<std::size_t>(start.BoardDinosaurCount());
        for (size_t t = 0; t < puzzle_.Tunnels().size(); ++t)
            if (puzzle_.Tunnels()[t].exitIndex >= 0) dinosaurs += puzzle_.Tunnels()[t].queue.size() - static_cast<size_t>(start.Released(t));
        const std::size_t frames = dinosaurs + 2;
        frameWords_ = static_cast<std::size_t>(board_.FrameWords());
        if (!states_.AssignZero(frames * frameWords_ + static_cast<size_t>(board_.Words())) || !stack_.Reserve(frames) ||
            !queue_.Reserve(static_cast<size_t>(board_.Cells()) + 1) || !memory_.Take(frames * sizeof(Vector2Int)))
            return Stop(SolveLimit::Memory);
        tables_.bytes += frames * sizeof(Vector2Int);  // the tap path handed back
        wayOut_ = states_.Data() + frames * frameWords_;

        if (options_.memoise && !visited_.Begin()) return Stop(SolveLimit::Memory);
        shortOfColour_ = board_.ShortOfSomeColour();
        board_.WriteStart(FrameState(0), queue_);
        if (FirstVisit(FrameState(0)) && !IsDead(FrameState(0), false)) Push(0);
        if (limit_ != SolveLimit::None) Run(std::nullopt);  // ends at once with the limit
        else if (depth_ == 0) Run(std::nullopt);            // nothing to try: the answer is known
    }

    Word* FrameState(std::size_t depth) { return states_.Data() + depth * frameWords_; }

    // Counts a newly reached state; false when it was reached before (memoised) or a limit is hit.
    bool FirstVisit(const Word* s) {
        if (!options_.memoise) {
            if (expanded_ >= options_.stateBudget) {
                limit_ = SolveLimit::States;
                return false;
            }
            ++expanded_;
            return true;
        }
        switch (visited_.Insert(s, visited_.Size() < options_.stateBudget)) {
            case StateTable::Visit::Seen: return false;
            case StateTable::Visit::Added: return true;
            case StateTable::Visit::Refused: limit_ = SolveLimit::States; return false;
            case StateTable::Visit::NoMemory: limit_ = SolveLimit::Memory; return false;
        }
        return false;
    }
    std::uint64_t Searched() const { return options_.memoise ? static_cast<std::uint64_t>(visited_.Size()) : expanded_; }
    bool IsDead(const Word* s, bool lost) const { return lost || shortOfColour_ || board_.CanNeverFinish(s); }

    // A live state with the taps worth trying; nothing is pushed when there are none.
    void Push(std::uint16_t cameBy) {
        const std::size_t begin = taps_.Size();
        if (!board_.ListTaps(FrameState(depth_), wayOut_, sortKeys_, taps_)) {
            limit_ = SolveLimit::Memory;
            return;
        }
        if (taps_.Size() == begin) return;
        stack_[depth_] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(taps_.Size()),
                          static_cast<std::uint32_t>(begin), cameBy};
        ++depth_;
    }

    // One tap of the walk; true when it won.
    bool Step() {
        Frame& top = stack_[depth_ - 1];
        if (top.next == top.tapEnd) {
            taps_.Truncate(top.tapBegin);
            --depth_;
            return false;
        }
        const std::uint16_t tap = taps_[top.next++];
        bool lost = false;
        if (board_.Tap(FrameState(depth_ - 1), FrameState(depth_), tap, queue_, lost)) {
            result_.taps.reserve(depth_);
            for (size_t f = 1; f < depth_; ++f) result_.taps.push_back(board_.CellOf(stack_[f].cameBy));
            result_.taps.push_back(board_.CellOf(tap));
            result_.status = SolveStatus::Solved;
            result_.statesSearched = Searched() + 1;
            result_.peakMemoryBytes = memory_.Peak();
            done_ = true;
            return true;
        }
        if (!FirstVisit(FrameState(depth_)) || IsDead(FrameState(depth_), lost)) return false;
        Push(tap);
        return false;
    }

    const Puzzle& puzzle_;
    const SolverOptions options_;
    MemoryBudget memory_;
    const Board board_;
    GiveBack tables_;
    Buffer<Word> states_;            // frameWords per frame, plus one scratch way-out map
    Buffer<Frame> stack_;
    Buffer<std::uint16_t> taps_;     // the tap lists of every frame on the stack
    Buffer<std::uint16_t> queue_;    // the flood's work list
    Buffer<std::uint64_t> sortKeys_;
    StateTable visited_;
    std::size_t frameWords_ = 0;
    Word* wayOut_ = nullptr;
    std::size_t depth_ = 0;
    std::uint64_t expanded_ = 0;
    SolveLimit limit_ = SolveLimit::None;
    bool shortOfColour_ = false;
    bool done_ = false;
    Clock::duration spent_{0};
    SolveResult result_;
};

}  // namespace

SolveResult LevelSolver::Solve(const Puzzle& puzzle, const SolverOptions& options) {
    Search search(puzzle, options);
    search.Run(std::nullopt);
    return std::move(search.Result());
}

std::optional<SolveResult> LevelSolver::SolveLevel(const LevelData& level, const SolverOptions& options,
                                                   std::string* error) {
    const std::optional<Puzzle> puzzle = Puzzle::FromLevel(level, error);
    if (!puzzle) return std::nullopt;
    return Solve(*puzzle, options);
}

// The puzzle is the slice's own copy: the search keeps reading it between slices.
struct SlicedSolve::Work {
    Work(Puzzle p, const SolverOptions& options) : puzzle(std::move(p)), search(puzzle, options) {}
    Puzzle puzzle;
    Search search;
};

SlicedSolve::SlicedSolve(const Puzzle& puzzle, const SolverOptions& options)
    : work_(std::make_unique<Work>(puzzle, options)) {}

SlicedSolve::~SlicedSolve() = default;
SlicedSolve::SlicedSolve(SlicedSolve&&) noexcept = default;
SlicedSolve& SlicedSolve::operator=(SlicedSolve&&) noexcept = default;

bool SlicedSolve::Run(double sliceSeconds) {
    return work_->search.Run(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, sliceSeconds))));
}

bool SlicedSolve::Done() const { return work_->search.Done(); }

SolveResult SlicedSolve::TakeResult() { return std::move(work_->search.Result()); }

}  // namespace game
