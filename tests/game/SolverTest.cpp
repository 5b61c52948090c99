// The rules' model (Apply) and the solver on small hand-made boards, and the solver checked against a
// brute force over every tap on random tiny levels.
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/data/LevelJson.h"
#include "game/solver/LevelSolver.h"
#include "game/solver/Puzzle.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

using game::Apply;
using game::LevelSolver;
using game::Puzzle;
using game::PuzzleState;
using game::SolveStatus;
using game::TapOutcome;
using game::TapResult;
constexpr DinosaurColor R = DinosaurColor::Red;
constexpr DinosaurColor G = DinosaurColor::Green;
constexpr DinosaurColor B = DinosaurColor::Blue;

LevelData WithStages(LevelData level, std::vector<std::pair<DinosaurColor, int>> stages, int benchSlots) {
    for (size_t i = 0; i < stages.size(); ++i)
        level.busSequence.push_back({stages[i].first, static_cast<int>(i), stages[i].second});
    level.benchSlots = benchSlots;
    return level;
}

Puzzle Make(const LevelData& level) {
    std::string error;
    std::optional<Puzzle> puzzle = Puzzle::FromLevel(level, &error);
    EXPECT_TRUE(puzzle) << error;
    return puzzle ? *puzzle : *Puzzle::FromLevel(LevelData{});
}

int Cell(const Puzzle& p, Vector2Int c) { return p.IndexOf(c); }

// Plays taps one after another; every tap must act.
PuzzleState Play(const Puzzle& p, const std::vector<Vector2Int>& taps, std::vector<TapResult>* results = nullptr) {
    PuzzleState s = p.InitialState();
    for (const Vector2Int tap : taps) {
        TapResult r = Apply(p, s, tap);
        EXPECT_TRUE(r.Succeeded()) << "tap " << tap << ": " << game::ToString(r.outcome);
        s = r.state;
        if (results) results->push_back(std::move(r));
    }
    return s;
}

// ---- the rules of one tap -----------------------------------------------------------------------

TEST(PuzzleTest, ATapGoesToThePortalToTheBenchOrFailsWithoutChange) {
    // Row 0: R B .   row 1: G R .   row 2: R # G   (# a hole)
    const LevelData level = WithStages(
        Level(3, 3, {Dino(0, 0, R), Dino(1, 0, B), Dino(0, 1, G), Dino(1, 1, R), Dino(0, 2, R), Dino(2, 2, G)}, {}, {{1, 2}}),
        {{R, 3}}, 1);
    const Puzzle p = Make(level);
    struct Case {
        std::vector<Vector2Int> before;  // taps played first
        Vector2Int tap;
        TapOutcome outcome;
    };
    const Case cases[] = {
        {{}, {0, 0}, TapOutcome::ToPortal},         // the stage's colour, in row 0
        {{}, {1, 0}, TapOutcome::ToBench},          // another colour: first free slot
        {{}, {1, 1}, TapOutcome::ToPortal},         // out round the side: (2, 1), (2, 0)
        {{}, {2, 2}, TapOutcome::ToBench},          // the same way, from further back
        {{}, {0, 1}, TapOutcome::NoWayOut},         // boxed in by dinosaurs and the edge
        {{}, {0, 2}, TapOutcome::NoWayOut},         // a dinosaur in front, the hole beside
        {{}, {2, 1}, TapOutcome::NoDinosaur},       // an empty cell
        {{}, {5, 0}, TapOutcome::NoDinosaur},       // off the board
        {{{1, 0}}, {2, 2}, TapOutcome::BenchFull},  // the one slot is taken, the portal takes red only
        {{{1, 0}}, {1, 1}, TapOutcome::ToPortal},   // a full bench does not stop the portal's colour
    };
    for (const Case& c : cases) {
        const PuzzleState before = Play(p, c.before);
        const TapResult r = Apply(p, before, c.tap);
        EXPECT_EQ(r.outcome, c.outcome) << "tap " << c.tap;
        if (!r.Succeeded()) {
            EXPECT_TRUE(r.state == before) << "a failed tap changes nothing: " << c.tap;
            continue;
        }
        EXPECT_FALSE(r.state.HasDinosaur(Cell(p, c.tap))) << "it left the board";
        EXPECT_EQ(r.state.BoardDinosaurCount(), before.BoardDinosaurCount() - 1);
        const bool portal = c.outcome == TapOutcome::ToPortal;
        EXPECT_EQ(r.state.StageCount(), before.StageCount() + (portal ? 1 : 0));
        EXPECT_EQ(r.state.BenchTotal(), before.BenchTotal() + (portal ? 0 : 1));
    }
}

