// The player's own levels: made, saved, deleted and renumbered by the editor in the data folder's
// Resources/Levels (the installed game's pack stays untouched), and played from the level map's
// "My levels" like any level, without coins and without moving the player's progress. Driven as a
// player drives it: clicks on the menu's, the map's and the editor's elements, taps on board cells.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/editor/EditorGridController.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelFiles.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/scenes/Scenes.h"
#include "game/ui/UIController.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempContent.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file under a folder with its text: a folder left as it was reads the same before and after.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    return files;
}

// Three reds in the first row and one red stage of three: won in three taps.
LevelData ThreeReds(int levelNumber) {
    LevelData level = Level(3, 1, {Dino(0, 0), Dino(1, 0), Dino(2, 0)});
    level.busSequence = {game::ShipData{DinosaurColor::Red, 0, 3}};
    level.timeLimit = 60.0f;
    level.levelNumber = levelNumber;
    return level;
}

class MyLevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Random::InitState(3);
        game::RegisterScenes(world);
        game::RegisterLevelEditorScene(world);
        engine::Files::SetDataFolder(data().string());
        // As the installed game starts: no --content, so the editor works on the player's folder.
        game::LevelFiles::SetFolder(game::GameManager::MyLevelsFolder());
        fs::create_directories(mine());
        content.WriteLevel(1, game::LevelJson::ToJson(ThreeReds(1), true));  // the shipped pack: one level
    }
    void TearDown() override {
        game::LevelFiles::SetFolder("");
        engine::Files::SetDataFolder("");
    }

    fs::path data() const { return content.root() / "data"; }
    fs::path mine() const { return data() / "Resources/Levels"; }
    fs::path pack() const { return content.root() / "Assets/Resources/Levels"; }
    void WriteMine(const std::string& file, const std::string& text) const { std::ofstream(mine() / file) << text; }

    void Step() { platform.Step(); }
    void ClickAt(glm::vec2 p) {
        platform.MouseDown(p);
        Step();
        platform.MouseUp(p);
        Step();
    }
    // ---- the canvas screens (menu, map, gameplay)
    void Tap(const std::string& objectName) {
        engine::GameObject* o = world.FindObject(objectName);
        ASSERT_TRUE(o && o->activeInHierarchy()) << objectName << " is not shown";
        ClickAt(engine::RectTransform::ScreenRectOf(*o).center());
    }
    std::string CanvasText(const std::string& objectName) const {
        engine::GameObject* o = world.FindObject(objectName);
        auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
        return text ? text->text() : "<missing " + objectName + ">";
    }
    std::string TileStars(int n) const {
        engine::GameObject* tile = world.FindObject("MyLevelTile_" + std::to_string(n));
        engine::GameObject* stars = tile ? tile->FindChild("Stars") : nullptr;
        return stars ? stars->GetComponent<engine::Text>()->text() : "(none)";
    }
    void OpenMenu() {
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
    }
    void TapBoardCell(int x, int y) {
        auto* board = world.FindFirstObjectOfType<game::GridController>();
        ASSERT_NE(board, nullptr);
        const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(board->GetWorldPosition({x, y}));
        ClickAt({p.x, p.y});
    }
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double end = world.time() + seconds;
        while (!done()) {
            if (world.time() >= end) return false;
            Step();
        }
        return true;
    }

    // ---- the editor's document screens
    engine::UIDocument* Document() const {
        auto* editor = world.FindFirstObjectOfType<game::LevelEditor>();
        return editor ? editor->document.get() : nullptr;
    }
    engine::VisualElement* Element(const std::string& name) const {
        engine::UIDocument* d = Document();
        return d && d->rootVisualElement() ? d->rootVisualElement()->Q(name) : nullptr;
    }
    void Press(const std::string& name) {
        engine::VisualElement* e = Element(name);
        ASSERT_TRUE(e && e->IsDisplayed()) << name << " is not shown";
        ClickAt(Document()->ScreenRectOf(*e).center());
    }
    std::string Text(const std::string& name) const {
        engine::VisualElement* e = Element(name);
        return e ? e->text : "<missing " + name + ">";
    }
    std::vector<std::string> Listed() const {
        auto* list = Document()->rootVisualElement()->Query<engine::DropdownField>("LevelSelector");
        return list ? list->choices : std::vector<std::string>{};
    }
    void Choose(const std::string& name, const std::string& entry) {
        Press(name);
        ASSERT_TRUE(Document()->panel().IsMenuOpen()) << name;
        engine::VisualElement* list = Document()->panel().menu()->ElementAt(0);
        for (size_t i = 0; i < list->childCount(); ++i)
            if (list->ElementAt(i)->text == entry) {
                ClickAt(Document()->ScreenRectOf(*list->ElementAt(i)).center());
                return;
            }
        ADD_FAILURE() << entry << " is not offered by " << name;
    }
    void TapEditorCell(int x, int y) {
        auto* editor = world.FindFirstObjectOfType<game::LevelEditor>();
        const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(editor->grid->GetWorldPosition({x, y}));
        ClickAt({p.x, p.y});
    }
    void WaitForVerdict() {
        auto* editor = world.FindFirstObjectOfType<game::LevelEditor>();
        for (int i = 0; i < 5000 && editor->VerdictPending(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step();
        }
        ASSERT_FALSE(editor->VerdictPending());
    }
    void OpenEditor() {
        OpenMenu();
        Tap("EditorButton");
        Step();
        ASSERT_NE(world.FindFirstObjectOfType<game::LevelEditor>(), nullptr);
    }
    void Edit(const std::string& name) {
        Choose("LevelSelector", name);
        Press("EditButton");
        ASSERT_TRUE(world.FindFirstObjectOfType<game::LevelEditor>()->OnEditingScreen());
    }

    testing_support::TempContent content;
    engine::World world;
    platform::HeadlessPlatform platform{world};
};

