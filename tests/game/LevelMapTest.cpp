// The level map from the main menu: won levels with their stars play again without moving the
// player's progress, the next one is highlighted and plays as Play does, later ones are locked;
// after the last level the menu points to the map.
#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/systems/Stars.h"
#include "game/ui/LevelMapUI.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

// Drives the level map through clicks, wheel and drags on the main menu scene and checks it by
// what the world then holds. A test first writes level files and the player's level to settings,
// then loads the menu, and opens the map with LevelsButton where it needs the tiles on screen.
// Tiles are looked up by object name, so a tile that is scrolled away shows up as a null lookup.
// Tests that need more than four levels write their own files instead of calling OpenMenu.
class LevelMapTest : public PlayFixture {
protected:
    // Four one-tap levels; the player is on `current`.
    void OpenMenu(int current) {
        // With four files, `current` 1 to 4 leaves a level to play, and 5 means that all are won.
        for (int n = 1; n <= 4; ++n)
            content.WriteLevel(n, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 60.0f), true));
        // Set before the scene loads, so the menu comes up with this level already saved.
        engine::Settings::SetInt(game::GameManager::LEVEL_KEY, current);
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    // Null when no object of that name is found, which the scrolling tests read as "out of view".
    // Callers that dereference the result need the tile in view.
    engine::Button* Tile(int n) const {
        engine::GameObject* o = world.FindObject("LevelTile_" + std::to_string(n));
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }
    // "(none)" means that the tile or its Stars child is missing, which differs from three hollow
    // stars on a won level without a record. The tile itself has to be asserted separately.
    std::string StarsOn(int n) const {
        engine::GameObject* s = Tile(n) ? Tile(n)->gameObject().FindChild("Stars") : nullptr;
        return s ? s->GetComponent<engine::Text>()->text() : "(none)";
    }
};

TEST_F(LevelMapTest, WonLevelsReplayTheNextIsPlayedAndLaterOnesAreLocked) {
    // Only level 1 gets a star record, so level 2, won but without one, has to show three hollow
    // stars.
    engine::Settings::SetInt(game::Stars::Key(1), 2);
    OpenMenu(3);
    Click("LevelsButton");
    struct Case {
        int level;
        game::LevelMapUI::TileState state;
        bool interactable;  // a locked level too: a tap on it says what opens it
        const char* stars;
    };
    using S = game::LevelMapUI::TileState;
    for (const Case& c : {Case{1, S::Won, true, "\u2605\u2605\u2606"}, Case{2, S::Won, true, "\u2606\u2606\u2606"},
                          Case{3, S::Next, true, "(none)"}, Case{4, S::Locked, true, "(none)"}}) {
        SCOPED_TRACE(c.level);
        ASSERT_NE(Tile(c.level), nullptr);
        // The second argument is the player's level: 1 and 2 lie below 3 and are won, 3 is next, 4
        // is locked.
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
    // A click opened this scene, not the fixture's Open, so Hook runs before `level` is read.
    Hook();
    Step();
    EXPECT_EQ(level->currentLevel, 1);
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return PopupCount("WinPopup") == 1; }, 10.0f));
    // The replay leaves the player's level at 3 while the star record of level 1 rises from 2 to
    // 3. The default of 0 makes a missing key fail both checks.
    EXPECT_EQ(engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 0), 3);
    EXPECT_EQ(engine::Settings::GetInt(game::Stars::Key(1), 0), 3);
    Click("PlayAgainButton");  // "Next": the player's own next level
    Step();
    Hook();
    Step();
    // Level 3 and not 2: after a replay the button follows the saved progress, not the level just
    // played.
    EXPECT_EQ(level->currentLevel, 3);
}

TEST_F(LevelMapTest, AfterTheLastLevelTheMenuPointsToTheMap) {
    struct Case {
        int current;
        bool allDone;
    };
    // Level 4 is the last one written and still to be won; 5 is one past it. The first case ends
    // in the gameplay scene, and OpenMenu brings the menu back for the second.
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
    // Gives "(hidden)" when the title object is not found, so one comparison covers both the
    // wording and whether the title is shown.
    const auto title = [this](int chapter) -> std::string {
        engine::GameObject* o = world.FindObject("ChapterTitle_" + std::to_string(chapter));
        return o ? o->GetComponent<engine::Text>()->text() : "(hidden)";
    };
    // Anchored y grows upwards here, so a larger y means higher on the map.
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
    // Sharing x with level 1 puts level 11 in the first column; sharing y with level 9 shows that
    // level 10 did not begin a row.
    EXPECT_EQ(at(Tile(11)->gameObject()).x, at(Tile(1)->gameObject()).x);
    EXPECT_EQ(at(Tile(10)->gameObject()).y, at(Tile(9)->gameObject()).y);

    for (int i = 0; i < 3; ++i) Click("MapDownButton");
    EXPECT_EQ(title(3), "21\u201325: Stage order") << "the last chapter, as far as the pack goes";
    EXPECT_NE(Tile(25), nullptr);
    EXPECT_EQ(title(1), "(hidden)");
}