TEST(PuzzleTest, TunnelsReleaseOneAtATimeOntoFreeExitsInFileOrder) {
    struct Case {
        int orientation;
        Vector2Int tunnel;
        Vector2Int exit;
    };
    // Each orientation on a 3 x 3 board, the exit first held by a green dinosaur.
    for (const Case& c : {Case{0, {1, 1}, {1, 0}}, Case{1, {0, 0}, {1, 0}}, Case{2, {1, 0}, {1, 1}}, Case{3, {2, 0}, {1, 0}}}) {
        const LevelData level =
            WithStages(Level(3, 3, {Dino(c.exit.x, c.exit.y, G)}, {TunnelAt(c.tunnel.x, c.tunnel.y, c.orientation, {B, R})}),
                       {{G, 1}, {B, 1}, {R, 1}}, 0);
        const Puzzle p = Make(level);
        EXPECT_EQ(p.InitialState().Released(0), 0) << "exit taken at the start";
        std::vector<TapResult> steps;
        const PuzzleState end = Play(p, {c.exit, c.exit, c.exit}, &steps);
        ASSERT_EQ(steps.size(), 3u);
        EXPECT_EQ(steps[0].released, std::vector<Vector2Int>{c.exit}) << "orientation " << c.orientation;
        EXPECT_EQ(steps[1].released, std::vector<Vector2Int>{c.exit});
        EXPECT_TRUE(steps[2].released.empty()) << "the queue is empty";
        EXPECT_TRUE(end.IsWon());
    }

    // Two tunnels share one exit: the first in the file releases; the second waits its turn.
    const LevelData shared = WithStages(Level(3, 2, {}, {TunnelAt(0, 0, 1, {R}), TunnelAt(2, 0, 3, {B})}), {{R, 1}, {B, 1}}, 0);
    const Puzzle p = Make(shared);
    EXPECT_EQ(p.InitialState().ColorAt(Cell(p, {1, 0})), R);
    const TapResult r = Apply(p, p.InitialState(), {1, 0});
    EXPECT_EQ(r.released, (std::vector<Vector2Int>{{1, 0}}));
    EXPECT_EQ(r.state.ColorAt(Cell(p, {1, 0})), B);

    // An exit off the board or on a hole never releases; neither does an orientation outside 0..3.
    const LevelData dead = WithStages(Level(3, 2, {}, {TunnelAt(1, 0, 0, {R}), TunnelAt(0, 1, 1, {R}), TunnelAt(2, 1, 7, {R})}, {{1, 1}}),
                                      {{R, 1}}, 0);
    const Puzzle q = Make(dead);
    EXPECT_EQ(q.InitialState().BoardDinosaurCount(), 0);
    EXPECT_EQ(LevelSolver::Solve(q).status, SolveStatus::Unsolvable);
}

TEST(PuzzleTest, HiddenDinosaursBlockUntilTheyHaveAWayOutThenShowThemselves) {
    // Column 0: a red in row 0, a hidden blue behind it, a green behind that.
    const LevelData level = WithStages(Level(1, 3, {Dino(0, 0, R), Dino(0, 1, B, true), Dino(0, 2, G)}), {{R, 1}, {B, 1}, {G, 1}}, 0);
    const Puzzle p = Make(level);
    const PuzzleState start = p.InitialState();
    EXPECT_TRUE(start.IsHidden(Cell(p, {0, 1})));
    EXPECT_EQ(Apply(p, start, {0, 1}).outcome, TapOutcome::NoWayOut);
    EXPECT_EQ(Apply(p, start, {0, 2}).outcome, TapOutcome::NoWayOut) << "a hidden dinosaur blocks like any other";

    const TapResult first = Apply(p, start, {0, 0});
    EXPECT_EQ(first.revealed, (std::vector<Vector2Int>{{0, 1}}));
    EXPECT_FALSE(first.state.IsHidden(Cell(p, {0, 1})));
    EXPECT_TRUE(first.state == [&] {
        PuzzleState unrevealed = start;
        return Apply(p, unrevealed, {0, 0}).state;
    }()) << "hidden flags play no part in equality";
    EXPECT_TRUE(Play(p, {{0, 0}, {0, 1}, {0, 2}}).IsWon());

    // Hidden and already connected at the start: shown from the first board change on.
    const Puzzle open = Make(WithStages(Level(1, 1, {Dino(0, 0, R, true)}), {{R, 1}}, 0));
    EXPECT_FALSE(open.InitialState().IsHidden(0));
}

