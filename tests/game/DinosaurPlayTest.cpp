// A dinosaur in play, tapped through the player's input path: straight to the portal, refusals
// (walking, no room anywhere, wrong stage, already boarding), boarding from the bench, hints, and
// the timing and easing of its walk.
#include <cmath>

#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using game::Dinosaur;

constexpr double kFrame = platform::HeadlessPlatform::kDefaultStep;

class DinosaurPlayTest : public PlayFixture {
protected:
    // The feedback of one refused tap, counted from `frame` on.
    void ExpectRefused(const Dinosaur& d, uint64_t frame, int lookAroundsBefore) {
        EXPECT_EQ(Last(taps.Lines()), "refused");
        EXPECT_EQ(sounds.CountSince("error", frame), 1);
        EXPECT_EQ(sounds.CountSince("pop", frame), 0);
        EXPECT_EQ(Fired(d, "LookAround"), lookAroundsBefore + 1);
    }
};

TEST_F(DinosaurPlayTest, FirstRowDinosaurTheStageTakesWalksNoCellAndBoards) {
    Open(PlayLevel(2, 2, {Dino(0, 0), Dino(1, 1)}, {Stage(DinosaurColor::Red, 2)}));
    Start();
    engine::Ref<Dinosaur> d(OnCell(0, 0));
    ASSERT_TRUE(d);
    const glm::vec3 from = d->transform().position();
    const uint64_t frame = Frame() + 1;
    TapCell(0, 0);
    EXPECT_EQ(sounds.CountSince("pop", frame), 1);
    // The boarding runs from the tap on; the dinosaur has left the board and took no step.
    EXPECT_EQ(level->ActiveBoardings(), 1);
    EXPECT_TRUE(d->isBoarding);
    EXPECT_FALSE(grid->HasDinosaur({0, 0}));
    EXPECT_EQ(d->GridPosition(), (Vector2Int{0, 0}));
    EXPECT_NEAR(glm::distance(d->transform().position(), from), 0.0f, 1e-4f);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_FALSE(d);
    EXPECT_EQ(events.With("boarded"), (std::vector<std::string>{"boarded Red correct"}));
}

TEST_F(DinosaurPlayTest, TapOnAWalkingDinosaurIsRefusedAndChangesNothing) {
    Open(PlayLevel(1, 3, {Dino(0, 2)}, {Stage(DinosaurColor::Blue, 1)}, 60.0f, 2));
    Start();
    engine::Ref<Dinosaur> d(OnCell(0, 2));
    ASSERT_TRUE(d);
    TapCell(0, 2);
    ASSERT_EQ(bench->slots[0]->GetDinosaur(), d.get());
    RunSeconds(0.6f);  // in its second step
    ASSERT_TRUE(d->IsMoving());
    const uint64_t frame = Frame() + 1;
    TapDinosaur(*d);
    ExpectRefused(*d, frame, 0);
    EXPECT_EQ(bench->slots[0]->GetDinosaur(), d.get());
    EXPECT_FALSE(bench->slots[1]->IsOccupied());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(events.With("bench"), (std::vector<std::string>{"bench 0: Red"}));
    EXPECT_EQ(SeatedOn(0), d.get());
}

TEST_F(DinosaurPlayTest, WithNoStageRoomAndNoFreeSlotTheDinosaurStaysOnTheBoard) {
    Open(PlayLevel(3, 1, {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0, DinosaurColor::Blue), Dino(2, 0)},
                   {Stage(DinosaurColor::Red, 1)}, 60.0f, 1));
    Start();
    TapCell(0, 0);  // takes the only slot
    engine::Ref<Dinosaur> d(OnCell(1, 0));
    ASSERT_TRUE(d);
    const uint64_t frame = Frame() + 1;
    TapCell(1, 0);
    ExpectRefused(*d, frame, 0);
    EXPECT_TRUE(grid->HasDinosaur({1, 0}));
    EXPECT_FALSE(d->IsMoving());
    EXPECT_FALSE(d->assignedBenchSlot);
    EXPECT_NE(bench->slots[0]->GetDinosaur(), d.get());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(OnCell(1, 0), d.get());
    EXPECT_EQ(level->CurrentState(), GameState::Playing);  // a full bench, but the red stage has room
}

TEST_F(DinosaurPlayTest, BoardingDinosaurRefusesFurtherTaps) {
    // The bench pass sends the waiting red at the change to red. Its last cell is free again, so
    // without the refusal a tap would send it out of the board a second time.
    Open(PlayLevel(2, 1, {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0)},
                   {Stage(DinosaurColor::Blue, 1), Stage(DinosaurColor::Red, 2)}));
    Start();
    TapCell(1, 0);
    ASSERT_TRUE(RunUntilIdle());
    engine::Ref<Dinosaur> d(SeatedOn(0));
    ASSERT_TRUE(d);
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return !events.With("stage Red").empty(); }));
    ASSERT_TRUE(d->isBoarding);
    const uint64_t frame = Frame() + 1;
    TapDinosaur(*d);  // during the jump's lead-in
    ExpectRefused(*d, frame, 0);
    EXPECT_EQ(level->ActiveBoardings(), 1);
    EXPECT_TRUE(portal->CanAcceptMoreDinosaurs());  // one place left: the second was not taken
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Last(events.With("capacity")), "capacity 1/2");
    EXPECT_EQ(events.With("boarded"), (std::vector<std::string>{"boarded Blue correct", "boarded Red correct"}));
}

