// The editor's panel text in a landscape window reads at least as large as the game's HUD text
// there: the panel is drawn larger with the screen, not kept at its pixel size.
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/Settings.h"
#include "game/core/GameManager.h"
#include "game/ui/UIController.h"
#include "tests/game/EditorFixture.h"

namespace game_test {
namespace {

class EditorTextSize : public EditorFixture {
protected:
    // The drawn size, in screen pixels, of the HUD's hint line ("Match the portal's colour").
    float HudHintPixels(ScreenSize screen) {
        world.SetScreenSize(screen.width, screen.height);
        world.LoadSceneNow(game::kGameplayScene);
        platform.Step();
        auto* hud = world.FindFirstObjectOfType<game::UIController>();
        engine::GameObject* hint = hud && hud->BottomBar ? hud->BottomBar->FindChild("Hint") : nullptr;
        if (!hint) return -1.0f;
        auto* text = hint->GetComponent<engine::Text>();
        return text && text->canvas() ? text->fontSize * text->canvas()->scaleFactor() : -1.0f;
    }
    // The drawn size of an editor text, in screen pixels.
    float EditorPixels(const std::string& name) {
        engine::VisualElement* e = Element(name);
        return e ? e->ResolvedFontSize() * document->panelScale : -1.0f;
    }
};

TEST_F(EditorTextSize, TheChecksReadAtLeastAsLargeAsTheHudInEveryLandscapeWindow) {
    Write(1, WinnableLevel());
    for (const ScreenSize screen : kEditorScreens) {
        if (screen.width <= screen.height) continue;
        SCOPED_TRACE(ScreenName(screen));
        engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 1);
        const float hud = HudHintPixels(screen);
        ASSERT_GT(hud, 0.0f);
        Open(screen);
        Click("EditButton");
        ASSERT_TRUE(Shown("ValidationText"));
        for (const char* name : {"ValidationText", "VerdictText", "LevelNameText"}) {
            SCOPED_TRACE(name);
            EXPECT_GE(EditorPixels(name) + 0.5f, hud) << "the HUD's hint is drawn at " << hud << " px";
        }
    }
}

}  // namespace
}  // namespace game_test
