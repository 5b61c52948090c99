// Document UI: flexbox layout, picking, look-up, value changes, the layout file and clicks through
// the input path.
#include "engine/ui/Document.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/ExpectRect.h"
#include <unistd.h>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/ui/Font.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Recorder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::Recorder;

// Checks the UI document from a bare Panel up to real taps. JSON is parsed into a LayoutAsset,
// instantiated as an element tree, laid out against a panel size and then queried, picked or
// clicked. Three fixtures add a layer each: a Panel alone, a UIDocument loading files from a
// temporary content root, and a UIDocument driven by a HeadlessPlatform. Panel coordinates run
// down from the top left while screen coordinates run up from the bottom left, so tests convert
// before mixing them.
constexpr float kEps = 1e-3f;

using testing_support::ExpectRect;

// Returns null when the text does not parse, so a mistake in a test layout stops at the caller's
// ASSERT_NE. The asset is a local and is gone on return; the tree it made stands on its own.
std::unique_ptr<VisualElement> Parse(const std::string& json) {
    std::optional<LayoutAsset> asset = LayoutAsset::Parse(json, "test layout");
    return asset ? asset->Instantiate() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layout on a bare panel

class DocumentLayoutTest : public ::testing::Test {
protected:
    // The size is set before the layout because percentages and growing elements are worked out
    // from it. The tree is handed over to the panel, so the returned pointer is good only until
    // the next Show() replaces it.
    VisualElement* Show(const std::string& json) {
        panel.SetSize({540, 960});
        panel.SetRoot(Parse(json));
        panel.Layout();
        return panel.root();
    }
    Panel panel;
};

// Padding 10 leaves 520 by 940 inside the root. Header takes y 10 to 60, its bottom margin of 5
// puts Body at 65, and Body grows to 940 - 50 - 5 - 40 = 845, ending at 910 where Footer starts.
// Across the header, Save is 25% of 520 = 130, which leaves Spacer 520 - 80 - 130 = 310.
TEST_F(DocumentLayoutTest, DocumentLayoutStacksGrowsAndPlacesAbsoluteElements) {
    VisualElement* root = Show(R"({"name": "root", "style": {"padding": 10}, "children": [
        {"name": "Header", "style": {"flexDirection": "row", "height": 50, "margin": [0, 0, 5, 0]}, "children": [
            {"type": "Button", "name": "Back", "style": {"width": 80}},
            {"name": "Spacer", "style": {"flexGrow": 1}},
            {"type": "Button", "name": "Save", "style": {"width": "25%"}}]},
        {"name": "Body", "style": {"flexGrow": 1, "padding": [4, 8]}, "children": [
            {"type": "Label", "name": "Title", "text": "Levels"}]},
        {"name": "Footer", "style": {"height": 40}},
        {"name": "Popup", "style": {"position": "absolute", "left": 20, "right": 20, "top": "50%", "height": 100}}]})");
    ASSERT_NE(root, nullptr);
    // The label sets no height, so the font is asked for its line height instead of fixing a
    // number that another font would break.
    const float line = Font::Default().LineHeight(VisualElement::kDefaultFontSize);
    ExpectRect(root->layout, {0, 0, 540, 960});
    ExpectRect(root->Q("Header")->layout, {10, 10, 520, 50});
    ExpectRect(root->Q("Back")->layout, {10, 10, 80, 50});
    ExpectRect(root->Q("Spacer")->layout, {90, 10, 310, 50});
    ExpectRect(root->Q("Save")->layout, {400, 10, 130, 50});
    ExpectRect(root->Q("Body")->layout, {10, 65, 520, 845});  // all the height the others leave
    // Two padding values mean vertical, then horizontal: x is 10 + 8, y is 65 + 4 and the width is
    // 520 - 16.
    ExpectRect(root->Q("Title")->layout, {18, 69, 504, line});
    ExpectRect(root->Q("Footer")->layout, {10, 910, 520, 40});
    // Absolute elements are placed against the whole root, not its padded inside: left is 20
    // rather than 30, the width is 540 - 20 - 20 and the top is half of 960. Popup takes no height
    // from Body either.
    ExpectRect(root->Q("Popup")->layout, {20, 480, 500, 100});
}

