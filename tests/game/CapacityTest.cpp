// The stage's count by the portal: text, bar, fill colour, the one pulse of a full stage, hiding two
// seconds after the last change, and the count following the player's taps in a real level.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/CapacityProgressUI.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tests/game/PlayFixture.h"

namespace {

// Builds a scene holding nothing but the count display, so its timing can be checked without a
// level. A test calls Open, hands counts to ui, and lets Run step the frames that move the bar,
// the pulse and the hiding.
class CapacityPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // The builder runs when Open loads the scene, not here, so it reads withSlider at that
        // moment and points ui at the newly made display.
        world.RegisterScene("Panel", [this](engine::World& w) {
            engine::GameObject* canvas = game::ui::Canvas(w, "Canvas");
            engine::GameObject* holder = w.CreateObject("Holder", canvas);
            ui = holder->AddComponent<game::CapacityProgressUI>();
            engine::GameObject* panel = game::ui::Panel(w, holder, "Panel", game::ui::kCentre, {0, 0}, {200, 60}, glm::vec4(1.0f));
            ui->capacityPanel = panel;
            ui->capacityText = game::ui::Label(w, panel, "Text", game::ui::kCentre, {0, 0}, {80, 40}, "", 20.0f);
            engine::GameObject* track = game::ui::Panel(w, panel, "Track", game::ui::kCentre, {0, 0}, {100, 20}, glm::vec4(1.0f));
            // When withSlider is false, capacitySlider stays unset and the display has to manage
            // with its text and fill image.
            if (withSlider) ui->capacitySlider = track->AddComponent<engine::Slider>();
            ui->fillImage = game::ui::Panel(w, track, "Fill", game::ui::kStretch, {0, 0}, {0, 0}, glm::vec4(1.0f))
                                ->GetComponent<engine::Image>();
        });
    }
    void Open() {
        world.LoadSceneNow("Panel");
        platform.Step();
    }
    // Steps for `seconds`, keeping the largest panel scale seen.
    float Run(float seconds) {
        float peak = 0.0f;
        // The small amount taken off keeps rounding in the summed frame times from adding one more
        // frame when the clock lands right on the end.
        const double end = world.time() + seconds - 1e-6;
        while (world.time() < end) {
            platform.Step();
            peak = std::max(peak, ui->capacityPanel->transform().localScale.x);
        }
        return peak;
    }
    bool Shown() const { return ui->capacityPanel->activeSelf(); }

    bool withSlider = true;
    engine::World world;
    platform::HeadlessPlatform platform{world};
    game::CapacityProgressUI* ui = nullptr;
};

TEST_F(CapacityPanel, EachCountShowsItsTextBarFillAndPulse) {
    struct Case {
        int current, max;
        const char* text;
        float bar;   // the slider shows 0..1
        bool full;   // fill colour and the pulse
    };
    // Both passes reload the scene, and withSlider has to be set before Open or the builder would
    // still use the old choice. Full means current >= max: 0/0 is full with an empty bar, and 4/3
    // is full with the bar held at 1.
    for (const bool slider : {true, false})
        for (const Case c : {Case{1, 3, "1/3", 1.0f / 3.0f, false}, Case{3, 3, "3/3", 1.0f, true},
                             Case{0, 0, "0/0", 0.0f, true}, Case{4, 3, "4/3", 1.0f, true}}) {
            SCOPED_TRACE(c.text + std::string(slider ? " with a bar" : " without a bar"));
            withSlider = slider;
            Open();
            EXPECT_FALSE(Shown()) << "hidden until a count comes";
            ui->UpdateCapacity(c.current, c.max);
            EXPECT_TRUE(Shown());
            // 0.8 s is long enough for the bar to settle and the pulse to return to size 1, yet
            // short of the two seconds after which the panel hides.
            const float peak = Run(0.8f);
            EXPECT_EQ(ui->capacityText->text(), c.text);
            if (slider) {
                EXPECT_NEAR(ui->capacitySlider->value(), c.bar, 1e-4f);
            }
            EXPECT_EQ(ui->fillImage->color, c.full ? ui->fullColor : ui->normalColor);
            // The peak is sampled once a frame and can miss the exact top of the pulse, hence the
            // tolerance of 0.02.
            EXPECT_NEAR(peak, c.full ? 1.2f : 1.0f, 0.02f);
            EXPECT_FLOAT_EQ(ui->capacityPanel->transform().localScale.x, 1.0f);
        }
}

