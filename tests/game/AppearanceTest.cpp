// The dinosaur looks: the selected look kept under "SelectedAppearance", the one live appearance
// manager across scenes, and a look equipped mid-level that restyles the running level in place and
// lets it be won, all reached the way a player does (the menu, the coin bar's shop, taps on cells).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Rendering.h"
#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "game/systems/AppearanceManager.h"
#include "game/ui/ShopPopup.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using engine::LogLevel;
using game::AppearanceManager;

class AppearanceTest : public PlayFixture {
protected:
    void OpenMenu() {
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    std::string Status(int look) {
        engine::GameObject* button = world.FindObject("AppearanceButton" + std::to_string(look));
        if (!button) return "(no button)";
        return button->FindChild("Status")->GetComponent<engine::Text>()->text();
    }
    std::vector<std::string> Meshes() {
        std::vector<std::string> meshes;
        for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>(true))
            meshes.push_back(d->skinnedMeshRenderer ? d->skinnedMeshRenderer->mesh : std::string("(none)"));
        return meshes;
    }
};

// A stored look that names no template is reported, reset to 0 and written back; a good one is kept
// and nothing is written on a first run.
TEST_F(AppearanceTest, TheStoredLookIsCheckedWhenTheManagerLoadsIt) {
    struct Case {
        const char* name;
        bool stored;
        int value;
        int index;
        std::string warning;  // empty: none
        std::string loaded;
        bool written;         // "SelectedAppearance" present afterwards
        int savedAfter;
    };
    const Case cases[] = {
        {"first run", false, 0, 0, "", "AppearanceManager: Loaded saved appearance 'Default'", false, 0},
        {"a look of its list", true, 2, 2, "", "AppearanceManager: Loaded saved appearance 'Style B'", true, 2},
        {"past the last look", true, 7, 0, "AppearanceManager: Invalid saved appearance index 7, resetting to 0",
         "AppearanceManager: Loaded saved appearance 'Default'", true, 0},
        {"a look never bought", true, 3, 0, "AppearanceManager: saved appearance 3 is not owned, wearing the default",
         "AppearanceManager: Loaded saved appearance 'Default'", true, 3},
        {"below the first", true, -1, 0, "AppearanceManager: Invalid saved appearance index -1, resetting to 0",
         "AppearanceManager: Loaded saved appearance 'Default'", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Settings::DeleteAll();
        if (c.stored) engine::Settings::SetInt(AppearanceManager::SELECTED_KEY, c.value);
        engine::Settings::SetInt("AppearanceUnlocked_2", 1);
        log->Clear();
        {
            engine::World menu;
            game::RegisterScenes(menu);
            menu.LoadSceneNow(game::kMainMenuScene);
            ASSERT_NE(AppearanceManager::Instance(), nullptr);
            EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), c.index);
        }
        if (c.warning.empty())
            EXPECT_EQ(log->Count(LogLevel::Warning), 0u);
        else
            EXPECT_TRUE(log->Contains(LogLevel::Warning, c.warning));
        EXPECT_TRUE(log->Contains(LogLevel::Info, c.loaded));
        EXPECT_EQ(engine::Settings::HasKey(AppearanceManager::SELECTED_KEY), c.written);
        EXPECT_EQ(engine::Settings::GetInt(AppearanceManager::SELECTED_KEY, -99), c.written ? c.savedAfter : -99);
    }
}

// The gameplay scene brings its own copy: it removes itself, and the menu's manager keeps its look.
TEST_F(AppearanceTest, OneManagerLivesAcrossScenes) {
    OpenMenu();
    AppearanceManager* first = AppearanceManager::Instance();
    ASSERT_NE(first, nullptr);
    first->ChangeAppearance(3, false);
    Open(PlayLevel(2, 2, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}));
    EXPECT_EQ(AppearanceManager::Instance(), first);
    EXPECT_EQ(world.FindObjectsOfType<AppearanceManager>(true).size(), 1u);
    EXPECT_EQ(first->GetCurrentAppearanceIndex(), 3);
    EXPECT_EQ(Meshes(), std::vector<std::string>{"Dinosaur/Style C"});
}

