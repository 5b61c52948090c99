// Escape (the back button) in the main menu closes the topmost open thing, one press at a time,
// and quits only once nothing is open over the menu.
#include <string>

#include <gtest/gtest.h>

#include "engine/Input.h"
#include "game/ui/BuyCoinsPopup.h"
#include "game/ui/LevelMapUI.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/ShopPopup.h"
#include "game/ui/ShopUI.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

// Each test starts in the main menu, with the popups driven by clicks and key presses through the
// fixture's world.
class MenuBackKeyTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // Written before the scene loads, so level 1 is already there when the menu starts: one
        // dinosaur at (0, 0) and a Red stage for one.
        content.WriteLevel(1, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}), true));
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    // Queues a single press, then runs two frames, so callers look at the menu only after both
    // have passed.
    void Back() {
        world.input().QueueKey(engine::Key::Back);
        Step();
        Step();
    }
    // Goes by the flag as well as the object, since a ShopUI may exist while shut; with no ShopUI
    // at all it counts as closed.
    bool ShopOpen() {
        auto* shop = world.FindFirstObjectOfType<game::ShopUI>();
        return shop && shop->isShopOpen;
    }
};

TEST_F(MenuBackKeyTest, EachPressClosesTheTopmostThenTheLastOneQuits) {
    struct Case {
        const char* what;
        const char* button;
        // A plain function pointer is enough because the lambdas capture nothing and get the world
        // as an argument.
        bool (*open)(engine::World&);
    };
    const Case cases[] = {
        {"settings", "SettingsButton", [](engine::World& w) { return w.FindFirstObjectOfType<game::SettingsScreen>() != nullptr; }},
        {"level map", "LevelsButton", [](engine::World& w) { return w.FindFirstObjectOfType<game::LevelMapUI>() != nullptr; }},
        {"Dino Shop", "ShopButton", [](engine::World& w) { return w.FindFirstObjectOfType<game::ShopPopup>() != nullptr; }},
        {"coin packs", "AddCoinsButton", [](engine::World& w) { return w.FindFirstObjectOfType<game::BuyCoinsPopup>() != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Click(c.button);
        Step();
        // Without this, a button that opened nothing would pass the closed check below.
        ASSERT_TRUE(c.open(world));
        Back();
        EXPECT_FALSE(c.open(world)) << "closed by Escape";
        EXPECT_FALSE(world.IsQuitRequested()) << "the game stays";
    }
    Click("OpenShopPanelButton");
    Step();
    ASSERT_TRUE(ShopOpen());
    Back();
    EXPECT_FALSE(ShopOpen());
    EXPECT_FALSE(world.IsQuitRequested());

    // The sixth press in the same world: four went to the cases and one to the shop panel.
    Back();
    EXPECT_TRUE(world.IsQuitRequested()) << "nothing open: Escape quits";
}

}  // namespace
}  // namespace game_test