TEST_F(DocumentLayoutTest, JustifyAndAlignPlaceChildrenOnBothAxes) {
    struct Case {
        const char* justify;
        const char* align;
        // Left edges of the three children; they share one y because they sit in one row.
        float x[3];
        float y;
    };
    // Three children of 50 leave 400 - 150 = 250 free across and 100 - 20 = 80 down. Centring
    // halves both, the end takes them whole, and space-between splits 250 into two gaps of 125, so
    // the second child starts at 50 + 125 = 175.
    const Case cases[] = {
        {"flex-start", "flex-start", {0, 50, 100}, 0},
        {"center", "center", {125, 175, 225}, 40},
        {"flex-end", "flex-end", {250, 300, 350}, 80},
        {"space-between", "flex-start", {0, 175, 350}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justify);
        const std::string child = R"({"type": "Button", "style": {"width": 50, "height": 20, "padding": 0}})";
        // The root's own 400 by 100 counts here, not the panel's 540 by 960.
        VisualElement* root = Show(std::string(R"({"style": {"width": 400, "height": 100, "flexDirection": "row", "justifyContent": ")") +
                                   c.justify + R"(", "alignItems": ")" + c.align + R"("}, "children": [)" + child + "," +
                                   child + "," + child + "]}");
        ASSERT_NE(root, nullptr);
        for (size_t i = 0; i < 3; ++i) ExpectRect(root->ElementAt(i)->layout, {c.x[i], c.y, 50, 20});
    }
}

TEST_F(DocumentLayoutTest, DisplayNoneTakesNoSpaceAndIsNeitherPickedNorDrawn) {
    VisualElement* root = Show(R"({"children": [
        {"type": "Button", "name": "A", "style": {"height": 30}},
        {"type": "Button", "name": "B", "style": {"height": 30}, "children": [{"type": "Button", "name": "Inner"}]},
        {"type": "Button", "name": "C", "style": {"height": 30}}]})");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(panel.Pick({100, 31}), root->Q("B"));  // above its inner button
    // Each change of display is followed by a Layout() before rectangles are read, because C has
    // to move: from 60 up to 30 without B, then back to 60.
    root->Q("B")->display = DisplayStyle::None;
    panel.Layout();
    EXPECT_EQ(root->Q("C")->layout.y, 30);
    // Layout resets the rectangle of a hidden element, so no stale area is left behind.
    EXPECT_EQ(root->Q("B")->layout, Rect{});
    EXPECT_EQ(panel.Pick({100, 31}), root->Q("C"));
    std::vector<VisualElement*> picked;
    panel.PickAll({100, 15}, picked);
    EXPECT_EQ(picked, std::vector<VisualElement*>{root->Q("A")});
    const auto drawn = panel.ElementsInDrawOrder();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), root->Q("B")), 0);
    // Inner's own display was not touched; hiding B takes the whole subtree out.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), root->Q("Inner")), 0);
    EXPECT_FALSE(root->Q("Inner")->IsDisplayed());

    root->Q("B")->display = DisplayStyle::Flex;
    panel.Layout();
    EXPECT_EQ(root->Q("C")->layout.y, 60);
}

// Bar starts at y 400, below the board area, with Save at x 0 to 100, Quiet at 100 to 200 and
// Ghost at 200 to 300. Badge lies over Save's corner without shifting anything. The points tested
// below come from these ranges.
TEST_F(DocumentLayoutTest, PickAllListsPickableElementsTopmostFirstAndSkipsContainers) {
    VisualElement* root = Show(R"({"name": "Screen", "children": [
        {"name": "Board area", "style": {"height": 400}},
        {"name": "Bar", "style": {"flexDirection": "row", "height": 40}, "children": [
            {"type": "Button", "name": "Save", "style": {"width": 100}, "children": [
                {"type": "Label", "name": "SaveText", "text": "Save"}]},
            {"type": "Button", "name": "Quiet", "pickingMode": "ignore", "style": {"width": 100}},
            {"type": "Label", "name": "Ghost", "opacity": 0, "style": {"width": 100}}]},
        {"type": "Label", "name": "Badge", "style": {"position": "absolute", "left": 0, "top": 400, "width": 20, "height": 20}}]})");
    ASSERT_NE(root, nullptr);
    std::vector<VisualElement*> picked;
    panel.PickAll({200, 200}, picked);  // over containers only: the board stays tappable
    EXPECT_TRUE(picked.empty());

    panel.PickAll({10, 405}, picked);
    // Badge is a later sibling of Bar and so lies on top; then comes the label, which lies above
    // the button that holds it. Bar and Screen are under the point too, but as plain containers
    // they are left out.
    EXPECT_EQ(picked, (std::vector<VisualElement*>{root->Q("Badge"), root->Q("SaveText"), root->Q("Save")}));
    EXPECT_EQ(panel.Pick({150, 410}), nullptr);            // pickingMode ignore
    EXPECT_EQ(panel.Pick({250, 410}), root->Q("Ghost"));   // opacity does not change picking
    EXPECT_FLOAT_EQ(root->Q("Ghost")->ResolvedOpacity(), 0.0f);
}