// Made in the editor from nothing, saved, and played from the map; the shipped pack and the
// player's progress stay exactly as they were.
TEST_F(MyLevelsTest, ALevelMadeInTheEditorIsSavedInTheDataFolderAndPlayedFromMyLevels) {
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 1);
    engine::Settings::SetInt("Stars_1", 2);
    engine::Settings::Save();
    const auto packBefore = Snapshot(pack());

    OpenEditor();
    EXPECT_EQ(Listed(), std::vector<std::string>{}) << "the shipped pack is not the player's to edit";
    Press("AddButton");
    EXPECT_EQ(Text("StatusText"), "Created level_1");
    ASSERT_TRUE(fs::exists(mine() / "level_1.json"));
    Edit("level_1");
    for (int x = 0; x < 3; ++x) {
        TapEditorCell(x, 0);
        Press("Passenger");
    }
    Press("ShipsButton");
    Choose("ShipColorSelect", "Red");
    Press("AddNewShipButton");
    Press("ApplyShipsButton");
    WaitForVerdict();
    Press("SaveButton");
    ASSERT_EQ(Text("SaveFailedText"), "Successfully Saved!");
    Press("CloseSaveFailed");
    Press("BackToSelectionButton");
    Press("BackToMenuButton");  // renumbers the player's folder, not the pack
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kMainMenuScene);
    EXPECT_EQ(Snapshot(pack()), packBefore);
    EXPECT_EQ(game::LevelJson::FromJson(ReadFile(mine() / "level_1.json"), "mine")->dinosaurs.size(), 3u);

    const std::string progress = engine::Settings::GetString("GameProgress", "");
    Tap("LevelsButton");
    EXPECT_EQ(CanvasText("MyLevelsTitle"), "My levels");
    ASSERT_NE(world.FindObject("LevelTile_1"), nullptr);  // the pack first, then the player's own
    Tap("MyLevelTile_1");
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    Step();
    auto* hud = world.FindFirstObjectOfType<game::UIController>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->levelText->text(), "My level 1");
    Tap("TapToStart");
    for (int x = 0; x < 3; ++x) TapBoardCell(x, 0);
    auto* play = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_TRUE(RunUntil([play] { return play->gameState == game::GameState::Won; }, 30.0));
    // Its stars under its own key; nothing of the pack's progress or the coins moves.
    EXPECT_EQ(engine::Settings::GetInt("MyLevelStars_1", 0), 3);
    EXPECT_EQ(engine::Settings::GetInt("Stars_1", 0), 2);
    EXPECT_EQ(engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 0), 1);
    EXPECT_EQ(engine::Settings::GetString("GameProgress", ""), progress);
    EXPECT_NE(ReadFile(content.settingsPath()).find("\"MyLevelStars_1\": 3"), std::string::npos);
}