TEST(PuzzleTest, AFullStageChangesAndTheBenchBoardsTheNewColourLeftmostFirst) {
    // Row 0: B B B R R; stages R 2, B 2, B 1, G 1 (green never comes, so the level cannot end).
    const LevelData level =
        WithStages(Level(5, 1, {Dino(0, 0, B), Dino(1, 0, B), Dino(2, 0, B), Dino(3, 0, R), Dino(4, 0, R)}),
                   {{R, 2}, {B, 2}, {B, 1}, {G, 1}}, 3);
    const Puzzle p = Make(level);
    std::vector<TapResult> steps;
    const PuzzleState s = Play(p, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, &steps);
    EXPECT_EQ(steps[2].state.BenchCount(B), 3);
    EXPECT_EQ(s.StageIndex(), 0);
    EXPECT_EQ(s.StageCount(), 1);

    const TapResult fill = Apply(p, s, {4, 0});
    // R full -> B (2 of the 3 board it, full) -> B (the last one boards, full) -> G.
    EXPECT_EQ(fill.stagesCompleted, 3);
    EXPECT_EQ(fill.boardedFromBench, 3);
    EXPECT_EQ(fill.state.StageIndex(), 3);
    EXPECT_EQ(fill.state.StageCount(), 0);
    EXPECT_EQ(fill.state.BenchTotal(), 0);
    EXPECT_FALSE(fill.state.IsWon());
    EXPECT_EQ(LevelSolver::Solve(p).status, SolveStatus::Unsolvable);
}

TEST(PuzzleTest, TheLastStageWinsAndTheFullBenchRuleOnlyFiresOnAStageThatCannotFill) {
    const Puzzle won = Make(WithStages(Level(2, 1, {Dino(0, 0, R), Dino(1, 0, B)}), {{R, 1}, {B, 1}}, 1));
    const PuzzleState end = Play(won, {{1, 0}, {0, 0}});
    EXPECT_TRUE(end.IsWon()) << "the blue waits on the bench and boards at the change";
    EXPECT_EQ(Apply(won, end, {0, 0}).outcome, TapOutcome::LevelOver);

    // A full bench while a stage with room is current is no loss.
    const Puzzle roomy = Make(WithStages(Level(3, 1, {Dino(0, 0, B), Dino(1, 0, R), Dino(2, 0, R)}), {{R, 2}, {B, 1}}, 1));
    EXPECT_FALSE(Apply(roomy, roomy.InitialState(), {0, 0}).state.IsLost());

    // A stage of capacity 0 never fills: the bench filling up under it is the loss.
    const Puzzle stuck = Make(WithStages(Level(2, 1, {Dino(0, 0, R), Dino(1, 0, B)}), {{R, 0}}, 1));
    const TapResult r = Apply(stuck, stuck.InitialState(), {0, 0});
    EXPECT_EQ(r.outcome, TapOutcome::ToBench) << "no room: even its own colour sits down";
    EXPECT_TRUE(r.state.IsLost());
}

