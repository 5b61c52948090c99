// The level editor driven as an author drives it, on a screen of a chosen size: presses and releases
// on the screen points of its elements, entries chosen from open lists, taps on the board's cells
// through the camera; and in its test-play, taps on the game's buttons and dinosaurs. Every level
// folder is a throw-away content folder.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "game/data/LevelJson.h"
#include "game/editor/EditorGridController.h"
#include "game/editor/LevelEditor.h"
#include "game/scenes/Scenes.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempContent.h"
#include "tests/game/BoardFixture.h"

namespace game_test {

struct ScreenSize {
    int width;
    int height;
};
// The window shapes every screen is laid out for.
inline constexpr ScreenSize kEditorScreens[] = {{540, 960}, {1280, 720}, {1920, 1080}, {1024, 768},
                                                {3840, 2160}, {360, 640}, {720, 1600}};
inline std::string ScreenName(ScreenSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// A level the validator takes and the solver wins: three reds in the first row, one red stage.
inline LevelData WinnableLevel() {
    LevelData level = Level(3, 3, {Dino(0, 0), Dino(1, 0), Dino(2, 0)});
    level.busSequence = {game::ShipData{DinosaurColor::Red, 0, 3}};
    level.timeLimit = 40.0f;
    return level;
}

class EditorFixture : public ::testing::Test {
protected:
    EditorFixture() : platform(world) {}

    void SetUp() override {
        engine::Random::InitState(5);
        game::RegisterScenes(world);
        game::RegisterLevelEditorScene(world);
    }

    void Write(int number, const LevelData& level) { content.WriteLevel(number, game::LevelJson::ToJson(level, true)); }
    LevelData ReadLevel(const std::string& name) const {
        std::ifstream in(content.root() / "Assets/Resources/Levels" / (name + ".json"));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto level = game::LevelJson::FromJson(text, name);
        EXPECT_TRUE(level.has_value()) << name;
        return level.value_or(LevelData{});
    }

    void Open(ScreenSize screen = {540, 960}) {
        world.SetScreenSize(screen.width, screen.height);
        world.LoadSceneNow(game::kLevelEditorScene);
        platform.Step();
        Hook();
    }
    void Hook() {
        editor = world.FindFirstObjectOfType<game::LevelEditor>();
        ASSERT_NE(editor, nullptr);
        grid = editor->grid.get();
        document = editor->document.get();
    }

    engine::VisualElement* Element(const std::string& name) const {
        return document && document->rootVisualElement() ? document->rootVisualElement()->Q(name) : nullptr;
    }
    bool Shown(const std::string& name) const {
        engine::VisualElement* e = Element(name);
        return e && e->IsDisplayed() && e->ResolvedOpacity() > 0.0f;
    }
    std::string Text(const std::string& name) const {
        engine::VisualElement* e = Element(name);
        return e ? e->text : "<missing " + name + ">";
    }
    template <typename T>
    T* Field(const std::string& name) const {
        return document->rootVisualElement()->Query<T>(name);
    }

    void ClickAt(glm::vec2 p) {
        platform.MouseDown(p);
        platform.Step();
        platform.MouseUp(p);
        platform.Step();
    }
    // A click on the middle of a shown element.
    void Click(const std::string& name) {
        engine::VisualElement* e = Element(name);
        ASSERT_TRUE(e && e->IsDisplayed()) << name << " is not shown";
        ClickAt(document->ScreenRectOf(*e).center());
    }
    // Opens the list of a dropdown or enum field and clicks the entry.
    void Choose(const std::string& name, const std::string& entry) {
        Click(name);
        ASSERT_TRUE(document->panel().IsMenuOpen()) << name;
        engine::VisualElement* list = document->panel().menu()->ElementAt(0);
        for (size_t i = 0; i < list->childCount(); ++i)
            if (list->ElementAt(i)->text == entry) {
                ClickAt(document->ScreenRectOf(*list->ElementAt(i)).center());
                return;
            }
        ADD_FAILURE() << entry << " is not offered by " << name;
        document->panel().CloseMenu();
    }
    // Presses the slider where it means `value`.
    void Slide(const std::string& name, int value) {
        auto* slider = Field<engine::SliderInt>(name);
        ASSERT_NE(slider, nullptr);
        document->ScreenRectOf(*slider);
        const engine::Rect track = slider->InputRect();
        float first = -1, last = -1;
        // Fine enough to find each value of a long range (a pointer lands between pixels too).
        const float step = std::min(0.125f, track.width / static_cast<float>(4 * std::max(1, slider->highValue() - slider->lowValue())));
        for (float x = track.x; x <= track.x + track.width; x += step)
            if (slider->ValueAtPanelPoint({x, track.center().y}) == value) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0.0f) << value << " is not on " << name;
        ClickAt(document->PanelToScreen({(first + last) * 0.5f, track.center().y}));
    }
    glm::vec2 CellPoint(int x, int y) const {
        const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(grid->GetWorldPosition({x, y}));
        return {p.x, p.y};
    }
    void TapCell(int x, int y) { ClickAt(CellPoint(x, y)); }
    void WaitForVerdict() {
        for (int i = 0; i < 5000 && editor->VerdictPending(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            platform.Step();
        }
        ASSERT_FALSE(editor->VerdictPending());
    }
    // Opens the editing screen of `name` from the selection screen.
    void Edit(const std::string& name) {
        Choose("LevelSelector", name);
        Click("EditButton");
        ASSERT_TRUE(editor->OnEditingScreen());
    }

    // The game's screens: a press and release on a canvas object's middle.
    void TapObject(const std::string& name) {
        engine::GameObject* o = world.FindObject(name);
        ASSERT_TRUE(o && o->activeInHierarchy()) << name << " is not on screen";
        ClickAt(engine::RectTransform::ScreenRectOf(*o).center());
    }
    void StepSeconds(float seconds) {
        const double end = world.time() + seconds;
        while (world.time() < end) platform.Step();
    }

    testing_support::TempContent content;
    engine::World world;
    platform::HeadlessPlatform platform;
    game::LevelEditor* editor = nullptr;
    game::EditorGridController* grid = nullptr;
    engine::UIDocument* document = nullptr;
};

}  // namespace game_test
