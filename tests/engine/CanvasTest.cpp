// Canvas UI: rects through anchors and pivots, canvas scaling, clicks through the input path,
// sliders, canvas groups and the per-character text quads.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "support/ExpectRect.h"

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "platform/headless/HeadlessPlatform.h"

namespace engine {

namespace {

// Tolerance for layout results, in pixels or canvas units.
constexpr float kEps = 1e-3f;

using testing_support::ExpectRect;

// The defaults describe a 100 × 100 element centred in its parent, so a case names only what
// differs. The size is added to the span between the anchors: anchored from 0 to 1 across 540
// pixels, a width of -20 gives 520.
struct Placement {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.0f}, size{100.0f};
};

// A 540 × 960 screen with one screen-space canvas and an event system.
struct UIScene {
    UIScene() : platform(world) {
        canvasObject = world.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        world.CreateObject("EventSystem")->AddComponent<EventSystem>();
    }

    // A null parent means the scene's canvas, so an object at the root has to be created through
    // the world. Each new element becomes the last sibling and is drawn over the earlier ones. The
    // position is set last, after the anchors and pivot it is measured from.
    GameObject* Make(const std::string& name, GameObject* parent, const Placement& p = {}) {
        GameObject* o = world.CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = p.anchorMin;
        rt->anchorMax = p.anchorMax;
        rt->pivot = p.pivot;
        rt->sizeDelta = p.size;
        rt->SetAnchoredPosition(p.position);
        return o;
    }
    // A 100 × 40 button centred on a screen point.
    Button* MakeButton(const std::string& name, glm::vec2 centre, GameObject* parent = nullptr) {
        // Both anchors sit in the parent's lower-left corner, so on the canvas at scale 1 the
        // anchored position equals the screen point. Centred on (200, 300), the button covers 150
        // to 250 across and 280 to 320 up.
        GameObject* o = Make(name, parent, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .position = centre, .size = {100, 40}});
        // The image gives the pointer something to hit and becomes the button's target graphic.
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        // The name is copied because the parameter is gone by the time of a click. The handler
        // also keeps the scene's address, so a scene must stay where it was built.
        b->onClick.Add([this, name] { clicks.push_back(name); });
        return b;
    }
    // Fills its parent without insets. Made after a button on the same canvas, it covers that
    // button unless its order or raycast settings say otherwise.
    Image* FullScreenImage(const std::string& name, GameObject* parent = nullptr) {
        GameObject* o = Make(name, parent);
        o->GetComponent<RectTransform>()->Stretch();
        return o->AddComponent<Image>();
    }

    // Queues the event and runs one frame to process it. Press and Release each take their own
    // frame, so a test can change things or move the pointer in between.
    void Press(glm::vec2 p) {
        platform.MouseDown(p);
        platform.Step();
    }
    void Release(glm::vec2 p) {
        platform.MouseUp(p);
        platform.Step();
    }
    void Click(glm::vec2 p) {
        Press(p);
        Release(p);
    }

    // The platform is constructed from the world, so the world has to be declared before it.
    World world;
    platform::HeadlessPlatform platform;
    GameObject* canvasObject;
    Canvas* canvas;
    // Names of the clicked buttons in click order; a button clicked twice appears twice.
    std::vector<std::string> clicks;
};

// Inheriting the scene gives each test a fresh one and lets it use the helpers directly.
class CanvasTest : public ::testing::Test, public UIScene {};

TEST_F(CanvasTest, ScreenRectFollowsAnchorsPivotAndPosition) {
    struct Case {
        const char* what;
        Placement placement;
        Rect expected;
    };
    // Rects are x, y, width and height from the lower-left corner, with y pointing up. For the
    // top-left case the anchor is (0, 960), the offset puts the pivot at (10, 940), and as the
    // pivot is the element's top edge the rect starts at 940 - 50 = 890.
    const Case cases[] = {
        {"centred", {.size = {100, 50}}, {220, 455, 100, 50}},
        {"top-left corner", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1}, .position = {10, -20}, .size = {100, 50}}, {10, 890, 100, 50}},
        {"bottom-right corner", {.anchorMin = {1, 0}, .anchorMax = {1, 0}, .pivot = {1, 0}, .position = {-5, 5}, .size = {50, 50}}, {485, 5, 50, 50}},
        {"stretched with insets", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-20, -40}}, {10, 20, 520, 920}},
        {"top bar", {.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1}, .size = {0, 80}}, {0, 880, 540, 80}},
        {"pivot off centre", {.pivot = {0, 0}, .position = {30, 0}, .size = {60, 20}}, {300, 480, 60, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = Make(c.what, nullptr, c.placement);
        ExpectRect(o->GetComponent<RectTransform>()->GetScreenRect(), c.expected);
    }
}