TEST(DocumentTreeTest, LookUpByNameIsDepthFirstAndTyped) {
    auto root = Parse(R"({"name": "root", "children": [
        {"name": "Panel", "children": [{"type": "Label", "name": "Target", "text": "label"}]},
        {"type": "Button", "name": "Target", "text": "button"},
        {"type": "Toggle", "name": "Flag"}]})");
    ASSERT_NE(root, nullptr);
    // The search includes the element it is called on.
    EXPECT_EQ(root->Q("root"), root.get());
    ASSERT_NE(root->Q("Target"), nullptr);
    // Depth first goes down into Panel before trying Panel's siblings, so the nested label wins
    // although the button is nearer the root.
    EXPECT_EQ(root->Q("Target")->text, "label");
    ASSERT_NE(root->Query<ButtonElement>("Target"), nullptr);
    // A name match of another type is skipped and the search goes on, which is how the second
    // Target is reached.
    EXPECT_EQ(root->Query<ButtonElement>("Target")->text, "button");
    // Without a name the first element of the type is taken. When both are given both must fit, so
    // asking for a slider called Flag gives null, not a wrongly cast toggle.
    EXPECT_EQ(root->Query<Toggle>(), root->Q("Flag"));
    EXPECT_EQ(root->Query<SliderInt>("Flag"), nullptr);
    EXPECT_EQ(root->Q("Missing"), nullptr);
    EXPECT_EQ(root->Q("Panel")->Q("Target")->parent(), root->Q("Panel"));
    // Neither element sets pickingMode in the JSON, so these are the defaults: containers let the
    // pointer through, controls catch it.
    EXPECT_EQ(root->Q("Panel")->pickingMode, PickingMode::Ignore);
    EXPECT_EQ(root->Q("Flag")->pickingMode, PickingMode::Position);
}

TEST(DocumentTreeTest, ValueChangedFiresOnlyWhenTheValueDiffers) {
    Recorder rec;
    Toggle toggle("Hidden");
    toggle.RegisterValueChanged([&](bool a, bool b) { rec.Add("toggle " + std::to_string(a) + ">" + std::to_string(b)); });
    // A new toggle is off, so this call changes nothing. Only the step to true is recorded; the
    // last call turns it off silently, as the final check confirms.
    toggle.SetValue(false);
    toggle.SetValue(true);
    toggle.SetValue(true);
    toggle.SetValueWithoutNotify(false);

    DropdownField dropdown("LevelSelector", {"level_1", "level_2"});
    dropdown.RegisterValueChanged([&](const std::string& a, const std::string& b) { rec.Add("dropdown " + a + ">" + b); });
    dropdown.SetIndex(1);
    // Index and value are two ways to the same state: choice 1 is already level_2, so nothing
    // fires.
    dropdown.SetValue("level_2");
    dropdown.SetIndex(5);  // not a choice
    dropdown.choices = {"level_2", "level_3"};  // keeps the value
    dropdown.SetValue("level_9");  // any string may be the value
    // -1 says that the value is not among the choices.
    EXPECT_EQ(dropdown.index(), -1);

    EnumField colour("PassengerColorSelector", {"Red", "Green", "Blue"});
    colour.RegisterValueChanged([&](int a, int b) { rec.Add("enum " + std::to_string(a) + ">" + std::to_string(b)); });
    // Values are indices into the names and start at 0, so this is silent. Only 0 to 2 exist here;
    // the 7 below is ignored and Blue stays.
    colour.SetValue(0);
    colour.SetValue(2);
    colour.SetValue(7);  // no such name

    SliderInt width("WidthSlider", 3, 10, 4);
    width.RegisterValueChanged([&](int a, int b) { rec.Add("slider " + std::to_string(a) + ">" + std::to_string(b)); });
    // Clamping comes before the comparison: 99 becomes 10 and fires, 12 becomes 10 too and does
    // not. Narrowing the range then pulls the value down to 6, which fires as well.
    width.SetValue(99);
    width.SetValue(12);  // clamps to 10 again
    width.SetRange(3, 6);

    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"toggle 0>1", "dropdown >level_2", "dropdown level_2>level_9",
                                                     "enum 0>2", "slider 4>10", "slider 10>6"}));
    EXPECT_EQ(dropdown.value(), "level_9");
    EXPECT_EQ(colour.valueName(), "Blue");
    EXPECT_FALSE(toggle.value());
}

