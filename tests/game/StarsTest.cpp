// Stars of a win: from the time left, at the boundaries; kept as the best per level; shown on the
// win popup.
#include "engine/ui/Graphic.h"
#include "game/systems/Stars.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

TEST(Stars, FromTheTimeLeftAtTheBoundaries) {
    struct Case {
        float left, limit;
        bool relaxed;
        int stars;
    };
    for (const Case& c : {Case{30, 30, false, 3}, Case{15, 30, false, 3}, Case{14.9f, 30, false, 2},
                          Case{7.5f, 30, false, 2}, Case{7.4f, 30, false, 1}, Case{0, 30, false, 1},
                          Case{30, 30, true, 1}, Case{5, 0, false, 1}}) {
        EXPECT_EQ(game::Stars::ForTimeLeft(c.left, c.limit, c.relaxed), c.stars)
            << c.left << " of " << c.limit << (c.relaxed ? " relaxed" : "");
    }
}

class StarsPlayTest : public PlayFixture {};

// A quick win of a long level earns three stars, or one with the relaxed timer; a worse win later
// never lowers the best kept, and the popup shows the stars of this win.
TEST_F(StarsPlayTest, AWinKeepsTheBestAndThePopupShowsThisWin) {
    struct Case {
        bool relaxed;
        int keptBefore;
        int shown, kept;
    };
    int number = 1;
    for (const Case& c : {Case{false, 0, 3, 3}, Case{true, 0, 1, 1}, Case{true, 2, 1, 2}}) {
        SCOPED_TRACE(std::to_string(number));
        engine::Settings::SetInt("RelaxedTimer", c.relaxed ? 1 : 0);
        if (c.keptBefore) engine::Settings::SetInt(game::Stars::Key(number), c.keptBefore);
        Open(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 60.0f), number);
        Start();
        TapCell(0, 0);
        ASSERT_TRUE(RunUntil([this] { return PopupCount("WinPopup") == 1; }, 10.0f));
        engine::GameObject* stars = hud->activePopup->FindChild("Card")->FindChild("Stars");
        ASSERT_NE(stars, nullptr);
        std::string expected;
        for (int i = 0; i < 3; ++i) expected += i < c.shown ? "\u2605" : "\u2606";
        EXPECT_EQ(stars->GetComponent<engine::Text>()->text(), expected);
        engine::Settings::Open(content.settingsPath());  // as a new run reads it
        EXPECT_EQ(engine::Settings::GetInt(game::Stars::Key(number), 0), c.kept);
        ++number;
    }
}

}  // namespace game_test