TEST_F(CanvasTest, ChildrenLayOutInsideTheirParentAndItsScale) {
    // The panel spans 100 to 300 across and 200 to 300 up. The corner element hangs by its
    // upper-right pivot from (300, 300), and the fill takes the left half through its anchors
    // alone, its own size being zero.
    GameObject* panel = Make("Panel", nullptr, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {100, 200}, .size = {200, 100}});
    GameObject* corner = Make("Corner", panel, {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .size = {20, 10}});
    GameObject* fill = Make("Fill", panel, {.anchorMin = {0, 0}, .anchorMax = {0.5f, 1}, .size = {0, 0}});
    ExpectRect(corner->GetComponent<RectTransform>()->GetScreenRect(), {280, 290, 20, 10});
    ExpectRect(fill->GetComponent<RectTransform>()->GetScreenRect(), {100, 200, 100, 100});

    // The parent's scale works around its pivot (its lower-left corner here) and carries the children.
    panel->transform().localScale = {2, 2, 1};
    ExpectRect(panel->GetComponent<RectTransform>()->GetScreenRect(), {100, 200, 400, 200});
    // The panel's upper-right corner is now at (500, 400), and the child doubles to 40 × 20, so it
    // starts at (460, 380).
    ExpectRect(corner->GetComponent<RectTransform>()->GetScreenRect(), {460, 380, 40, 20});

    // The parent growing keeps the children on their anchors.
    panel->transform().localScale = {1, 1, 1};
    panel->GetComponent<RectTransform>()->sizeDelta = {300, 100};
    // Growing by size moves the right edge to 400 but does not scale the child. The fill, anchored
    // to half the width, does widen, from 100 to 150.
    ExpectRect(corner->GetComponent<RectTransform>()->GetScreenRect(), {380, 290, 20, 10});
    ExpectRect(fill->GetComponent<RectTransform>()->GetScreenRect(), {100, 200, 150, 100});
}

TEST_F(CanvasTest, ScaleWithScreenSizeMatchesWidthHeightOrBoth) {
    struct Case {
        int w, h;
        float match;
        float expected;
    };
    // The reference size is 540 × 960. Match 0 takes the width ratio, 1 the height ratio, and
    // values between blend them as powers: at 1080 × 960 the ratios are 2 and 1, so 0.5 gives the
    // square root of 2, not 1.5.
    const Case cases[] = {
        {540, 960, 0, 1}, {1080, 1920, 0, 2}, {1080, 960, 0, 2}, {1080, 960, 1, 1},
        {1080, 960, 0.5f, std::sqrt(2.0f)}, {1080, 2400, 0, 2},
    };
    for (const Case& c : cases) {
        world.SetScreenSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, kEps) << c.w << "x" << c.h << " match " << c.match;
    }
    // In this mode neither the screen size nor the match value has a say.
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas->constantScaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);

    // At twice the reference size every rect doubles, anchored to its corner.
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->matchWidthOrHeight = 0;
    world.SetScreenSize(1080, 1920);
    GameObject* o = Make("Badge", nullptr, {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1}, .position = {10, -20}, .size = {100, 50}});
    // Offset and size both double: the top edge is 1920 - 2 × 20 = 1880 and the height 100, so the
    // rect starts at 1780.
    ExpectRect(o->GetComponent<RectTransform>()->GetScreenRect(), {20, 1780, 200, 100});
}

