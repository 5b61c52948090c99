// Every screen of the level editor laid out at every window shape: each control and text it shows
// lies inside the window, apart from every other, and holds its own words; with a popup open, the
// popup's own do. The screens are reached through the editor's buttons and cells, as an author
// reaches them.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Font.h"
#include "tests/game/EditorFixture.h"

namespace game_test {
namespace {

using engine::Rect;
using engine::VisualElement;

std::string Show(const Rect& r) {
    return "[" + std::to_string(r.xMin()) + ".." + std::to_string(r.xMax()) + " x " + std::to_string(r.yMin()) + ".." +
           std::to_string(r.yMax()) + "]";
}
bool Overlap(const Rect& a, const Rect& b) {
    // Touching edges are apart; a hair of rounding is not an overlap.
    return a.xMin() + 0.5f < b.xMax() && b.xMin() + 0.5f < a.xMax() && a.yMin() + 0.5f < b.yMax() && b.yMin() + 0.5f < a.yMax();
}
bool IsAncestor(const VisualElement* a, const VisualElement* b) {
    for (const VisualElement* p = b->parent(); p; p = p->parent())
        if (p == a) return true;
    return false;
}

class EditorLayoutTest : public EditorFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
    // The controls and texts shown under `from` (the whole screen, or an open popup).
    void Collect(VisualElement* e, std::vector<VisualElement*>& out) {
        if (!e->IsDisplayed()) return;
        if (e->kind() != engine::ElementKind::Container && e->ResolvedOpacity() > 0.0f) out.push_back(e);
        for (const auto& child : e->children()) Collect(child.get(), out);
    }

    // Everything `from` shows lies inside the window, apart from the rest, and holds its own words.
    void ExpectLaidOut(const std::string& state, const char* from = nullptr) {
        SCOPED_TRACE(state);
        platform.Step();
        const ScreenSize screen = GetParam();
        const Rect window{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
        VisualElement* root = from ? Element(from) : document->rootVisualElement();
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->IsDisplayed()) << (from ? from : "the screen");
        std::vector<VisualElement*> shown;
        Collect(root, shown);
        ASSERT_GE(shown.size(), 2u);
        std::vector<Rect> rects;
        for (VisualElement* e : shown) rects.push_back(document->ScreenRectOf(*e));
        for (size_t i = 0; i < shown.size(); ++i) {
            const VisualElement& e = *shown[i];
            const Rect& r = rects[i];
            EXPECT_TRUE(window.Contains(r.min()) && window.Contains(r.max())) << e.name << " " << Show(r) << " leaves the window";
            if (!e.text.empty() && (e.kind() == engine::ElementKind::Button || e.kind() == engine::ElementKind::Label)) {
                const glm::vec2 words = engine::Font::Default(false).MeasureText(e.text, e.ResolvedFontSize());
                EXPECT_LE(words.x, r.width + 1.0f) << e.name << " \"" << e.text << "\" is wider than its " << r.width << " px";
                EXPECT_LE(words.y, r.height + 1.0f) << e.name << " \"" << e.text << "\" is taller than its " << r.height << " px";
            }
            if (e.kind() != engine::ElementKind::Label && e.kind() != engine::ElementKind::Container) {
                EXPECT_GE(std::min(r.width, r.height), 24.0f) << e.name << " " << Show(r) << " is too small to press";
            }
            for (size_t j = i + 1; j < shown.size(); ++j) {
                if (IsAncestor(shown[i], shown[j]) || IsAncestor(shown[j], shown[i])) continue;
                EXPECT_FALSE(Overlap(r, rects[j])) << e.name << " " << Show(r) << " lies under " << shown[j]->name << " "
                                                   << Show(rects[j]);
            }
        }
    }
};

TEST_P(EditorLayoutTest, TheSelectionScreenAndItsDeleteQuestion) {
    Write(1, WinnableLevel());
    Write(2, WinnableLevel());
    Open(GetParam());
    ExpectLaidOut("level selection");
    Click("RemoveButton");
    ASSERT_TRUE(Shown("ConfirmationBox"));
    ExpectLaidOut("the delete question");
}

TEST_P(EditorLayoutTest, TheEditingScreenWithEachPanel) {
    LevelData level = WinnableLevel();
    level.tunnels = {TunnelAt(1, 2, 0, {DinosaurColor::Red})};
    Write(1, level);
    Open(GetParam());
    Edit("level_1");
    ExpectLaidOut("editing, nothing selected");
    TapCell(2, 2);
    ASSERT_TRUE(Shown("TileOptionsPanel"));
    ExpectLaidOut("a cell's kinds");
    TapCell(0, 0);
    Click("ConfigButton");
    ASSERT_TRUE(Shown("PassengerOptionsPanel"));
    ExpectLaidOut("a dinosaur's panel");
    TapCell(1, 2);
    Click("ConfigButton");
    ASSERT_TRUE(Shown("TunnelOptionsPanel"));
    ExpectLaidOut("a tunnel's panel");
    // A level the validator has much to say about: its lines stay inside the panel.
    for (const Vector2Int cell : {Vector2Int{0, 0}, Vector2Int{1, 0}, Vector2Int{2, 0}, Vector2Int{1, 2}}) {
        TapCell(cell.x, cell.y);
        Click("InvalidCell");
    }
    ASSERT_NE(Text("ValidationText"), "Ready to save");
    ExpectLaidOut("a long message");
}

TEST_P(EditorLayoutTest, TheEditorsPopups) {
    Write(1, WinnableLevel());
    Open(GetParam());
    Edit("level_1");
    Click("SizeButton");
    ExpectLaidOut("the size popup", "Popups");
    Click("BackSizeButton");
    Click("ShipsButton");
    ExpectLaidOut("the ships popup", "Popups");
    Click("BackShipsButton");
    TapCell(2, 2);
    Click("InvalidCell");
    Click("BackToSelectionButton");
    ASSERT_TRUE(Shown("UnsavedPopup"));
    ExpectLaidOut("the unsaved question", "Popups");
    Click("UnsavedCancelButton");
    // A refused save: the validator's message in the message popup.
    TapCell(0, 0);
    Click("InvalidCell");
    Click("SaveButton");
    ASSERT_TRUE(Shown("SaveFailedPopup"));
    ExpectLaidOut("a refused save", "Popups");
    Click("CloseSaveFailed");
    Click("UndoButton");
    Click("UndoButton");
    WaitForVerdict();
    Click("SaveButton");
    ASSERT_TRUE(Shown("SaveFailedPopup"));
    EXPECT_EQ(Text("SaveFailedText"), "Successfully Saved!");
    ExpectLaidOut("a save", "Popups");
}

INSTANTIATE_TEST_SUITE_P(Screens, EditorLayoutTest, ::testing::ValuesIn(kEditorScreens),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return ScreenName(info.param); });

}  // namespace
}  // namespace game_test
