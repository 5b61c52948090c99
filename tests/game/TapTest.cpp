// Taps through the player's input path: press and release at screen points, frames in between.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Document.h"
#include "game/inputs/TapController.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

// Counts the taps that one object's tap controller reports, while it lives.
struct TapCounter {
    int taps = 0;
    explicit TapCounter(const engine::Component& on) : tap(on.GetComponent<game::TapController>()) {
        id = tap->OnTapped.Add([this] { ++taps; });
    }
    ~TapCounter() {
        if (tap) tap->OnTapped.Remove(id);
    }
    TapCounter(const TapCounter&) = delete;
    TapCounter& operator=(const TapCounter&) = delete;

    engine::Ref<game::TapController> tap;
    engine::Event<>::Id id = 0;
};

class TapTest : public BoardFixture {
protected:
    // 3 x 3, the dinosaur under test at (1, 1) with neighbours right (2, 1) and in front (1, 2).
    void BuildBoard() {
        BuildScene();
        Load(Level(3, 3, {Dino(1, 1), Dino(2, 1, DinosaurColor::Blue), Dino(1, 2, DinosaurColor::Green)}));
        Play();
        platform.Step();
    }
};

TEST_F(TapTest, PressAndReleaseWithinTheThresholdTap) {
    struct Case {
        float hold;
        int taps;
    };
    BuildBoard();
    game::Dinosaur* dinosaur = DinosaurAt({1, 1});
    TapCounter counter(*dinosaur);
    const glm::vec2 point = BodyPoint(*dinosaur);
    for (const Case& c : {Case{0.15f, 1}, Case{0.25f, 0}, Case{0.1f, 1}}) {
        const int before = counter.taps;
        const double held = PressHoldRelease(point, c.hold, point);
        EXPECT_NEAR(held, c.hold, 1e-3) << "the press lasted as asked";
        EXPECT_EQ(counter.taps - before, c.taps) << "held " << c.hold << " s";
        platform.Step();
    }
}

// The threshold itself is a tap; a frame past it is not. Steps of 1/64 s keep every game time and
// every hold an exact binary fraction, so "exactly the threshold" is exact.
TEST_F(TapTest, HeldForExactlyTheThresholdTapsAndJustOverDoesNot) {
    struct Case {
        int frames;
        int taps;
    };
    BuildScene();
    Load(Level(3, 3, {Dino(1, 1), Dino(2, 1, DinosaurColor::Blue), Dino(1, 2, DinosaurColor::Green)}));
    Play();
    constexpr float kStep = 1.0f / 64.0f;
    platform::HeadlessPlatform steps(world, kStep);
    steps.Step();
    game::Dinosaur* dinosaur = DinosaurAt({1, 1});
    dinosaur->GetComponent<game::TapController>()->tapThreshold = 16 * kStep;
    TapCounter counter(*dinosaur);
    const glm::vec2 point = BodyPoint(*dinosaur);
    for (const Case& c : {Case{16, 1}, Case{17, 0}, Case{15, 1}, Case{16, 1}}) {
        const int before = counter.taps;
        steps.MouseDown(point);
        steps.Step();
        const double pressedAt = world.time();
        steps.RunFrames(c.frames - 1);
        steps.MouseUp(point);
        steps.Step();
        ASSERT_EQ(world.time() - pressedAt, c.frames * static_cast<double>(kStep));
        EXPECT_EQ(counter.taps - before, c.taps) << c.frames << " frames of the 16 allowed";
        steps.Step();
    }
}

// A finger down and up within one frame is a tap too: the press is not swallowed by the release.
TEST_F(TapTest, TouchDownAndUpInOneFrameTaps) {
    BuildBoard();
    game::Dinosaur* dinosaur = DinosaurAt({1, 1});
    TapCounter counter(*dinosaur);
    const glm::vec2 point = BodyPoint(*dinosaur);
    world.input().QueueTouch(0, point, engine::TouchPhase::Began);
    world.input().QueueTouch(0, point, engine::TouchPhase::Ended);
    platform.RunFrames(3);
    EXPECT_EQ(counter.taps, 1);
}

// A fast click or a touchpad tap: the window hands over the press and the release in one frame.
TEST_F(TapTest, PressAndReleaseInOneFrameTap) {
    BuildBoard();
    game::Dinosaur* clicked = DinosaurAt({1, 1});
    TapCounter clicks(*clicked);
    const glm::vec2 point = BodyPoint(*clicked);
    platform.MouseDown(point);
    platform.MouseUp(point);
    platform.Step();
    EXPECT_EQ(clicks.taps, 1) << "press and release in one frame";

    // A double click: the first release and the second press share a frame. Each press is a tap.
    game::Dinosaur* twice = DinosaurAt({2, 1});
    TapCounter doubleClicks(*twice);
    const glm::vec2 other = BodyPoint(*twice);
    platform.MouseDown(other);
    platform.Step();
    platform.MouseUp(other);
    platform.MouseDown(other);
    platform.Step();
    EXPECT_EQ(doubleClicks.taps, 1) << "the first click ends as the second begins";
    platform.MouseUp(other);
    platform.Step();
    EXPECT_EQ(doubleClicks.taps, 2) << "the second click";
}

