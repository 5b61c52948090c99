// Puzzle: the rules of a level as a small value type, for the solver, the autoplay bot and replays.
//
// Contents
//   Puzzle        the fixed part of a level: board shape, holes, tunnels, stages, bench size
//   PuzzleState   what changes: board dinosaurs, tunnel queues, bench, current stage and its count
//   Apply         one tap and everything it sets off, as a pure function
//
// The model is the level played by a careful player, who taps only once every walk, release,
// boarding and stage change has ended. Under that rule one tap on a board dinosaur does this:
//   1. It needs a way out: a breadth-first way over walkable cells (on the board, no hole, no
//      dinosaur of any kind, hidden ones included, no tunnel) to row 0. A dinosaur in row 0 always
//      has one. A hidden dinosaur with a way out has been revealed by the last board change, so it
//      is tapped like any other.
//   2. The portal takes it when the current stage is of its colour (the stage then always has room,
//      see below); otherwise it takes the first free bench slot; with neither the tap fails and
//      nothing changes.
//   3. It leaves the board at once. Every tunnel, in file order, whose queue is not empty and whose
//      exit cell is on the board, no hole and holds no dinosaur releases its front dinosaur onto the
//      exit cell (one per tunnel; the exit is not tested for a tunnel). Then every hidden dinosaur
//      that now has a way out is revealed.
//   4. On the bench it stays (its colour is not the stage's, and nothing changes the stage while it
//      walks). At the portal it counts; a full stage changes to the next one: the count goes back to
//      0 first, then the bench dinosaurs of the new colour board, leftmost first, while the stage has
//      room; if they fill it too, the next change follows, and so on. No stage left: the level is won.
// Consequences of careful play:
//   - At every tap the current stage is below its capacity, so "the stage has room" never fails.
//   - The full-bench loss cannot happen: the check runs when a dinosaur sits down (the stage has room
//     then) and at a stage change (the count is already 0 then). Only a stage of capacity 0 or less
//     can trigger it, and such a stage can never be filled anyway; so can a level without stages,
//     whose portal never gets ready. A state with no useful tap left is lost by the timer.
//   - A tap on a bench dinosaur is never useful: a bench dinosaur of the stage's colour is boarded by
//     the automatic pass at every stage change, so at any tap the bench holds no dinosaur the portal
//     takes, and such a tap always fails. Taps here are board cells only.
//   - Which slot a bench dinosaur sits on never matters (same-coloured dinosaurs are alike and the
//     pass takes one colour at a time), so the bench is kept as a count per colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/data/Data.h"

namespace game {

class PuzzleState {
public:
    // ---- board
    bool HasDinosaur(int cellIndex) const { return cells_[static_cast<size_t>(cellIndex)] != 0; }
    DinosaurColor ColorAt(int cellIndex) const {
        return static_cast<DinosaurColor>((cells_[static_cast<size_t>(cellIndex)] & kColorMask) - 1);
    }
    bool IsHidden(int cellIndex) const { return (cells_[static_cast<size_t>(cellIndex)] & kHiddenBit) != 0; }
    int BoardDinosaurCount() const;

    // ---- tunnels: how many each has released so far (index = the puzzle's tunnel order)
    int Released(size_t tunnel) const { return released_[tunnel]; }

    // ---- bench and stages
    int BenchCount(DinosaurColor color) const { return bench_[static_cast<size_t>(color)]; }
    int BenchTotal() const;
    int StageIndex() const { return stage_; }        // equals the stage count once won
    int StageCount() const { return count_; }         // arrivals in the current stage
    bool IsWon() const { return won_; }
    bool IsLost() const { return lost_; }             // the full-bench rule fired
    bool IsOver() const { return won_ || lost_; }

    // Same rules-relevant content: hidden flags are left out (they never change what a tap does).
    friend bool operator==(const PuzzleState& a, const PuzzleState& b);
    // A hash over the same content as ==.
    std::uint64_t Hash() const;

private:
    friend class Puzzle;
    friend struct PuzzleRules;
    static constexpr uint8_t kColorMask = 0x0F;   // colour + 1; 0 = empty
    static constexpr uint8_t kHiddenBit = 0x80;