// A tap on a locked level shakes its tile and says which wins open it; nothing opens.
TEST_F(LevelMapTest, ALockedLevelShakesAndSaysWhatOpensIt) {
    OpenMenu(2);
    Click("LevelsButton");
    // Measured on screen from the tile's current rect, so the shake shows up as a change of x.
    const auto x = [this](int n) { return engine::RectTransform::ScreenRectOf(Tile(n)->gameObject()).center().x; };
    const auto message = [this] { return world.FindObject("LevelMapMessage")->GetComponent<engine::Text>()->text(); };
    EXPECT_EQ(message(), "");
    const float rest = x(4);
    struct Case {
        int level;
        const char* says;
    };
    // With the player on 2, level 3 needs a single win and level 4 needs two, which covers both
    // the singular wording and the range.
    for (const Case& c : {Case{3, "Win level 2 to open level 3"}, Case{4, "Win levels 2\u20133 to open level 4"}}) {
        SCOPED_TRACE(c.level);
        const float still = x(c.level);
        Click("LevelTile_" + std::to_string(c.level));
        EXPECT_EQ(message(), c.says);
        // The largest offset over twelve frames is kept, since a shaking tile can be close to its
        // rest position in any single frame.
        float widest = 0.0f;
        for (int i = 0; i < 12; ++i) {
            Step();
            widest = std::max(widest, std::abs(x(c.level) - still));
        }
        EXPECT_GT(widest, 3.0f) << "the tile shakes";
        // A full shake length on top of the twelve frames already stepped, so the shake is over
        // whenever in that time it began.
        RunSeconds(game::LevelMapUI::SHAKE_SECONDS);
        EXPECT_FLOAT_EQ(x(c.level), still) << "and comes to rest where it was";
    }
    EXPECT_FLOAT_EQ(x(4), rest);
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    EXPECT_NE(world.FindObject("LevelMapCard"), nullptr);
}

// The wheel and a drag through engine input move the map; a drag that ends on a tile plays nothing.
TEST_F(LevelMapTest, TheMapScrollsByTheWheelAndByADrag) {
    for (int n = 1; n <= 40; ++n)
        content.WriteLevel(n, game::LevelJson::ToJson(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}), true));
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 30);
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    Click("LevelsButton");
    auto* map = world.FindFirstObjectOfType<game::LevelMapUI>();
    ASSERT_NE(map, nullptr);
    const float opened = map->scroll;
    // Leaves room for the two notches below, so that they are not cut short at the first row.
    ASSERT_GT(opened, game::LevelMapUI::TILE_STEP * 3);

    // Two notches away from the player: two rows towards level 1; one back.
    world.input().QueueWheel(2.0f);
    Step();
    EXPECT_FLOAT_EQ(map->scroll, opened - 2 * game::LevelMapUI::WHEEL_STEP);
    world.input().QueueWheel(-1.0f);
    Step();
    EXPECT_FLOAT_EQ(map->scroll, opened - game::LevelMapUI::WHEEL_STEP);
    // Twenty notches queued for one frame ask for more than the way left, and the scroll stops at
    // 0. That also gives the drag below a known start.
    for (int i = 0; i < 20; ++i) world.input().QueueWheel(1.0f);
    Step();
    EXPECT_FLOAT_EQ(map->scroll, 0.0f) << "no further than the first row";
    EXPECT_NE(Tile(1), nullptr);

    // A drag up from level 6's tile, released on level 2's: the map follows the pointer, nothing opens.
    const auto centre = [this](int n) { return engine::RectTransform::ScreenRectOf(Tile(n)->gameObject()).center(); };
    // Taken before the press, because the tile moves with the map during the drag.
    const glm::vec2 from = centre(6);
    const float scale = world.FindObject("LevelMap")->GetComponent<engine::Canvas>()->scaleFactor();
    platform.MouseDown(from);
    Step();
    for (int i = 1; i <= 5; ++i) {
        // Five moves of 40 px, one per frame, add up to the 200 px of the release point.
        world.input().QueueMouseMove(from + glm::vec2(0.0f, 40.0f * static_cast<float>(i)));
        Step();
    }
    const glm::vec2 to = from + glm::vec2(0.0f, 200.0f);
    platform.MouseUp(to);
    Step();
    Step();
    // The pointer moves in screen pixels and the scroll counts canvas units, hence the division:
    // at a scale factor of 2, 200 px would be 100 units.
    EXPECT_NEAR(map->scroll, 200.0f / scale, 1.0f);
    // With the player on 30, the levels at both ends of the drag are won, so a release taken as a
    // tap would have opened one.
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene) << "the end of a drag is no tap";
    EXPECT_EQ(world.FindObject("LevelMapMessage")->GetComponent<engine::Text>()->text(), "");
}

// The stars under a won tile are as large as the HUD's hint text (23 px at 540 x 960), not specks.
TEST_F(LevelMapTest, TheStarsUnderATileAreReadable) {
    engine::Settings::SetInt(game::Stars::Key(1), 2);
    // The player on 2 makes level 1 a won level, whose tile carries the Stars child.
    OpenMenu(2);
    Click("LevelsButton");
    engine::GameObject* stars = Tile(1)->gameObject().FindChild("Stars");
    ASSERT_NE(stars, nullptr);
    const std::vector<engine::CharacterQuad> quads = stars->GetComponent<engine::Text>()->GetCharacterQuads();
    // One quad per star, although each star takes three bytes in UTF-8. It also guards the use of
    // quads[0] below.
    ASSERT_EQ(quads.size(), 3u);
    const engine::Rect tile = engine::RectTransform::ScreenRectOf(Tile(1)->gameObject());
    for (const engine::CharacterQuad& q : quads) {
        EXPECT_GE(q.fontSize, 23.0f);
        EXPECT_GE(q.rect.height, 16.0f) << "the ink of a star";
        EXPECT_TRUE(tile.Contains(q.rect.min()) && tile.Contains(q.rect.max())) << "inside its tile";
    }
    engine::GameObject* number = Tile(1)->gameObject().FindChild("Label");
    // Screen y grows upwards, so the lowest edge of each digit has to lie above the top edge of
    // the first star.
    for (const engine::CharacterQuad& q : number->GetComponent<engine::Text>()->GetCharacterQuads())
        EXPECT_GT(q.rect.min().y, quads[0].rect.max().y) << "the number stands above the stars";
}

}  // namespace game_test