TEST_F(TapTest, TouchAndSimulatedMouseGiveOneTap) {
    BuildBoard();
    game::Dinosaur* dinosaur = DinosaurAt({1, 1});
    TapCounter counter(*dinosaur);
    const glm::vec2 point = BodyPoint(*dinosaur);

    platform.TouchTap(point);
    EXPECT_EQ(counter.taps, 1) << "touch alone";

    // One finger reported as a touch and as a mouse press in the same frames.
    world.input().QueueTouch(0, point, engine::TouchPhase::Began);
    platform.MouseDown(point);
    platform.Step();
    world.input().QueueTouch(0, point, engine::TouchPhase::Ended);
    platform.MouseUp(point);
    platform.Step();
    EXPECT_EQ(counter.taps, 2) << "the double report is one tap";

    // A touch taken away is no tap.
    world.input().QueueTouch(0, point, engine::TouchPhase::Began);
    platform.Step();
    world.input().QueueTouch(0, point, engine::TouchPhase::Canceled);
    platform.Step();
    world.input().QueueTouch(0, point, engine::TouchPhase::Ended);
    platform.Step();
    EXPECT_EQ(counter.taps, 2);
}

TEST_F(TapTest, PressOnOneDinosaurAndReleaseOnAnotherTapsNeither) {
    BuildBoard();
    game::Dinosaur* pressed = DinosaurAt({1, 1});
    for (const Vector2Int other : {Vector2Int{2, 1}, Vector2Int{1, 2}}) {
        game::Dinosaur* released = DinosaurAt(other);
        TapCounter pressedTaps(*pressed);
        TapCounter releasedTaps(*released);
        PressHoldRelease(BodyPoint(*pressed), 0.1f, BodyPoint(*released));
        EXPECT_EQ(pressedTaps.taps, 0) << "released over " << other;
        EXPECT_EQ(releasedTaps.taps, 0) << "released over " << other;
        // Each of them does take a tap of its own: the points are on the right bodies.
        PressHoldRelease(BodyPoint(*released), 0.1f, BodyPoint(*released));
        PressHoldRelease(BodyPoint(*pressed), 0.1f, BodyPoint(*pressed));
        EXPECT_EQ(pressedTaps.taps, 1) << other;
        EXPECT_EQ(releasedTaps.taps, 1) << other;
    }
}

TEST_F(TapTest, PickableDocumentElementShieldsTheBoard) {
    // An editor-like screen: a full-screen container (not pickable) with one button over the middle.
    auto* document = world.CreateObject("Screen")->AddComponent<engine::UIDocument>();
    auto root = std::make_unique<engine::VisualElement>("Root");
    auto* button = root->Create<engine::ButtonElement>("Cover", "Cover");
    button->style.position = engine::PositionType::Absolute;
    document->SetRoot(std::move(root));
    BuildBoard();

    game::Dinosaur* dinosaur = DinosaurAt({1, 1});
    TapCounter counter(*dinosaur);
    const glm::vec2 point = BodyPoint(*dinosaur);
    const glm::vec2 panelPoint = document->ScreenToPanel(point);
    button->style.left = engine::Length::Px(panelPoint.x - 20.0f);
    button->style.top = engine::Length::Px(panelPoint.y - 20.0f);
    button->style.width = engine::Length::Px(40.0f);
    button->style.height = engine::Length::Px(40.0f);

    PressHoldRelease(point, 0.1f, point);
    EXPECT_EQ(counter.taps, 0) << "over the button";

    // The bare container does not shield: hide the button and the same tap lands.
    button->display = engine::DisplayStyle::None;
    PressHoldRelease(point, 0.1f, point);
    EXPECT_EQ(counter.taps, 1) << "over the container only";

    // A press on the board and a release over the button: no tap either.
    button->display = engine::DisplayStyle::Flex;
    button->style.left = engine::Length::Px(0.0f);
    button->style.top = engine::Length::Px(0.0f);
    const glm::vec2 buttonPoint = document->PanelToScreen({20.0f, 20.0f});
    platform.MouseDown(point);
    platform.Step();
    platform.MouseUp(buttonPoint);
    platform.Step();
    EXPECT_EQ(counter.taps, 1);
}

// A tap at a cell under a dinosaur: in play the dinosaur takes it; on the editor's board its
// collider is off and the cell takes it.
class CellTapTest : public BoardFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CellTapTest, TapOnACellUnderADinosaur) {
    const bool editor = GetParam();
    BuildScene({}, true, RecordingBoardTemplate(editor));
    Load(Level(3, 2, {Dino(1, 1)}));
    platform.Step();
    auto* board = static_cast<RecordingBoard*>(grid);
    TapCounter dinosaurTaps(*DinosaurAt({1, 1}));

    PressHoldRelease(CellPoint({1, 1}), 0.1f, CellPoint({1, 1}));
    PressHoldRelease(CellPoint({0, 0}), 0.1f, CellPoint({0, 0}));
    if (editor) {
        EXPECT_EQ(board->tappedCells, (std::vector<Vector2Int>{{1, 1}, {0, 0}}));
        EXPECT_EQ(dinosaurTaps.taps, 0);
    } else {
        EXPECT_TRUE(board->tappedCells.empty()) << "in play a cell does nothing with a tap";
        EXPECT_EQ(dinosaurTaps.taps, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(PlayAndEditor, CellTapTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Editor" : "Play"; });

}  // namespace
}  // namespace game_test