TEST_F(CanvasTest, WorldPositionOnAScreenCanvasIsTheScreenPointAndSurvivesResizing) {
    GameObject* label = Make("Feedback", nullptr, {.size = {80, 20}});
    // The position places the pivot, here the element's centre, so an 80 × 20 label starts at (60,
    // 290). Its anchored position follows, measured from the canvas centre at 270.
    label->transform().SetPosition({100, 300, 0});
    ExpectRect(label->GetComponent<RectTransform>()->GetScreenRect(), {60, 290, 80, 20});
    EXPECT_NEAR(label->GetComponent<RectTransform>()->anchoredPosition().x, 100 - 270, kEps);

    // An element anchored to the top-right corner stays there when the screen grows.
    GameObject* coin = Make("Coins", nullptr, {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {-10, -10}, .size = {50, 20}});
    ExpectRect(coin->GetComponent<RectTransform>()->GetScreenRect(), {480, 930, 50, 20});
    // Only the height changes and the scale follows the width, so the coins keep their size and
    // move up by the 240 pixels gained.
    world.SetScreenSize(540, 1200);
    ExpectRect(coin->GetComponent<RectTransform>()->GetScreenRect(), {480, 1170, 50, 20});
}

TEST_F(CanvasTest, WorldSpaceCanvasRectsAreInCanvasUnits) {
    GameObject* board = world.CreateObject("ShipLabel");
    auto* c = board->AddComponent<Canvas>();
    c->renderMode = RenderMode::WorldSpace;
    board->AddComponent<RectTransform>()->sizeDelta = {4, 2};
    board->transform().localPosition = {10, 0, 5};
    board->transform().localScale = {0.5f, 0.5f, 0.5f};
    GameObject* text = world.CreateObject("Count", board);
    // Half a unit is taken off at the left and right, so the text is 4 - 1 = 3 wide and keeps the
    // full height of 2.
    text->AddComponent<RectTransform>()->Stretch({0.5f, 0}, {0.5f, 0});

    // The rect is centred on the canvas origin and ignores the board's position and scale.
    ExpectRect(text->GetComponent<RectTransform>()->GetScreenRect(), {-1.5f, -1, 3, 2});
    const auto corners = text->GetComponent<RectTransform>()->GetWorldCorners();
    // World corners do apply them: half of the 3 units is 1.5, halved again by the scale to 0.75
    // on either side of x = 10. Corner 0 is the lower left and corner 2 the upper right.
    EXPECT_NEAR(corners[0].x, 10 - 0.75f, kEps);
    EXPECT_NEAR(corners[0].y, -0.5f, kEps);
    EXPECT_NEAR(corners[2].x, 10 + 0.75f, kEps);
    EXPECT_NEAR(corners[2].y, 0.5f, kEps);
    EXPECT_NEAR(corners[2].z, 5, kEps);
    EXPECT_FLOAT_EQ(c->scaleFactor(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Clicks

TEST(ButtonTest, ClicksOnlyOnPressAndReleaseOverTheTopmostInteractableButton) {
    const glm::vec2 on{200, 300}, off{400, 600};
    // An empty setup leaves the plain button, and the loop has to test for it because calling an
    // empty std::function throws.
    struct Case {
        const char* what;
        std::function<void(UIScene&, Button&)> setup;
        glm::vec2 press, release;
        int clicks;
    };
    // The button spans 150 to 250 and 280 to 320, so the corner case releases exactly on (250,
    // 320): the edge still counts as inside. Covers are created after the button and lie over it
    // by default. A cover takes the press even when it cannot be clicked itself, as the
    // non-interactable button shows.
    const Case cases[] = {
        {"press and release on it", {}, on, on, 1},
        {"release elsewhere", {}, on, off, 0},
        {"press elsewhere, release on it", {}, off, on, 0},
        {"release on its corner", {}, on, on + glm::vec2(50, 20), 1},
        {"not interactable", [](UIScene&, Button& b) { b.interactable = false; }, on, on, 0},
        {"group not interactable",
         [](UIScene&, Button& b) { b.gameObject().AddComponent<CanvasGroup>()->interactable = false; }, on, on, 0},
        {"inactive", [](UIScene&, Button& b) { b.gameObject().SetActive(false); }, on, on, 0},
        {"covered by an overlay image", [](UIScene& s, Button&) { s.FullScreenImage("Overlay"); }, on, on, 0},
        {"covered by a non-interactable button",
         [on](UIScene& s, Button&) { s.MakeButton("Cover", on + glm::vec2(10, 0))->interactable = false; }, on, on, 0},
        {"overlay without raycast target",
         [](UIScene& s, Button&) { s.FullScreenImage("Overlay")->raycastTarget = false; }, on, on, 1},
        {"overlay in a group that lets rays through",
         [](UIScene& s, Button&) { s.FullScreenImage("Overlay")->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false; },
         on, on, 1},
        {"image drawn before the button",
         [](UIScene& s, Button& b) {
             // Created after the button, the backdrop would cover it, which is why the button has
             // to be attached again.
             s.FullScreenImage("Backdrop");
             b.gameObject().SetParent(nullptr, false);  // back in as the last sibling: on top
             b.gameObject().SetParent(s.canvasObject, false);
         },
         on, on, 1},
        {"overlay on a higher canvas",
         [](UIScene& s, Button&) {
             GameObject* top = s.world.CreateObject("Popup canvas");
             // The order between canvases comes before the order within one, so the whole popup
             // canvas lies over the button.
             top->AddComponent<Canvas>()->sortingOrder = 5;
             s.FullScreenImage("Dim", top);
         },
         on, on, 0},
        {"image on a lower canvas",
         [](UIScene& s, Button&) {
             GameObject* below = s.world.CreateObject("Background canvas");
             // This canvas is created last, so its lower sorting order is what keeps the image
             // behind the button.
             below->AddComponent<Canvas>()->sortingOrder = -5;
             s.FullScreenImage("Sky", below);
         },
         on, on, 1},
        {"its own label takes the press",
         [](UIScene& s, Button& b) {
             // The 80 × 20 label lies over the middle of the button and is hit first. The press
             // must pass from the child up to the button that owns it.
             GameObject* label = s.Make("Label", &b.gameObject(), {.size = {80, 20}});
             label->AddComponent<Text>()->SetText("Go");
         },
         on, on, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for every case, so covers and clicks from one cannot leak into the next.
        UIScene s;
        Button* b = s.MakeButton("Play", on);
        if (c.setup) c.setup(s, *b);
        s.Press(c.press);
        s.Release(c.release);
        EXPECT_EQ(static_cast<int>(s.clicks.size()), c.clicks);
    }
}

TEST_F(CanvasTest, TouchTapClicksAndPointerOverCanvasUIMatchesTheHitTest) {
    MakeButton("Shop", {200, 300});
    platform.TouchTap({210, 305});
    EXPECT_EQ(clicks, std::vector<std::string>{"Shop"});

    EXPECT_TRUE(EventSystem::IsPointerOverCanvasUI({200, 300}));
    EXPECT_FALSE(EventSystem::IsPointerOverCanvasUI({400, 600}));
    // Covers the empty point too: an image with no button on it is enough to count as canvas UI.
    Image* overlay = FullScreenImage("Overlay");
    EXPECT_TRUE(EventSystem::IsPointerOverCanvasUI({400, 600}));
    // The flag is read at each query, so the change shows without running a frame.
    overlay->raycastTarget = false;
    EXPECT_FALSE(EventSystem::IsPointerOverCanvasUI({400, 600}));
    canvas->renderMode = RenderMode::WorldSpace;  // world-space canvases are not hit-tested
    EXPECT_FALSE(EventSystem::IsPointerOverCanvasUI({200, 300}));
}

TEST_F(CanvasTest, ButtonColourFollowsItsStateOnItsTargetGraphic) {
    Button* b = MakeButton("Retry", {200, 300});
    b->colors.normalColor = {1, 1, 1, 1};
    b->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    b->colors.disabledColor = {1, 1, 1, 0.25f};
    auto* image = b->GetComponent<Image>();
    image->color = {1, 0, 0, 1};
    platform.Step();
    // Nothing assigned a target graphic; the button took the image on its own object.
    EXPECT_EQ(b->targetGraphic.get(), image);
    EXPECT_EQ(image->DrawColor(), glm::vec4(1, 0, 0, 1));

    Press({200, 300});
    EXPECT_EQ(b->currentSelectionState(), SelectionState::Pressed);
    // The state colour multiplies the graphic's own colour: red (1, 0, 0) times 0.5 grey gives
    // (0.5, 0, 0).
    EXPECT_EQ(image->DrawColor(), glm::vec4(0.5f, 0, 0, 1));
    world.input().QueueMouseMove({400, 600});  // still held, but no longer over it
    platform.Step();
    // Being pressed requires the pointer to be held and over the button, so sliding off returns it
    // to normal before the release.
    EXPECT_EQ(b->currentSelectionState(), SelectionState::Normal);
    Release({400, 600});

    b->interactable = false;
    // No frame runs after the flag changes: the disabled colour is worked out when asked for, and
    // its alpha of 0.25 carries through to the drawn colour.
    EXPECT_EQ(b->CurrentColor(), glm::vec4(1, 1, 1, 0.25f));
    EXPECT_EQ(image->DrawColor(), glm::vec4(1, 0, 0, 0.25f));
}

TEST_F(CanvasTest, CanvasGroupAlphaMultipliesThroughParents) {
    GameObject* popup = Make("Popup", nullptr);
    GameObject* row = Make("Row", popup);
    GameObject* icon = Make("Icon", row);
    auto* image = icon->AddComponent<Image>();
    image->color = {1, 1, 1, 0.8f};
    popup->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* inner = row->AddComponent<CanvasGroup>();
    inner->alpha = 0.5f;
    // Both groups count although neither is on the icon itself: 0.8 × 0.5 × 0.5 = 0.2.
    EXPECT_NEAR(image->DrawColor().a, 0.8f * 0.25f, 1e-6f);
    // A disabled group drops out of the product, which leaves 0.8 × 0.5 = 0.4.
    inner->SetEnabled(false);
    EXPECT_NEAR(image->DrawColor().a, 0.8f * 0.5f, 1e-6f);
    EXPECT_NEAR(CanvasGroup::EffectiveAlpha(*popup), 0.5f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Slider

class SliderTest : public CanvasTest {};

TEST_F(SliderTest, ReportsOnlyRealChanges) {
    GameObject* o = Make("Capacity", nullptr, {.size = {200, 20}});
    auto* slider = o->AddComponent<Slider>();
    std::vector<float> changes;
    slider->onValueChanged.Add([&](float v) { changes.push_back(v); });

    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValue(3.0f);   // clamped to 1
    slider->SetValue(1.0f);   // already 1
    // Stores the value silently. The SetValue after it then finds no difference, so neither of the
    // two calls is reported.
    slider->SetValueWithoutNotify(0.25f);
    slider->SetValue(0.25f);
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);

    changes.clear();
    // The range is widened first; with the maximum still at 1, setting 3.4 would be clamped to 1.
    slider->SetMaxValue(10);
    // Changing the settings can change the value, and that is reported like any other change. Here
    // the stored 0.25 no longer fits and becomes 0.
    slider->SetWholeNumbers(true);
    slider->SetValue(3.4f);
    slider->SetValue(2.6f);  // rounds to 3 again
    slider->SetMaxValue(2);  // value clamped to 2
    EXPECT_EQ(changes, (std::vector<float>{0.0f, 3.0f, 2.0f}));  // 0.25 rounded down to 0 first
}

TEST_F(SliderTest, FollowsTheDraggedPointerAndMovesItsFill) {
    // The slider covers 100 to 300 across, so pointer x 150 means (150 - 100) / 200 = 0.25 and x
    // 250 means 0.75.
    GameObject* o = Make("Volume", nullptr, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {100, 100}, .size = {200, 20}});
    o->AddComponent<Image>();
    auto* slider = o->AddComponent<Slider>();
    GameObject* fill = Make("Fill", o);
    slider->fillRect = fill->GetComponent<RectTransform>();
    // With no size of its own, the fill shows just the share the slider gives it: 0.75 of 200 is
    // the 150 checked at the end.
    fill->GetComponent<RectTransform>()->sizeDelta = {0, 0};
    std::vector<float> changes;
    slider->onValueChanged.Add([&](float v) { changes.push_back(v); });

    Press({150, 110});  // a quarter of the way
    world.input().QueueMouseMove({250, 110});
    platform.Step();
    platform.Step();   // held still: no change
    Release({250, 110});
    // Back at the quarter mark but after the release, so a slider that still followed the pointer
    // would report 0.25 again.
    world.input().QueueMouseMove({150, 110});
    platform.Step();   // not held any more
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.75f}));
    ExpectRect(fill->GetComponent<RectTransform>()->GetScreenRect(), {100, 100, 150, 20});
}

// ---------------------------------------------------------------------------------------------
// Text

class TextTest : public CanvasTest {
protected:
    // With the default size the rect spans 50 to 450 across and 400 to 500 up, at canvas scale 1.
    // The expected pen positions and baselines in the tests are worked out from these edges.
    Text* MakeText(const std::string& s, TextAnchor alignment = TextAnchor::UpperLeft, glm::vec2 size = {400, 100}) {
        GameObject* o = Make("Title", nullptr, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {50, 400}, .size = size});
        auto* t = o->AddComponent<Text>();
        t->fontSize = 32;
        t->alignment = alignment;
        t->SetText(s);
        return t;
    }
};

