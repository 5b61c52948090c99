// Who can move, at a glance: a dinosaur without a way out crouches and is drawn darker, one with a
// way out stands in its colour; a refused tap shakes it, and "Bench full" shows when only a seat
// was missing. Driven through taps on the screen points of cells.
#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "game/gameplay/BenchFullNotice.h"
#include "game/data/ColorUtility.h"
#include "tests/game/PlayFixture.h"

namespace {

using namespace game_test;
using game::DinosaurColor;

class MovableTest : public PlayFixture {
protected:
    static glm::vec4 Tint(const game::Dinosaur& d) { return d.GetComponent<engine::MeshRenderer>()->material().color; }
    glm::vec4 Colour(DinosaurColor c) const { return game::ColorUtility::GetColorFromType(c, grid->ColorShift()); }

};

// A walled-in dinosaur keeps its colour (a darker shade would read as a sixth colour): it crouches.
TEST_F(MovableTest, WalledInCrouchesInItsOwnColourAndStandsUpOnceFree) {
    // A Blue at (0, 1) behind the Red at (0, 0); the Red is free from the start.
    Open(PlayLevel(1, 2, {Dino(0, 0, DinosaurColor::Red), Dino(0, 1, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 1),
                                                                                           Stage(DinosaurColor::Blue, 1)}));
    game::Dinosaur* red = OnCell(0, 0);
    game::Dinosaur* blue = OnCell(0, 1);
    ASSERT_TRUE(red && blue);
    struct Look {
        const game::Dinosaur* d;
        DinosaurColor colour;
        bool movable;
    };
    for (const Look& l : {Look{red, DinosaurColor::Red, true}, Look{blue, DinosaurColor::Blue, false}}) {
        SCOPED_TRACE(game::ToString(l.colour));
        EXPECT_EQ(l.d->LooksMovable(), l.movable);
        EXPECT_EQ(Tint(*l.d), Colour(l.colour));
        EXPECT_FLOAT_EQ(l.d->transform().localScale.y, l.movable ? 1.0f : game::Dinosaur::BLOCKED_HEIGHT);
        EXPECT_FLOAT_EQ(l.d->transform().localScale.x, 1.0f) << "only lower, not thinner";
    }

    Start();
    TapCell(0, 0);  // the Red walks off: the Blue has its way out now
    EXPECT_TRUE(blue->LooksMovable());
    EXPECT_EQ(Tint(*blue), Colour(DinosaurColor::Blue));
    EXPECT_FLOAT_EQ(blue->transform().localScale.y, 1.0f);
}

TEST_F(MovableTest, RefusedTapShakesWithTheErrorSoundAndNamesAFullBench) {
    // One seat. The Green takes it (the stage wants Red); then the Blue beside it has a way out but
    // no seat: "Bench full". The Red behind the Blue (holes beside it) has no way out at all: no
    // bench notice. The Red at (2, 0) keeps a useful tap on the board, so the level plays on.
    LevelData walled = PlayLevel(3, 2, {Dino(0, 0, DinosaurColor::Green), Dino(1, 0, DinosaurColor::Blue), Dino(1, 1, DinosaurColor::Red),
                                        Dino(2, 0, DinosaurColor::Red)},
                                 {Stage(DinosaurColor::Red, 2)}, 60.0f, 1);
    walled.invalidCells = {{0, 1}, {2, 1}};
    Open(walled);
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_NE(SeatedOn(0), nullptr);
    EXPECT_EQ(game::BenchFullNotice::Shown(*bench), nullptr);

    struct Case {
        const char* name;
        Vector2Int cell;
        bool benchFull;  // refused for want of a seat alone
    };
    for (const Case& c : {Case{"no way out", {1, 1}, false}, Case{"no seat", {1, 0}, true}}) {
        SCOPED_TRACE(c.name);
        game::Dinosaur* d = OnCell(c.cell.x, c.cell.y);
        ASSERT_NE(d, nullptr);
        const glm::quat rest = d->transform().rotation();
        const uint64_t from = Frame();
        TapCell(c.cell.x, c.cell.y);
        EXPECT_EQ(Last(taps.Lines()), "refused");
        EXPECT_EQ(sounds.CountSince("error", from), 1);
        EXPECT_TRUE(d->IsShaking());
        float turned = 0.0f;
        RunUntil([&] {
            turned = std::max(turned, glm::angle(glm::inverse(rest) * d->transform().rotation()));
            return !d->IsShaking();
        }, 2.0f);
        EXPECT_GT(turned, glm::radians(3.0f)) << "it visibly shook";
        EXPECT_LT(glm::angle(glm::inverse(rest) * d->transform().rotation()), 1e-4f) << "and looks where it looked";
        const game::BenchFullNotice* notice = game::BenchFullNotice::Shown(*bench);
        EXPECT_EQ(notice != nullptr, c.benchFull);
        if (notice) {
            EXPECT_EQ(notice->label->text(), "Bench full");
        }
    }
    RunSeconds(game::BenchFullNotice::SHOW_SECONDS + 0.1f);
    EXPECT_EQ(game::BenchFullNotice::Shown(*bench), nullptr) << "the notice goes after a moment";
}

}  // namespace