// ---------------------------------------------------------------------------------------------
// Layout files through the resource loader

class DocumentFileTest : public ::testing::Test {
protected:
    // Process id and counter together give each test its own folder, even when test processes run
    // side by side. The content root is global, so the old one is saved before it is replaced. A
    // layout called UI/Good is then looked up as Assets/Resources/UI/Good.json below the new root.
    void SetUp() override {
        static int counter = 0;
        root_ = fs::temp_directory_path() / ("ql-layout-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root_ / "Assets" / "Resources" / "UI");
        savedRoot_ = Resources::ContentRoot();
        Resources::SetContentRoot(root_.string());
        doc = world.CreateObject("Editor UI")->AddComponent<UIDocument>();
    }
    // The content root goes back first, so that later tests do not load from a deleted folder. The
    // error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        Resources::SetContentRoot(savedRoot_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the load that follows.
    void Put(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "Assets" / "Resources" / "UI" / (name + ".json"), std::ios::binary) << text;
    }

    fs::path root_;
    std::string savedRoot_;
    World world;
    UIDocument* doc = nullptr;
};

TEST_F(DocumentFileTest, LoadsEveryKindWithItsValues) {
    Put("LevelEditing", R"({"name": "root", "children": [
        {"type": "DropdownField", "name": "TunnelPassengers", "label": "Queue", "choices": ["0: Blue", "1: Red"], "index": 1},
        {"type": "EnumField", "name": "OrientationSelector", "choices": ["Up", "Right", "Down", "Left"], "value": "Down"},
        {"type": "Toggle", "name": "isHiddenToggle", "label": "Hidden", "value": true},
        {"type": "SliderInt", "name": "WidthSlider", "low": 3, "high": 12, "value": 6},
        {"type": "TextField", "name": "Note", "value": "hello"},
        {"type": "Label", "name": "SaveFailedText", "text": "Save Failed", "display": "none",
         "style": {"color": "#ff000080", "fontSize": 18, "backgroundColor": [0, 0, 1]}},
        {"type": "Button", "name": "SaveButton", "text": "Save", "enabled": false, "opacity": 0.5}]})");
    ASSERT_TRUE(doc->LoadLayout("UI/LevelEditing"));
    VisualElement* root = doc->rootVisualElement();
    ASSERT_NE(root, nullptr);
    auto* queue = root->Query<DropdownField>("TunnelPassengers");
    ASSERT_NE(queue, nullptr);
    // index counts from 0, so 1 picks the second choice.
    EXPECT_EQ(queue->value(), "1: Red");
    EXPECT_EQ(queue->label, "Queue");
    // The file gives the enum value by name and the field returns its index: Down is third of the
    // four, hence 2.
    EXPECT_EQ(root->Query<EnumField>("OrientationSelector")->value(), 2);
    EXPECT_TRUE(root->Query<Toggle>("isHiddenToggle")->value());
    auto* slider = root->Query<SliderInt>("WidthSlider");
    EXPECT_EQ(slider->lowValue(), 3);
    EXPECT_EQ(slider->highValue(), 12);
    EXPECT_EQ(slider->value(), 6);
    EXPECT_EQ(root->Query<TextField>("Note")->value(), "hello");
    VisualElement* label = root->Q("SaveFailedText");
    EXPECT_EQ(label->kind(), ElementKind::Label);
    EXPECT_EQ(label->display, DisplayStyle::None);
    // In eight hex digits the last two are alpha: 80 is 128, about half opaque. A colour given as
    // three numbers gets alpha 1, as the next check shows.
    EXPECT_NEAR(label->ResolvedColor().a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(label->style.backgroundColor, glm::vec4(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(label->ResolvedFontSize(), 18);
    EXPECT_FALSE(root->Q("SaveButton")->enabledInHierarchy());
    EXPECT_FLOAT_EQ(root->Q("SaveButton")->opacity, 0.5f);

    // One asset, many fresh trees: the editor swaps screens by instantiating again.
    std::optional<LayoutAsset> asset = LayoutAsset::Load("UI/LevelEditing");
    ASSERT_TRUE(asset);
    auto a = asset->Instantiate();
    auto b = asset->Instantiate();
    // Trees share no state: changing a must leave b with the file's value.
    a->Query<Toggle>("isHiddenToggle")->SetValue(false);
    EXPECT_TRUE(b->Query<Toggle>("isHiddenToggle")->value());
}

TEST_F(DocumentFileTest, BrokenLayoutIsReportedWithItsFileAndLeavesTheDocumentEmpty) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // The loader is stricter than the live elements. Index 3 with one choice is an error here,
    // whereas SetIndex() ignores it, and a slider value of 9 in 0..5 is refused, whereas
    // SetValue() would clamp it to 5. Positions such as /children/1 count from 0.
    const Case cases[] = {
        {R"({"name": "root", "children": [)", "not valid JSON"},
        {R"([1, 2])", "an element must be an object"},
        {R"({"type": "Buton"})", "unknown element type \"Buton\""},
        {R"({"children": [{"style": {"colour": "#fff"}}]})", "/children/0/style: unknown style key 'colour'"},
        {R"({"children": [{}, {"type": "Label", "text": 5}]})", "/children/1: 'text' must be a string"},
        {R"({"text": "a container has no text"})", "unknown key 'text' for a Container"},
        {R"({"type": "DropdownField", "choices": ["a"], "index": 3})", "'index' 3 is outside the 1 choices"},
        {R"({"type": "SliderInt", "low": 0, "high": 5, "value": 9})", "'value' is outside low..high"},
        {R"({"style": {"width": "wide"}})", "'width' must be"},
        {R"({"style": {"backgroundColor": "#12345"}})", "'backgroundColor' must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Put("Good", R"({"name": "root"})");
        // A working layout is loaded first in each round, so the null root below proves that a
        // failed load clears the document and does not keep the old tree.
        ASSERT_TRUE(doc->LoadLayout("UI/Good"));
        Put("Broken", c.text);
        // Capture starts after the good load, so the single error counted belongs to the broken
        // one.
        ScopedLogCapture log;
        EXPECT_FALSE(doc->LoadLayout("UI/Broken"));
        EXPECT_EQ(doc->rootVisualElement(), nullptr);
        EXPECT_FALSE(doc->IsAttachedToPanel());
        ASSERT_EQ(log->Count(LogLevel::Error), 1u);
        const std::string& line = log->Entries().back().text;
        EXPECT_NE(line.find("UI/Broken"), std::string::npos) << line;
        EXPECT_NE(line.find(c.mentions), std::string::npos) << line;
        world.Frame(1.0f / 60);  // an empty document runs its frame quietly
    }
    ScopedLogCapture log;
    EXPECT_FALSE(doc->LoadLayout("UI/Missing"));
    EXPECT_TRUE(log->ContainsSubstring("UI/Missing"));
    EXPECT_EQ(doc->rootVisualElement(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Clicks through the input path

constexpr const char* kSelectionScreen = R"({"name": "root", "style": {"justifyContent": "flex-end"}, "children": [
    {"name": "Bar", "style": {"flexDirection": "row", "height": 60}, "children": [
        {"type": "Button", "name": "AddButton", "text": "Add", "style": {"width": 100}},
        {"type": "Button", "name": "BackToMenuButton", "text": "Menu", "style": {"width": 100}},
        {"type": "Toggle", "name": "isHiddenToggle", "label": "Hidden", "style": {"width": 120}},
        {"type": "SliderInt", "name": "WidthSlider", "low": 0, "high": 10, "style": {"width": 200}}]},
    {"type": "DropdownField", "name": "LevelSelector", "choices": ["level_1", "level_2", "level_3"], "index": 0,
     "style": {"position": "absolute", "left": 20, "top": 20, "width": 200}}]})";

// Drives a document with mouse and touch. On the 540 by 960 screen, flex-end pushes the 60 high
// bar to the bottom, with Add at x 0 to 100, Menu at 100 to 200, the toggle at 200 to 320 and the
// slider at 320 to 520. The dropdown sits at the top left, and the middle, (270, 480), holds only
// containers.
class DocumentTest : public ::testing::Test {
protected:
    // platform is built from world, so world must stay declared above it. The load uses EXPECT
    // because gtest's fatal assertions cannot be used in a constructor.
    DocumentTest() : platform(world) {
        doc = world.CreateObject("Editor UI")->AddComponent<UIDocument>();
        EXPECT_TRUE(doc->LoadLayoutFromString(kSelectionScreen, "selection screen"));
        root = doc->rootVisualElement();
    }
    // Usable straight after loading, before a frame is stepped. The name must exist, since the
    // result of Q() is dereferenced unchecked.
    glm::vec2 CentreOf(const char* name) { return doc->ScreenRectOf(*root->Q(name)).center(); }
    glm::vec2 CentreOf(VisualElement& e) { return doc->ScreenRectOf(e).center(); }
    // Steps after the event so that the press is handled before a release is sent; the two can
    // then land on different elements.
    void Press(glm::vec2 p) {
        platform.MouseDown(p);
        platform.Step();
    }
    void Release(glm::vec2 p) {
        platform.MouseUp(p);
        platform.Step();
    }

    World world;
    platform::HeadlessPlatform platform;
    UIDocument* doc;
    // Taken once, after the first load. It is not updated when another layout is loaded, so a test
    // that does this must ask doc again.
    VisualElement* root;
    Recorder rec;
};

TEST_F(DocumentTest, ButtonClicksWhenPressAndReleaseAreOnIt) {
    auto* add = root->Query<ButtonElement>("AddButton");
    add->RegisterClicked([&] { rec.Add("add"); });
    root->Query<ButtonElement>("BackToMenuButton")->RegisterClicked([&] { rec.Add("menu"); });
    // Kept as a fixed point, (50, 30), because the last tap must hit the same place after Add has
    // gone.
    const glm::vec2 on = CentreOf("AddButton");
    EXPECT_NEAR(on.y, 30, kEps);  // the bar sits at the bottom of the screen: y up from there

    platform.Tap(on);
    Press(on);
    Release(CentreOf("BackToMenuButton"));  // moved off: neither clicks
    Press({270, 480});
    Release(on);                            // pressed elsewhere
    platform.TouchTap(on);
    add->SetEnabled(false);
    platform.Tap(on);
    add->SetEnabled(true);
    add->display = DisplayStyle::None;
    // Without Add the row closes up and Menu moves from x 100..200 to 0..100, under x 50. The log
    // is therefore the mouse tap, the touch tap and then menu.
    platform.Tap(on);                       // hidden: the point now holds the next button
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"add", "add", "menu"}));
}