TEST_F(MyLevelsTest, TheMapShowsMyLevelsWithTheirStarsAndSaysWhyABrokenOneCannotBePlayed) {
    WriteMine("level_1.json", game::LevelJson::ToJson(ThreeReds(1), true));
    WriteMine("level_2.txt", game::LevelJson::ToJson(ThreeReds(2), true));
    WriteMine("level_3.json", "{ \"gridSize\": {\"x\": 0, \"y\": 3} }");
    WriteMine("notes.json", "{}");  // not a level's name: not on the map
    engine::Settings::SetInt("MyLevelStars_2", 2);
    OpenMenu();
    Tap("LevelsButton");
    for (auto [n, stars] : {std::pair{1, "\u2606\u2606\u2606"}, std::pair{2, "\u2605\u2605\u2606"}, std::pair{3, "\u2606\u2606\u2606"}})
        EXPECT_EQ(TileStars(n), stars) << n;
    EXPECT_EQ(world.FindObject("MyLevelTile_4"), nullptr);
    Tap("MyLevelTile_3");
    Step();
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    EXPECT_EQ(CanvasText("LevelMapMessage").rfind("My level 3 cannot be played: gridSize 0 x 3", 0), 0u)
        << CanvasText("LevelMapMessage");

    // Played again and again: Play Again replays it, a worse win keeps the best stars.
    Tap("MyLevelTile_2");
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    for (int round = 0; round < 2; ++round) {
        Step();
        Tap("TapToStart");
        for (int x = 0; x < 3; ++x) TapBoardCell(x, 0);
        auto* play = world.FindFirstObjectOfType<game::LevelController>();
        ASSERT_TRUE(RunUntil([play] { return play->gameState == game::GameState::Won; }, 30.0));
        EXPECT_EQ(engine::Settings::GetInt("MyLevelStars_2", 0), 3);
        ASSERT_TRUE(RunUntil([this] { return world.FindObject("PlayAgainButton") != nullptr; }, 10.0));
        // A level from the map is no editor's trial: its popup leads to the menu, not the editor.
        EXPECT_EQ(world.FindObject("MainMenuButton")->GetComponentInChildren<engine::Text>()->text(), "Menu");
        Tap("PlayAgainButton");
        Step();
        ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    }
    Step();
    EXPECT_EQ(world.FindFirstObjectOfType<game::UIController>()->levelText->text(), "My level 2");
}

// Closing the editor renumbers the player's folder; each level's stars go with it, and a deleted
// level's stars go too, so a new level never starts out with another level's stars.
TEST_F(MyLevelsTest, StarsFollowTheirLevelsThroughDeletionAndRenumbering) {
    for (int n : {1, 2, 3}) WriteMine("level_" + std::to_string(n) + ".json", game::LevelJson::ToJson(ThreeReds(n), true));
    for (auto [n, stars] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}})
        engine::Settings::SetInt(game::GameManager::MyLevelStarsKey(n), stars);
    engine::Settings::Save();
    OpenEditor();
    Choose("LevelSelector", "level_2");
    Press("RemoveButton");
    Press("AcceptButton");
    Press("BackToMenuButton");
    Step();
    EXPECT_TRUE(fs::exists(mine() / "level_2.json"));
    EXPECT_FALSE(fs::exists(mine() / "level_3.json"));
    const std::string settings = ReadFile(content.settingsPath());
    EXPECT_NE(settings.find("\"MyLevelStars_1\": 1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"MyLevelStars_2\": 3"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("MyLevelStars_3"), std::string::npos) << settings;
    OpenEditor();
    Press("AddButton");  // level_3 again: a level of its own, never won
    EXPECT_EQ(Text("StatusText"), "Created level_3");
    EXPECT_EQ(engine::Settings::GetInt("MyLevelStars_3", 0), 0);
}