TEST_F(TextTest, OneQuadPerVisibleCharacterWithRealGlyphWidths) {
    Text* t = MakeText("Wi Wi\ni");
    // The blank and the line break count as characters but get no quad, so 7 characters give 5
    // quads. A quad's place in the list therefore differs from its character index: quad 2 is
    // character 3.
    EXPECT_EQ(t->characterCount(), 7);
    const auto quads = t->GetCharacterQuads();
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[2].index, 3);  // the blank has no quad but keeps its index
    EXPECT_EQ(quads[4].codepoint, U'i');
    EXPECT_FALSE(t->IsCharacterVisible(2));
    EXPECT_TRUE(t->IsCharacterVisible(3));

    const Font& f = Font::Default();
    const GlyphBox w = f.GlyphBounds(U'W', 32);
    // A quad is as wide as the glyph's bounds, not as its advance.
    EXPECT_NEAR(quads[0].rect.width, w.x1 - w.x0, kEps);
    EXPECT_GT(quads[0].rect.width, 2 * quads[1].rect.width);
    // Left-aligned from the rect's left edge; the second W sits one "Wi " further on.
    EXPECT_NEAR(quads[0].penPosition.x, 50, kEps);
    // The distance to the second W is the width of "Wi W" less the advance of that W itself.
    EXPECT_NEAR(quads[2].penPosition.x - quads[0].penPosition.x, f.MeasureText("Wi W", 32).x - f.Advance(U'W', 32), kEps);
    // First baseline one ascent under the top; the next line one line height lower.
    EXPECT_NEAR(quads[0].penPosition.y, 500 - f.Ascent(32) - f.LineGap(32) / 2, kEps);
    EXPECT_NEAR(quads[0].penPosition.y - quads[4].penPosition.y, f.LineHeight(32), kEps);
    EXPECT_FLOAT_EQ(quads[0].fontSize, 32);
    // The widest line decides, not the last one or the sum of both.
    EXPECT_NEAR(t->preferredWidth(), f.MeasureText("Wi Wi", 32).x, kEps);
}