// Bad indexes change nothing; a look without a template counts as no look.
TEST_F(AppearanceTest, AChangeToANonLookIsRefused) {
    OpenMenu();
    AppearanceManager* manager = AppearanceManager::Instance();
    ASSERT_NE(manager, nullptr);
    manager->appearancePrefabs[2] = {};
    for (int bad : {-1, 4, 2}) {
        SCOPED_TRACE(bad);
        log->Clear();
        manager->ChangeAppearance(bad, true);
        EXPECT_EQ(manager->GetCurrentAppearanceIndex(), 0);
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "AppearanceManager: Invalid appearance index " + std::to_string(bad)));
        EXPECT_EQ(log->Count(LogLevel::Warning), 1u);
        EXPECT_FALSE(engine::Settings::HasKey(AppearanceManager::SELECTED_KEY));
    }
    manager->ChangeAppearance(0, false);
    manager->appearancePrefabs[0] = {};
    EXPECT_EQ(manager->GetCurrentAppearanceName(), "Unknown");
}

// The shop popup shows a look as worn only when the manager took it: an owned look without a
// template leaves the old one worn and saved.
TEST_F(AppearanceTest, TheShopShowsAsWornOnlyWhatTheManagerWears) {
    engine::Settings::SetInt(game::ShopPopup::UnlockKey(2), 1);
    OpenMenu();
    AppearanceManager::Instance()->appearancePrefabs[2] = {};
    Click("ShopButton");
    Step();
    Click("AppearanceButton2");
    EXPECT_EQ(Status(2), "OWNED");
    EXPECT_EQ(Status(0), "EQUIPPED");
    EXPECT_EQ(engine::Settings::GetInt(AppearanceManager::SELECTED_KEY, 0), 0);
    EXPECT_EQ(AppearanceManager::Instance()->GetCurrentAppearanceIndex(), 0);
}

// Equipped in the middle of a level: every dinosaur (on the board, seated, still in play) wears the
// new look where it stands, the bench and the portal carry on, and the level is won.
TEST_F(AppearanceTest, ALookEquippedMidLevelRestylesInPlaceAndTheLevelIsWon) {
    engine::Settings::SetInt(game::ShopPopup::UnlockKey(1), 1);
    // A blue dinosaur waits on the bench while the red stage fills.
    Open(PlayLevel(3, 2, {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0), Dino(2, 0), Dino(1, 1, DinosaurColor::Blue)},
                   {Stage(DinosaurColor::Red, 2), Stage(DinosaurColor::Blue, 2)}, 60.0f, 3));
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_NE(SeatedOn(0), nullptr);
    const size_t slots = bench->slots.size();
    const float clock = level->currentTime;

    Click("ShopButton");
    Step();
    Click("AppearanceButton1");
    EXPECT_EQ(Status(1), "EQUIPPED");
    for (const std::string& mesh : Meshes()) EXPECT_EQ(mesh, "Dinosaur/Style A");
    EXPECT_EQ(Meshes().size(), 4u);
    EXPECT_EQ(bench->slots.size(), slots);
    EXPECT_NE(SeatedOn(0), nullptr);
    EXPECT_LE(level->currentTime, clock);
    EXPECT_EQ(std::count(events.Lines().begin(), events.Lines().end(), "stage Red"), 1);
    Click("CloseShopPopupButton");
    RunSeconds(0.35f);  // the click that closed the shop stays off the board for a moment

    TapCell(1, 0);
    TapCell(2, 0);
    ASSERT_TRUE(RunUntilIdle());
    TapCell(1, 1);
    ASSERT_TRUE(RunUntil([&] { return level->CurrentState() != GameState::Playing; }, 30.0f));
    EXPECT_EQ(level->CurrentState(), GameState::Won);
    EXPECT_EQ(engine::Settings::GetInt(AppearanceManager::SELECTED_KEY, 0), 1);
}

}  // namespace
}  // namespace game_test