    std::vector<uint8_t> cells_;                  // one byte per cell index
    std::vector<uint8_t> released_;               // per tunnel
    std::array<uint8_t, DINOSAUR_COLOR_COUNT> bench_{};
    uint32_t stage_ = 0;
    uint32_t count_ = 0;
    bool won_ = false;
    bool lost_ = false;
};

class Puzzle {
public:
    struct TunnelInfo {
        Vector2Int cell;
        int exitIndex = -1;                  // cell index of the exit; -1: it can never release
        std::vector<DinosaurColor> queue;    // front leaves first
    };
    struct Stage {
        DinosaurColor color = DinosaurColor::Red;
        int capacity = 0;
    };

    // Builds the rules' view of a level the way the board builds it: records on holes or off the
    // board are skipped, a later dinosaur or tunnel on a taken cell replaces the earlier one. Refuses
    // (with a reason in `error`) what the model cannot hold: colours outside the five, more than 255
    // dinosaurs in one tunnel. Logs nothing.
    static std::optional<Puzzle> FromLevel(const LevelData& level, std::string* error = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int CellCount() const { return width_ * height_; }
    bool Contains(Vector2Int cell) const { return cell.x >= 0 && cell.y >= 0 && cell.x < width_ && cell.y < height_; }
    int IndexOf(Vector2Int cell) const { return cell.y * width_ + cell.x; }
    Vector2Int CellOf(int index) const { return {index % width_, index / width_}; }
    bool IsValidCell(Vector2Int cell) const { return Contains(cell) && valid_[IndexOf(cell)]; }
    bool HasTunnel(Vector2Int cell) const { return Contains(cell) && tunnelAt_[IndexOf(cell)]; }
    const std::vector<TunnelInfo>& Tunnels() const { return tunnels_; }
    const std::vector<Stage>& Stages() const { return stages_; }
    int BenchSlots() const { return benchSlots_; }

    // The board as the level starts: dinosaurs placed, first tunnel releases done, connected hidden
    // dinosaurs revealed, first stage current.
    const PuzzleState& InitialState() const;

    // Cells from which a dinosaur standing there has a way out now (the open region's rim plus row 0),
    // as one flag per cell index. Shared by Apply, the solver's tap list and the bot's checks.
    std::vector<uint8_t> WayOutMap(const PuzzleState& state) const;

private:
    friend struct PuzzleRules;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> valid_;     // on the board and not a hole
    std::vector<uint8_t> tunnelAt_;  // a tunnel stands here
    std::vector<TunnelInfo> tunnels_;
    std::vector<Stage> stages_;
    int benchSlots_ = 0;
    PuzzleState initial_;
};

// What a tap came to.
enum class TapOutcome {
    ToPortal,     // walked out and boarded
    ToBench,      // walked out and sat down on the bench
    NoDinosaur,   // no board dinosaur on that cell (or the cell is off the board)
    NoWayOut,     // it has no way to row 0
    BenchFull,    // the portal does not take it and every bench slot is taken
    LevelOver,    // the level is already won or lost
};
std::string ToString(TapOutcome outcome);

struct TapResult {
    TapOutcome outcome = TapOutcome::NoDinosaur;
    PuzzleState state;                    // after the tap; the state tapped when the tap failed
    std::vector<Vector2Int> released;     // exit cells that tunnels released onto, in release order
    std::vector<Vector2Int> revealed;     // hidden dinosaurs that found a way out
    int stagesCompleted = 0;              // stages filled by this tap and the bench passes it set off
    int boardedFromBench = 0;             // bench dinosaurs that boarded at those stage changes

    bool Succeeded() const { return outcome == TapOutcome::ToPortal || outcome == TapOutcome::ToBench; }
};

// One tap on the board dinosaur standing on `cell`, and everything it sets off (careful play).
TapResult Apply(const Puzzle& puzzle, const PuzzleState& state, Vector2Int cell);
// The same for a caller that already holds puzzle.WayOutMap(state) (the solver tries every tap of
// a state against one map).
TapResult Apply(const Puzzle& puzzle, const PuzzleState& state, Vector2Int cell, const std::vector<uint8_t>& wayOut);

}  // namespace game