TEST_F(TextTest, AlignmentPlacesTheBlockInsideTheRect) {
    const Font& f = Font::Default();
    const float width = f.MeasureText("Level 3", 32).x;
    struct Case {
        TextAnchor alignment;
        float penX;
        float baseline;
    };
    // Each baseline is the top of the one-line block, less half the line gap and the ascent. The
    // block's top is 500 for upper, half a line height above the middle at 450 for middle, and one
    // line height above 400 for lower.
    const float top = 500 - f.Ascent(32) - f.LineGap(32) / 2;
    const float middle = 450 + f.LineHeight(32) / 2 - f.Ascent(32) - f.LineGap(32) / 2;
    const float bottom = 400 + f.LineHeight(32) - f.Ascent(32) - f.LineGap(32) / 2;
    const Case cases[] = {
        {TextAnchor::UpperLeft, 50, top},
        {TextAnchor::MiddleCenter, 250 - width / 2, middle},
        {TextAnchor::LowerRight, 450 - width, bottom},
    };
    // The texts pile up on one canvas, but each is laid out in its own rect, so earlier ones do
    // not disturb the result.
    for (const Case& c : cases) {
        Text* t = MakeText("Level 3", c.alignment);
        const auto quads = t->GetCharacterQuads();
        ASSERT_FALSE(quads.empty());
        EXPECT_NEAR(quads[0].penPosition.x, c.penX, kEps) << static_cast<int>(c.alignment);
        EXPECT_NEAR(quads[0].penPosition.y, c.baseline, kEps) << static_cast<int>(c.alignment);
    }
}