TEST_F(DocumentTest, ToggleFlipsAndSliderFollowsTheDrag) {
    auto* hidden = root->Query<Toggle>("isHiddenToggle");
    hidden->RegisterValueChanged([&](bool, bool b) { rec.Add(std::string("hidden ") + (b ? "on" : "off")); });
    platform.Tap(CentreOf(*hidden));
    platform.Tap(CentreOf(*hidden));

    auto* slider = root->Query<SliderInt>("WidthSlider");
    slider->RegisterValueChanged([&](int, int b) { rec.Add("width " + std::to_string(b)); });
    doc->ScreenRectOf(*slider);
    // InputRect() is in panel coordinates. Only y is converted below, as x is the same in both
    // systems here.
    const Rect track = slider->InputRect();
    const float y = doc->PanelToScreen(track.center()).y;
    // The range 0..10 is spread over the track, so 30% of its width gives 3 and 80% gives 8. The
    // press alone already sets the value, and releasing where the move ended adds no event.
    Press({track.x + track.width * 0.3f, y});
    world.input().QueueMouseMove({track.x + track.width * 0.8f, y});
    platform.Step();
    platform.Step();
    Release({track.x + track.width * 0.8f, y});
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"hidden on", "hidden off", "width 3", "width 8"}));
}

TEST_F(DocumentTest, DropdownOpensAListThatChoosesOrCloses) {
    auto* selector = root->Query<DropdownField>("LevelSelector");
    selector->RegisterValueChanged([&](const std::string&, const std::string& b) { rec.Add("selected " + b); });
    root->Query<ButtonElement>("AddButton")->RegisterClicked([&] { rec.Add("add"); });

    platform.Tap(CentreOf(*selector));
    ASSERT_TRUE(doc->panel().IsMenuOpen());
    // The menu's first child is the list, which holds one item per choice in the same order.
    VisualElement* list = doc->panel().menu()->ElementAt(0);
    ASSERT_EQ(list->childCount(), 3u);
    EXPECT_EQ(list->ElementAt(2)->text, "level_3");
    EXPECT_TRUE(static_cast<MenuItem*>(list->ElementAt(0))->selected);
    EXPECT_GE(doc->ScreenRectOf(*list).yMax(), 0);
    // Screen y grows upwards, so the list's top edge is yMax and the selector's bottom edge is y.
    EXPECT_LE(doc->ScreenRectOf(*list).yMax(), doc->ScreenRectOf(*selector).y + kEps);  // right under it
    // The open list covers the panel, so nothing under it can be tapped.
    std::vector<VisualElement*> picked;
    // This point has nothing pickable when the menu is closed, so a hit can only come from the
    // menu.
    doc->PickAll({270, 480}, picked);
    EXPECT_FALSE(picked.empty());

    platform.Tap(CentreOf(*list->ElementAt(2)));
    EXPECT_FALSE(doc->panel().IsMenuOpen());
    EXPECT_EQ(selector->value(), "level_3");

    platform.Tap(CentreOf(*selector));
    ASSERT_TRUE(doc->panel().IsMenuOpen());
    // AddButton has a handler, and its absence from the final log shows that the closing tap is
    // not passed on.
    platform.Tap(CentreOf("AddButton"));  // outside the list: only closes it
    EXPECT_FALSE(doc->panel().IsMenuOpen());
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"selected level_3"}));
}

