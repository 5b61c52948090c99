// The level map from the main menu: won levels with their stars play again without moving the
// player's progress, the next one is highlighted and plays as Play does, later ones are locked;
// after the last level the menu points to the map.
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/systems/Stars.h"
#include "game/ui/LevelMapUI.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

class LevelMapTest : public PlayFixture {
protected:
    // Four one-tap levels; the player is on `current`.
    void OpenMenu(int current) {
        for (int n = 1; n <= 4; ++n)
            content.WriteLevel(n, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 60.0f), true));
        engine::Settings::SetInt(game::GameManager::LEVEL_KEY, current);
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    engine::Button* Tile(int n) const {
        engine::GameObject* o = world.FindObject("LevelTile_" + std::to_string(n));
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }
    std::string StarsOn(int n) const {
        engine::GameObject* s = Tile(n) ? Tile(n)->gameObject().FindChild("Stars") : nullptr;
        return s ? s->GetComponent<engine::Text>()->text() : "(none)";
    }
};

TEST_F(LevelMapTest, WonLevelsReplayTheNextIsPlayedAndLaterOnesAreLocked) {
    engine::Settings::SetInt(game::Stars::Key(1), 2);
    OpenMenu(3);
    Click("LevelsButton");
    struct Case {
        int level;
        game::LevelMapUI::TileState state;
        bool interactable;
        const char* stars;
    };
    using S = game::LevelMapUI::TileState;
    for (const Case& c : {Case{1, S::Won, true, "\u2605\u2605\u2606"}, Case{2, S::Won, true, "\u2606\u2606\u2606"},
                          Case{3, S::Next, true, "(none)"}, Case{4, S::Locked, false, "(none)"}}) {
        SCOPED_TRACE(c.level);
        ASSERT_NE(Tile(c.level), nullptr);
        EXPECT_EQ(game::LevelMapUI::StateOf(c.level, 3), c.state);
        EXPECT_EQ(Tile(c.level)->IsInteractable(), c.interactable);
        EXPECT_EQ(StarsOn(c.level), c.stars);
    }
    Click("LevelTile_4");
    Step();
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene) << "a locked level does not open";

    // Level 1 again: won with three stars, the player stays on level 3.
    Click("LevelTile_1");
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    Hook();
    Step();
    EXPECT_EQ(level->currentLevel, 1);
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return PopupCount("WinPopup") == 1; }, 10.0f));
    EXPECT_EQ(engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 0), 3);
    EXPECT_EQ(engine::Settings::GetInt(game::Stars::Key(1), 0), 3);
    Click("PlayAgainButton");  // "Next": the player's own next level
    Step();
    Hook();
    Step();
    EXPECT_EQ(level->currentLevel, 3);
}

TEST_F(LevelMapTest, AfterTheLastLevelTheMenuPointsToTheMap) {
    struct Case {
        int current;
        bool allDone;
    };
    for (const Case& c : {Case{4, false}, Case{5, true}}) {
        SCOPED_TRACE(c.current);
        OpenMenu(c.current);
        EXPECT_EQ(world.FindObject("AllLevelsDone") != nullptr, c.allDone);
        Click("StartButton");
        Step();
        EXPECT_EQ(world.activeSceneName(), c.allDone ? game::kMainMenuScene : game::kGameplayScene);
        EXPECT_EQ(world.FindObject("LevelMapCard") != nullptr, c.allDone) << "Play opens the map";
    }
}

TEST_F(LevelMapTest, TheMapScrollsToTheNextLevelAndByItsButtons) {
    for (int n = 1; n <= 40; ++n)
        content.WriteLevel(n, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}), true));
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 38);
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    Click("LevelsButton");
    EXPECT_NE(Tile(38), nullptr) << "opened at the next level";
    EXPECT_EQ(Tile(1), nullptr) << "the first row is scrolled out of view";
    for (int i = 0; i < 5; ++i) Click("MapUpButton");
    EXPECT_NE(Tile(1), nullptr);
    EXPECT_EQ(Tile(38), nullptr);
}

TEST_F(LevelMapTest, TheLevelsComeInChaptersOfTenUnderTheNameOfTheirIdea) {
    for (int n = 1; n <= 25; ++n)
        content.WriteLevel(n, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}), true));
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 1);
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    Click("LevelsButton");
    const auto title = [this](int chapter) -> std::string {
        engine::GameObject* o = world.FindObject("ChapterTitle_" + std::to_string(chapter));
        return o ? o->GetComponent<engine::Text>()->text() : "(hidden)";
    };
    const auto at = [](engine::GameObject& o) { return o.GetComponent<engine::RectTransform>()->anchoredPosition(); };
    EXPECT_EQ(title(1), "1\u201310: First steps");
    EXPECT_EQ(title(2), "11\u201320: Holes and small benches");
    EXPECT_EQ(title(3), "(hidden)") << "below the band";

    // Level 11 starts a new row under the second title, in the first column, though 10 left room.
    ASSERT_NE(Tile(10), nullptr);
    ASSERT_NE(Tile(11), nullptr);
    engine::GameObject* second = world.FindObject("ChapterTitle_2");
    ASSERT_NE(second, nullptr);
    EXPECT_GT(at(Tile(10)->gameObject()).y, at(*second).y);
    EXPECT_GT(at(*second).y, at(Tile(11)->gameObject()).y);
    EXPECT_EQ(at(Tile(11)->gameObject()).x, at(Tile(1)->gameObject()).x);
    EXPECT_EQ(at(Tile(10)->gameObject()).y, at(Tile(9)->gameObject()).y);

    for (int i = 0; i < 3; ++i) Click("MapDownButton");
    EXPECT_EQ(title(3), "21\u201325: Stage order") << "the last chapter, as far as the pack goes";
    EXPECT_NE(Tile(25), nullptr);
    EXPECT_EQ(title(1), "(hidden)");
}

}  // namespace game_test