TEST_F(TextTest, WrapBreaksAtBlanksAndInsideLongWords) {
    const Font& f = Font::Default();
    const float word = f.MeasureText("Nice", 32).x;
    // One and a half words wide: a single "Nice" fits on a line and two do not, while the long
    // word fits on no line.
    Text* t = MakeText("Nice Nice Supercalifragilistic", TextAnchor::UpperLeft, {word * 1.5f, 300});
    t->wrap = true;
    const auto info = t->GetCharacterInfo();
    EXPECT_EQ(info[0].line, 0);
    EXPECT_EQ(info[5].line, 1);  // the second word moves down whole
    int lastLine = 0;
    for (const auto& c : info) {
        lastLine = std::max(lastLine, c.line);
        // Blanks are left out of the width check; only visible characters have to stay inside the
        // rect.
        if (!c.isVisible) continue;
        EXPECT_LE(c.penPosition.x + c.advance, 50 + word * 1.5f + kEps) << static_cast<char>(c.codepoint);
    }
    EXPECT_GE(lastLine, 3);  // the long word itself is broken
    t->wrap = false;
    for (const auto& c : t->GetCharacterInfo()) EXPECT_EQ(c.line, 0);
}

TEST_F(TextTest, ScalingOneCharacterChangesOnlyItsQuad) {
    Text* t = MakeText("ABC");
    const auto before = t->GetCharacterQuads();
    t->SetCharacterScale(1, 1.5f);
    t->SetCharacterScale(7, 3.0f);  // outside the text: ignored
    const auto after = t->GetCharacterQuads();
    ASSERT_EQ(after.size(), 3u);
    ExpectRect(after[0].rect, before[0].rect);
    ExpectRect(after[2].rect, before[2].rect);
    // The character grows around its own centre: width and height change by 1.5 while the centre
    // stays. Its neighbours do not move to make room.
    EXPECT_NEAR(after[1].rect.width, before[1].rect.width * 1.5f, kEps);
    EXPECT_NEAR(after[1].rect.height, before[1].rect.height * 1.5f, kEps);
    EXPECT_NEAR(after[1].rect.center().x, before[1].rect.center().x, kEps);
    EXPECT_NEAR(after[1].rect.center().y, before[1].rect.center().y, kEps);
    // The quad reports its size after scaling, 32 × 1.5.
    EXPECT_FLOAT_EQ(after[1].fontSize, 48);

    t->SetCharacterColor(0, {0, 1, 0, 1});
    t->SetCharacterOffset(2, {0, 10});
    const auto styled = t->GetCharacterQuads();
    EXPECT_EQ(styled[0].color, glm::vec4(0, 1, 0, 1));
    // Character 1 was given no colour, so it keeps the text's white.
    EXPECT_EQ(styled[1].color, glm::vec4(1, 1, 1, 1));
    EXPECT_NEAR(styled[2].rect.y, before[2].rect.y + 10, kEps);

    // A new text is a new mesh.
    t->SetText("ABCD");
    // Setting the text drops the earlier per-character scale, so character 1 is back at 1 and the
    // added fourth one starts there too.
    for (const auto& q : t->GetCharacterQuads()) EXPECT_FLOAT_EQ(q.scale, 1.0f);
}

TEST_F(TextTest, QuadsFollowCanvasScaleObjectScaleAndGroupAlpha) {
    Text* t = MakeText("Hi");
    // Taken at scale 1 before anything changes, as the measure for the enlarged quads.
    const auto base = t->GetCharacterQuads();
    t->gameObject().transform().localScale = {2, 2, 1};
    world.SetScreenSize(1080, 1920);  // canvas factor 2 on top
    t->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
    t->color = {1, 1, 1, 0.8f};
    const auto big = t->GetCharacterQuads();
    ASSERT_EQ(big.size(), base.size());
    // The object's scale of 2 and the canvas factor of 2 multiply to 4, for the quad and for the
    // reported font size alike.
    EXPECT_NEAR(big[0].rect.width, 4 * base[0].rect.width, kEps);
    EXPECT_FLOAT_EQ(big[0].fontSize, 4 * 32);
    // The text's alpha of 0.8 times the group's 0.5. The group is on the text's own object and
    // still counts.
    EXPECT_NEAR(big[0].color.a, 0.4f, 1e-6f);
}

}  // namespace
}  // namespace engine