TEST_F(DinosaurPlayTest, BenchDinosaurBoardsOnATapOnlyWhenTheStageTakesIt) {
    Open(PlayLevel(3, 1, {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0), Dino(2, 0)},
                   {Stage(DinosaurColor::Blue, 1), Stage(DinosaurColor::Red, 1), Stage(DinosaurColor::Red, 1)}));
    Start();
    TapCell(1, 0);
    TapCell(2, 0);
    ASSERT_TRUE(RunUntilIdle());
    engine::Ref<Dinosaur> first(SeatedOn(0));
    engine::Ref<Dinosaur> second(SeatedOn(1));
    ASSERT_TRUE(first && second);

    // The stage is blue: refused, still seated.
    uint64_t frame = Frame() + 1;
    TapBench(1);
    ExpectRefused(*second, frame, 0);
    EXPECT_EQ(SeatedOn(1), second.get());

    // At the change to red the bench pass sends the first; the one-place stage has no room for the
    // second. The first is then removed on its way, which gives its place back; nothing sends the
    // second by itself now, so it waits for the player's tap.
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return !events.With("stage Red").empty(); }));
    ASSERT_TRUE(first->isBoarding);
    world.Destroy(&first->gameObject());
    ASSERT_TRUE(RunUntil([this] { return portal->CanAcceptMoreDinosaurs(); }, 2.0f));
    EXPECT_EQ(SeatedOn(1), second.get());

    frame = Frame() + 1;
    TapBench(1);
    EXPECT_EQ(Last(taps.Lines()), "moved");
    EXPECT_EQ(sounds.CountSince("pop", frame), 1);
    EXPECT_FALSE(bench->slots[1]->IsOccupied());  // freed at the tap, not at the arrival
    EXPECT_FALSE(second->assignedBenchSlot);
    EXPECT_TRUE(second->isBoarding);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_FALSE(second);
    EXPECT_EQ(events.With("boarded"), (std::vector<std::string>{"boarded Blue correct", "boarded Red correct"}));
}

TEST_F(DinosaurPlayTest, HintShowsOnceAndEndsOnceAtAColourChange) {
    Open(PlayLevel(3, 1, {Dino(0, 0), Dino(1, 0, DinosaurColor::Blue), Dino(2, 0, DinosaurColor::Green)},
                   {Stage(DinosaurColor::Red, 1), Stage(DinosaurColor::Blue, 1), Stage(DinosaurColor::Green, 1)}));
    Start();
    events.Clear();
    Dinosaur* green = OnCell(2, 0);
    ASSERT_NE(green, nullptr);
    green->animator->ClearRecord();
    green->ShowHint();
    green->ShowHint();
    EXPECT_EQ(green->animator->firedTriggers(), (std::vector<std::string>{"ShowHint", "LookAround"}));
    EXPECT_TRUE(green->isShowingHint);

    TapCell(0, 0);
    ASSERT_TRUE(RunUntilIdle());  // the portal turns blue
    TapCell(1, 0);
    ASSERT_TRUE(RunUntilIdle());  // and green
    EXPECT_EQ(events.With("stage"), (std::vector<std::string>{"stage Blue", "stage Green"}));
    EXPECT_EQ(green->animator->firedTriggers(), (std::vector<std::string>{"ShowHint", "LookAround", "HideHint"}));
    EXPECT_FALSE(green->isShowingHint);
}

TEST_F(DinosaurPlayTest, ThreeCellPathTakesAboutOneSecondWithSmoothStepsBeforeTheFinalAction) {
    Open(PlayLevel(1, 3, {Dino(0, 2)}, {Stage(DinosaurColor::Blue, 1)}));
    Start();
    Dinosaur* d = OnCell(0, 2);
    ASSERT_NE(d, nullptr);
    ASSERT_FLOAT_EQ(d->animDuration, 0.5f);
    double finalActionAt = -1.0;
    grid->OnDinosaurReachedBench.Add([this, &finalActionAt](Dinosaur*) { finalActionAt = world.time(); });
    const glm::vec3 a = grid->GetWorldPosition({0, 2});
    const glm::vec3 b = grid->GetWorldPosition({0, 1});
    TapCell(0, 2);
    // The walk starts in the tap's frame and moves by one time step at once.
    const double walkStart = world.time() - kFrame;
    struct Sample {
        double at;         // seconds into the first step
        float fraction;    // smooth step of at / 0.5
        Vector2Int cell;   // the cell it is heading for
    };
    for (const Sample& s : {Sample{0.1, 0.104f, {0, 1}}, Sample{0.25, 0.5f, {0, 1}}, Sample{0.4, 0.896f, {0, 1}}}) {
        RunUntil([&] { return world.time() - walkStart >= s.at - 1e-6; });
        const float travelled = glm::distance(d->transform().position(), a) / glm::distance(b, a);
        EXPECT_NEAR(travelled, s.fraction, 0.01f) << s.at << " s";
        EXPECT_EQ(d->GridPosition(), s.cell);
        EXPECT_TRUE(d->animator->GetBool("isRunning"));
    }
    RunUntil([&] { return world.time() - walkStart >= 0.75 - 1e-6; });
    EXPECT_EQ(d->GridPosition(), (Vector2Int{0, 0}));
    ASSERT_TRUE(RunUntil([&] { return finalActionAt >= 0.0; }, 2.0f));
    EXPECT_NEAR(finalActionAt - walkStart, 1.0, 2.5 * kFrame);
}

}  // namespace
}  // namespace game_test
