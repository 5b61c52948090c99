// The shop button's dinosaur wears the look the player wears: the saved look from the start, in
// the menu and in a level, and a look changed in the Dino Shop at once.
#include "engine/ui/ModelImage.h"
#include "game/systems/AppearanceManager.h"
#include "game/ui/ShopPopup.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

using game::AppearanceManager;

class ShopIconTest : public PlayFixture {
protected:
    std::string IconModel() const {
        const engine::GameObject* o = world.FindObject("ShopLook");
        return o ? o->GetComponent<engine::ModelImage>()->mesh : std::string("(no icon)");
    }
};

TEST_F(ShopIconTest, TheIconWearsTheSavedLookInTheMenuAndInALevel) {
    engine::Settings::SetInt(game::ShopPopup::UnlockKey(2), 1);
    engine::Settings::SetInt(AppearanceManager::SELECTED_KEY, 2);
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    EXPECT_EQ(IconModel(), "Dinosaur/Style B");
    Open(PlayLevel(3, 2, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}));
    EXPECT_EQ(IconModel(), "Dinosaur/Style B");
}

TEST_F(ShopIconTest, ALookChangedInTheShopShowsOnTheIconAtOnce) {
    engine::Settings::SetInt(game::ShopPopup::UnlockKey(1), 1);
    Open(PlayLevel(3, 2, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}));
    Start();
    EXPECT_EQ(IconModel(), "Dinosaur/Default");
    for (const auto& [button, model] : {std::pair{"AppearanceButton1", "Dinosaur/Style A"}, std::pair{"AppearanceButton0", "Dinosaur/Default"}}) {
        SCOPED_TRACE(button);
        Click("ShopButton");
        Click(button);
        Click("CloseShopPopupButton");
        EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), model == std::string("Dinosaur/Default") ? 0 : 1);
        EXPECT_EQ(IconModel(), model);
    }
}

}  // namespace game_test