TEST(PuzzleTest, LevelsTheModelCannotHoldAreRefusedWithAReason) {
    struct Case {
        LevelData level;
        std::string reason;
    };
    LevelData badColor = Level(2, 2, {Dino(0, 0, static_cast<DinosaurColor>(7))});
    LevelData badTunnel = Level(2, 2, {}, {TunnelAt(0, 1, 0, std::vector<DinosaurColor>(300, R))});
    LevelData badSize = Level(0, 3);
    LevelData badStage = WithStages(Level(2, 2), {{static_cast<DinosaurColor>(-1), 1}}, 1);
    for (const Case& c : {Case{badColor, "colour 7"}, Case{badTunnel, "300 dinosaurs"}, Case{badSize, "gridSize 0 x 3"},
                          Case{badStage, "colour -1"}}) {
        std::string error;
        EXPECT_FALSE(Puzzle::FromLevel(c.level, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// ---- the search -----------------------------------------------------------------------------------

TEST(SolverTest, AnswersSmallLevelsWithAnOrderThatWins) {
    struct Case {
        const char* name;
        LevelData level;
        SolveStatus status;
        std::function<void(const Puzzle&, const std::vector<TapResult>&)> check;
    };
    const Case cases[] = {
        {"needs the bench: the blue stands in front of the red",
         WithStages(Level(1, 2, {Dino(0, 0, B), Dino(0, 1, R)}), {{R, 1}, {B, 1}}, 1), SolveStatus::Solved,
         [](const Puzzle&, const std::vector<TapResult>& steps) {
             ASSERT_EQ(steps.size(), 2u);
             EXPECT_EQ(steps[0].outcome, TapOutcome::ToBench);
             EXPECT_EQ(steps[1].boardedFromBench, 1);
         }},
        {"the same without a bench", WithStages(Level(1, 2, {Dino(0, 0, B), Dino(0, 1, R)}), {{R, 1}, {B, 1}}, 0),
         SolveStatus::Unsolvable, nullptr},
        {"a colour is short", WithStages(Level(3, 1, {Dino(0, 0, R), Dino(1, 0, B), Dino(2, 0, R)}), {{R, 2}, {B, 2}}, 5),
         SolveStatus::Unsolvable,
         nullptr},
        {"the stage's colour is only in a tunnel",
         WithStages(Level(2, 2, {Dino(0, 0, B)}, {TunnelAt(0, 1, 0, {R, R})}), {{R, 2}, {B, 1}}, 1), SolveStatus::Solved,
         [](const Puzzle&, const std::vector<TapResult>& steps) {
             ASSERT_FALSE(steps.empty());
             EXPECT_FALSE(steps[0].released.empty()) << "the first tap frees the tunnel's exit";
         }},
        {"a hidden dinosaur is the one the stage needs",
         WithStages(Level(2, 2, {Dino(0, 0, B), Dino(1, 0, G), Dino(0, 1, R, true), Dino(1, 1, B)}), {{R, 1}, {B, 2}, {G, 1}}, 1),
         SolveStatus::Solved,
         [](const Puzzle& p, const std::vector<TapResult>& steps) {
             bool revealedThenTapped = false;
             for (const TapResult& r : steps)
                 if (!r.revealed.empty()) revealedThenTapped = true;
             EXPECT_TRUE(revealedThenTapped);
             EXPECT_TRUE(p.InitialState().IsHidden(p.IndexOf({0, 1})));
         }},
        {"order matters: the wrong first tap fills the bench for good",
         WithStages(Level(2, 2, {Dino(0, 0, G), Dino(1, 0, B), Dino(0, 1, R), Dino(1, 1, G)}), {{R, 1}, {G, 2}, {B, 1}}, 1),
         SolveStatus::Solved, nullptr},
        {"a tunnel's release walls in the dinosaur behind",
         WithStages(Level(2, 2, {Dino(0, 0, B), Dino(0, 1, R)}, {TunnelAt(1, 0, 3, {G})}), {{R, 1}, {B, 1}, {G, 1}}, 1),
         SolveStatus::Unsolvable, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Puzzle p = Make(c.level);
        const game::SolveResult result = LevelSolver::Solve(p);
        EXPECT_EQ(result.status, c.status) << game::ToString(result.status);
        EXPECT_GE(result.statesSearched, 1u);
        if (result.status != SolveStatus::Solved) {
            EXPECT_TRUE(result.taps.empty());
            continue;
        }
        std::vector<TapResult> steps;
        EXPECT_TRUE(Play(p, result.taps, &steps).IsWon()) << "the order wins when replayed";
        if (c.check) c.check(p, steps);
    }
}

TEST(SolverTest, AShortColourIsSeenWithoutSearching) {
    const Puzzle p = Make(WithStages(Level(3, 3, {Dino(0, 0, R), Dino(1, 0, R), Dino(2, 0, B), Dino(0, 1, B)}), {{R, 1}, {B, 2}, {R, 2}}, 5));
    const game::SolveResult result = LevelSolver::Solve(p);
    EXPECT_EQ(result.status, SolveStatus::Unsolvable);
    EXPECT_EQ(result.statesSearched, 1u);
}

TEST(SolverTest, ATinyBudgetAnswersUnknownNeverAGuess) {
    // Winnable, but only after a few taps.
    const LevelData level = WithStages(Level(3, 2, {Dino(0, 0, B), Dino(1, 0, G), Dino(2, 0, B), Dino(0, 1, R), Dino(1, 1, R)}),
                                       {{R, 2}, {B, 2}, {G, 1}}, 3);
    const Puzzle p = Make(level);
    ASSERT_EQ(LevelSolver::Solve(p).status, SolveStatus::Solved);
    for (const bool memoise : {true, false}) {
        const game::SolveResult result = LevelSolver::Solve(p, {2, memoise});
        EXPECT_EQ(result.status, SolveStatus::Unknown) << "memoise " << memoise;
        EXPECT_TRUE(result.taps.empty());
    }
    // Lost whatever is tapped, but only a search shows it: two reds walled in by a blue and a green,
    // one bench slot to clear one of them.
    const Puzzle lost = Make(WithStages(Level(3, 2, {Dino(0, 0, B), Dino(0, 1, R), Dino(2, 0, G), Dino(2, 1, R)}, {}, {{1, 1}}),
                                        {{R, 2}, {G, 1}, {B, 1}}, 1));
    const game::SolveResult full = LevelSolver::Solve(lost);
    ASSERT_EQ(full.status, SolveStatus::Unsolvable);
    ASSERT_GT(full.statesSearched, 1u);
    EXPECT_EQ(LevelSolver::Solve(lost, {full.statesSearched - 1, true}).status, SolveStatus::Unknown);
    EXPECT_EQ(LevelSolver::Solve(lost, {full.statesSearched, true}).status, SolveStatus::Unsolvable);
}

// Whether any order of taps wins: every cell tried at every step, nothing remembered, nothing pruned.
bool BruteForceWins(const Puzzle& p, const PuzzleState& s) {
    if (s.IsWon()) return true;
    for (int i = 0; i < p.CellCount(); ++i) {
        const TapResult r = Apply(p, s, p.CellOf(i));
        if (r.Succeeded() && BruteForceWins(p, r.state)) return true;
    }
    return false;
}

// A random tiny level: up to 3 x 3, three colours, a hole, a tunnel, hidden ones, a small bench.
LevelData RandomLevel(std::mt19937& rng) {
    const auto roll = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    LevelData level = Level(roll(1, 3), roll(2, 3));
    const auto color = [&] { return static_cast<DinosaurColor>(roll(0, 2)); };
    for (int x = 0; x < level.gridSize.x; ++x)
        for (int y = 0; y < level.gridSize.y; ++y) {
            const int what = roll(0, 9);
            if (what < 6) level.dinosaurs.push_back(Dino(x, y, color(), roll(0, 4) == 0));
            else if (what == 6) level.invalidCells.push_back({x, y});
            else if (what == 7 && level.tunnels.empty()) level.tunnels.push_back(TunnelAt(x, y, roll(0, 3), {color(), color()}));
        }
    std::map<DinosaurColor, int> available;
    for (const DinosaurData& d : level.dinosaurs) ++available[d.color];
    for (const TunnelData& t : level.tunnels)
        for (const game::TunnelDinosaur& q : t.dinosaurs) ++available[q.color];
    // Stages that use what the board holds most of the time, so that wins and losses both come up.
    for (int k = roll(1, 3); k > 0; --k) {
        const DinosaurColor c = color();
        level.busSequence.push_back({c, static_cast<int>(level.busSequence.size()), std::max(1, roll(0, available[c]))});
    }
    level.benchSlots = roll(0, 2);
    return level;
}

TEST(SolverTest, AgreesWithABruteForceAndMemoisationChangesNoAnswer) {
    std::mt19937 rng(20240611);
    int wins = 0;
    int losses = 0;
    for (int i = 0; i < 400; ++i) {
        const LevelData level = RandomLevel(rng);
        const Puzzle p = Make(level);
        const bool winnable = BruteForceWins(p, p.InitialState());
        const game::SolveResult memo = LevelSolver::Solve(p, {1'000'000, true});
        const game::SolveResult plain = LevelSolver::Solve(p, {1'000'000, false});
        const SolveStatus expected = winnable ? SolveStatus::Solved : SolveStatus::Unsolvable;
        ASSERT_EQ(memo.status, expected) << "level " << i << ":\n" << game::LevelJson::ToJson(level, true);
        ASSERT_EQ(plain.status, expected) << "level " << i;
        EXPECT_LE(memo.statesSearched, plain.statesSearched) << "level " << i;
        if (winnable) {
            EXPECT_TRUE(Play(p, memo.taps).IsWon()) << "level " << i;
            EXPECT_TRUE(Play(p, plain.taps).IsWon()) << "level " << i;
            ++wins;
        } else {
            ++losses;
        }
    }
    // The generator must give both answers often, or the comparison proves little.
    EXPECT_GT(wins, 60);
    EXPECT_GT(losses, 60);
}

}  // namespace
}  // namespace game_test