// The editor's file operations on the player's folder: no file is ever replaced unasked, a level
// is saved back to its own file, and two files for one number are reported, not split in two.
TEST_F(MyLevelsTest, CreatingNeverReplacesAFileAndTheLastNumberSaysSo) {
    const std::string highest = game::LevelJson::ToJson(ThreeReds(999999999), true);
    WriteMine("level_999999999.json", highest);
    OpenEditor();
    Press("AddButton");
    EXPECT_EQ(Text("StatusText"), "No level number is free: level_999999999 is the last there can be");
    EXPECT_EQ(ReadFile(mine() / "level_999999999.json"), highest);
    EXPECT_EQ(Listed(), std::vector<std::string>{"level_999999999"});

    // A file that turns up under the new name between the look and the write stays as it is.
    std::string error;
    WriteMine("level_5.json", "mine");
    EXPECT_FALSE(game::LevelFiles::Create("level_5", "{}", error));
    EXPECT_EQ(error, "level_5.json is there already");
    EXPECT_EQ(ReadFile(mine() / "level_5.json"), "mine");
}

TEST_F(MyLevelsTest, ALevelIsSavedBackToItsOwnFileAndTwoFilesForOneNumberAreReported) {
    WriteMine("level_1.txt", game::LevelJson::ToJson(ThreeReds(1), true));
    OpenEditor();
    Edit("level_1");
    TapEditorCell(0, 0);
    Press("ConfigButton");
    Press("isHiddenToggle");
    WaitForVerdict();
    Press("SaveButton");
    ASSERT_EQ(Text("SaveFailedText"), "Successfully Saved!");
    EXPECT_FALSE(fs::exists(mine() / "level_1.json"));
    EXPECT_TRUE(game::LevelJson::FromJson(ReadFile(mine() / "level_1.txt"), "txt")->dinosaurs[0].isHidden);

    // A .json beside the .txt: one level twice over, said when the editor opens, kept on leaving.
    const std::string second = game::LevelJson::ToJson(ThreeReds(1), true);
    WriteMine("level_1.json", second);
    const auto before = Snapshot(mine());
    OpenEditor();
    EXPECT_EQ(Text("StatusText"), "Two files for one level: level_1.json, level_1.txt - keep one");
    EXPECT_EQ(Listed(), std::vector<std::string>{"level_1"});
    Press("BackToMenuButton");
    Step();
    EXPECT_EQ(Snapshot(mine()), before) << "not renumbered into two levels";
}

// A file the player may not write is refused with the reason, as a read-only folder is. The mode is
// read as it stands, so the refusal holds when the tests run as root too.
TEST_F(MyLevelsTest, AReadOnlyLevelFileIsRefusedWithTheReason) {
    const std::string text = game::LevelJson::ToJson(ThreeReds(1), true);
    WriteMine("level_1.json", text);
    ASSERT_EQ(::chmod((mine() / "level_1.json").c_str(), 0444), 0);
    OpenEditor();
    Edit("level_1");
    TapEditorCell(0, 0);
    Press("ConfigButton");
    Press("isHiddenToggle");
    WaitForVerdict();
    Press("SaveButton");
    EXPECT_EQ(Text("SaveFailedText"), "Save Failed:\nlevel_1.json is read-only (mode 0444)");
    EXPECT_EQ(ReadFile(mine() / "level_1.json"), text);
    EXPECT_TRUE(world.FindFirstObjectOfType<game::LevelEditor>()->HasUnsavedChanges());
    ::chmod((mine() / "level_1.json").c_str(), 0644);
}

}  // namespace
}  // namespace game_test
