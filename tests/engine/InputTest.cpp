// Input: what a frame reads of the presses, releases, touches and moves queued before it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "platform/headless/HeadlessPlatform.h"

namespace engine {
namespace {

using Phase = TouchPhase;

std::string PhaseName(Phase p) {
    switch (p) {
        case Phase::Began: return "Began";
        case Phase::Moved: return "Moved";
        case Phase::Stationary: return "Stationary";
        case Phase::Ended: return "Ended";
        case Phase::Canceled: return "Canceled";
    }
    return "?";
}

// What finger 0 reads in each frame: its phase, or "-" without a touch.
std::vector<std::string> FramesOfFinger0(InputState& input, int frames) {
    std::vector<std::string> seen;
    for (int i = 0; i < frames; ++i) {
        input.BeginFrame();
        seen.push_back(input.touchCount() > 0 ? PhaseName(input.GetTouch(0).phase) : "-");
    }
    return seen;
}

// A finger that goes down and up between two frames still shows its press, then its release.
TEST(InputTest, TouchStepsQueuedInOneFrameAreSeenOneFrameEach) {
    struct Case {
        const char* name;
        std::vector<Phase> queued;  // all before the first frame
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"tap", {Phase::Began, Phase::Ended}, {"Began", "Ended", "-"}},
        {"tap with a slide", {Phase::Began, Phase::Moved, Phase::Moved, Phase::Ended}, {"Began", "Ended", "-"}},
        {"taken away", {Phase::Began, Phase::Canceled}, {"Began", "Canceled", "-"}},
        {"double tap", {Phase::Began, Phase::Ended, Phase::Began, Phase::Ended},
         {"Began", "Ended", "Began", "Ended", "-"}},
        {"held", {Phase::Began}, {"Began", "Stationary", "Stationary"}},
        {"an end without a beginning", {Phase::Ended}, {"-", "-"}},
    };
    for (const Case& c : cases) {
        InputState input;
        for (Phase p : c.queued) input.QueueTouch(0, {10.0f, 20.0f}, p);
        EXPECT_EQ(FramesOfFinger0(input, static_cast<int>(c.frames.size())), c.frames) << c.name;
    }

    // The press and the release keep their own points, and the mouse is not held back meanwhile.
    InputState input;
    input.QueueTouch(0, {1.0f, 1.0f}, Phase::Began);
    input.QueueTouch(0, {5.0f, 5.0f}, Phase::Ended);
    input.QueueMouseButton(0, true, {7.0f, 7.0f});
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(1.0f, 1.0f));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(5.0f, 5.0f));
    EXPECT_EQ(input.GetTouch(0).phase, Phase::Ended);
}

// The quick touch reaches a button as a click, as a quick mouse click does.
TEST(InputTest, OneFrameTouchClicksAButton) {
    World world;
    platform::HeadlessPlatform platform(world);
    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    world.CreateObject("EventSystem")->AddComponent<EventSystem>();
    GameObject* o = world.CreateObject("Button", canvasObject);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
    rt->sizeDelta = {100.0f, 40.0f};
    rt->SetAnchoredPosition({200.0f, 300.0f});
    o->AddComponent<Image>();
    int clicks = 0;
    o->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    platform.Step();

    world.input().QueueTouch(0, {200.0f, 300.0f}, Phase::Began);
    world.input().QueueTouch(0, {200.0f, 300.0f}, Phase::Ended);
    platform.RunFrames(3);
    EXPECT_EQ(clicks, 1) << "touch";

    platform.MouseDown({200.0f, 300.0f});
    platform.MouseUp({200.0f, 300.0f});
    platform.RunFrames(3);
    EXPECT_EQ(clicks, 2) << "mouse";
}

// While no frame runs (the window has no focus) the queue keeps only what a frame can use.
TEST(InputTest, QueueStaysSmallWhileNoFrameRuns) {
    InputState input;
    // The pointer wanders for a long while, with a click in the middle.
    for (int i = 0; i < 200000; ++i) input.QueueMouseMove({static_cast<float>(i % 500), 3.0f});
    input.QueueMouseButton(0, true, {50.0f, 60.0f});
    for (int i = 0; i < 200000; ++i) input.QueueMouseMove({static_cast<float>(i % 500), 4.0f});
    input.QueueMouseButton(0, false, {70.0f, 80.0f});
    for (int i = 0; i < 200000; ++i) input.QueueMouseMove({static_cast<float>(i % 400), 5.0f});
    // And a finger slides about.
    input.QueueTouch(0, {1.0f, 1.0f}, Phase::Began);
    for (int i = 0; i < 200000; ++i) input.QueueTouch(0, {static_cast<float>(i % 300), 9.0f}, Phase::Moved);
    EXPECT_LE(input.queuedCount(), 8u);

    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_EQ(input.mousePosition(), glm::vec2(399.0f, 5.0f)) << "the last move counts";
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, Phase::Began);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(199.0f, 9.0f));
    EXPECT_EQ(input.queuedCount(), 0u);

    // Endless clicking: the queue has a ceiling, and the last press still decides how it stands.
    for (int i = 0; i < 100000; ++i) {
        input.QueueMouseButton(0, true, {1.0f, 2.0f});
        input.QueueMouseButton(0, false, {1.0f, 2.0f});
    }
    input.QueueMouseButton(0, true, {3.0f, 4.0f});
    EXPECT_LE(input.queuedCount(), InputState::kMaxQueued);
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButton(0)) << "still held after the last press";
    EXPECT_EQ(input.mousePosition(), glm::vec2(3.0f, 4.0f));
}

}  // namespace
}  // namespace engine