TEST_F(CapacityPanel, TwoFullCountsCloseTogetherLeaveThePanelItsOwnSize) {
    Open();
    ui->UpdateCapacity(3, 3);
    Run(0.45f);  // the bar is in, the pulse is half way up
    // This count arrives while the panel is still enlarged. A pulse that took the current scale as
    // its base would climb past 1.2 and leave the panel larger than 1 at the end.
    ui->UpdateCapacity(4, 3);
    const float peak = Run(1.5f);
    EXPECT_NEAR(peak, 1.2f, 0.02f) << "the second pulse grows from the resting size";
    EXPECT_FLOAT_EQ(ui->capacityPanel->transform().localScale.x, 1.0f);
}

TEST_F(CapacityPanel, HidesTwoSecondsAfterTheLastCount) {
    Open();
    ui->UpdateCapacity(1, 4);
    Run(1.0f);
    // The second count restarts the wait: hiding moves from 2.0 s to 3.0 s, so the panel is still
    // up at 2.9 s and gone at 3.1 s.
    ui->UpdateCapacity(2, 4);
    Run(1.9f);
    EXPECT_TRUE(Shown()) << "2.9 s after the first count, 1.9 s after the second";
    Run(0.2f);
    EXPECT_FALSE(Shown());
    ui->IncrementCapacity();
    EXPECT_EQ(ui->currentDinosaurs, 3);
    // Writing the fields directly makes the stage full without going through UpdateCapacity, and
    // the 2.5 s that follow outlast a showing begun by the increment to 3.
    ui->currentDinosaurs = ui->maxCapacity = 4;
    Run(2.5f);
    ui->IncrementCapacity();
    EXPECT_FALSE(Shown()) << "a full count does not go up";
    EXPECT_EQ(ui->currentDinosaurs, 4);
}

// The count a player sees by the portal as the dinosaurs arrive and the stage changes.
class CapacityInPlay : public game_test::PlayFixture {};

TEST_F(CapacityInPlay, FollowsTheArrivalsAndTheStageChange) {
    using game_test::Dino;
    Open(game_test::PlayLevel(3, 1, {Dino(0, 0, game::DinosaurColor::Red), Dino(1, 0, game::DinosaurColor::Red), Dino(2, 0, game::DinosaurColor::Blue)},
                              {game_test::Stage(game::DinosaurColor::Red, 2), game_test::Stage(game::DinosaurColor::Blue, 1)}));
    auto* display = world.FindFirstObjectOfType<game::CapacityProgressUI>();
    ASSERT_NE(display, nullptr);
    engine::GameObject* panel = display->capacityPanel.get();
    engine::Text* text = display->capacityText.get();
    ASSERT_TRUE(panel && text);
    Start();
    EXPECT_FALSE(panel->activeSelf()) << "nothing shown before the first arrival";
    TapCell(0, 0);
    RunUntilIdle();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(text->text(), "1/2");
    TapCell(1, 0);
    // The second Red fills the stage of two, and the change to the Blue stage follows some frames
    // later, so the text is polled for up to 10 s.
    ASSERT_TRUE(RunUntil([&] { return text->text() == "0/1"; }, 10.0f)) << text->text();
    EXPECT_TRUE(panel->activeSelf()) << "the new stage shows its empty count";
    // The bar empties with the count, at once and for good, and the panel does not pulse as if full.
    const glm::vec3 size = panel->transform().localScale;
    // Thirty frames are watched because an animation from the old value, or a leftover pulse,
    // would show up after the change and not in its first frame.
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_FLOAT_EQ(display->capacitySlider->value(), 0.0f) << "frame " << frame << " after the change";
        EXPECT_EQ(panel->transform().localScale, size) << "frame " << frame;
        Step();
    }
}

}  // namespace