TEST_F(DocumentTest, PickingThroughTheDocumentUsesPanelCoordinates) {
    // The screen is 960 high, so y becomes 960 - 900 = 60 while x stays.
    EXPECT_EQ(doc->ScreenToPanel({10, 900}), glm::vec2(10, 60));
    EXPECT_EQ(doc->PanelToScreen(doc->ScreenToPanel({33, 44})), glm::vec2(33, 44));
    std::vector<VisualElement*> picked;
    ASSERT_TRUE(doc->IsAttachedToPanel());
    doc->PickAll(doc->ScreenToPanel(CentreOf("AddButton")), picked);
    EXPECT_EQ(picked, std::vector<VisualElement*>{root->Q("AddButton")});
    // Cleared so that the empty result below speaks for the second call alone.
    picked.clear();
    doc->PickAll(doc->ScreenToPanel({270, 480}), picked);  // the board area: containers only
    EXPECT_TRUE(picked.empty());

    // An inactive document is off its panel: nothing is picked or clicked.
    root->Query<ButtonElement>("AddButton")->RegisterClicked([&] { rec.Add("add"); });
    const glm::vec2 add = CentreOf("AddButton");
    doc->gameObject().SetActive(false);
    EXPECT_FALSE(doc->IsAttachedToPanel());
    doc->PickAll(doc->ScreenToPanel(add), picked);
    EXPECT_TRUE(picked.empty());
    platform.Tap(add);
    // The tree and its handlers outlive the pause: the callback registered before it answers the
    // second tap. A single entry in the log shows that the first tap was dropped, not delayed.
    doc->gameObject().SetActive(true);
    EXPECT_TRUE(doc->IsAttachedToPanel());
    platform.Tap(add);
    EXPECT_EQ(rec.Lines(), std::vector<std::string>{"add"});
}

TEST_F(DocumentTest, AClickHandlerMayReplaceTheWholeLayout) {
    // The load replaces the tree holding the button whose handler is still running. It is the
    // handler's last act, so no capture is read after it.
    root->Query<ButtonElement>("AddButton")->RegisterClicked([&] {
        rec.Add("open editing");
        doc->LoadLayoutFromString(R"({"children": [{"type": "Button", "name": "BackToSelectionButton", "style": {"height": 50}}]})");
    });
    platform.Tap(CentreOf("AddButton"));
    VisualElement* editing = doc->rootVisualElement();
    ASSERT_NE(editing, nullptr);
    auto* back = editing->Query<ButtonElement>("BackToSelectionButton");
    ASSERT_NE(back, nullptr);
    back->RegisterClicked([&] { rec.Add("back"); });
    // Uses the element overload, because the one taking a name would search root, which still
    // refers to the former tree.
    platform.Tap(CentreOf(*back));
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"open editing", "back"}));
}

}  // namespace
}  // namespace engine
