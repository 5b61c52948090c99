// The level editor driven as an author drives it: clicks on the named elements of its screens,
// entries chosen from open lists, taps on the board's cells through the camera. Every level folder
// is a throw-away content folder.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "engine/ui/Document.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/editor/EditorGridController.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelFiles.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/cells/CellBase.h"
#include "game/scenes/Scenes.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/FileSizeLimit.h"
#include "support/TempContent.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;
using game::EditorGridController;
using game::LevelEditor;
using game::LevelFiles;
using game::ShipData;
using game::TileType;

// A level the validator takes and the solver wins: three reds in the first row, one red stage.
LevelData Winnable() {
    // The counts have to agree for the level to be valid and winnable: three dinosaurs stand on
    // the board and the one red ship takes three. Tests that want a refused level start from this
    // record and break one part of it.
    LevelData level = Level(3, 3, {Dino(0, 0), Dino(1, 0), Dino(2, 0)});
    level.busSequence = {ShipData{DinosaurColor::Red, 0, 3}};
    level.timeLimit = 40.0f;
    return level;
}

// Runs the real editor scene in a headless world and reaches it the way a player does, through
// screen points. A test writes level files, calls Open, then Edit to get from the selection screen
// to the editing screen, and clicks from there. Results are read in two places:
// grid->GetLevelData() is the record being edited, ReadLevel is what lies on disk, and many tests
// rest on the difference between the two.
class EditorTest : public ::testing::Test {
protected:
    // The platform is built on the world, so world has to stay declared before platform in this
    // class.
    EditorTest() : platform(world) {}

    void SetUp() override {
        // A fixed seed makes whatever draws from engine::Random repeat from run to run.
        engine::Random::InitState(5);
        // Scenes are loaded by name later on, so they are registered before a test can call Open.
        // The game's own scenes are needed beside the editor's because test-play and closing lead
        // into them.
        game::RegisterScenes(world);
        game::RegisterLevelEditorScene(world);
    }

    // Puts raw text in the levels folder without going through LevelFiles, so a test can also
    // place broken JSON or names such as "extra". The stream is a temporary that closes at the end
    // of the statement, so the text is on disk before the editor looks for it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(content.root() / "Assets/Resources/Levels" / (name + ".json")) << text;
    }
    // The number picks the file only. The record's own levelNumber is written as it stands, so a
    // test that checks it has to set it first.
    void Write(int number, const LevelData& level) { content.WriteLevel(number, game::LevelJson::ToJson(level, true)); }
    fs::path LevelPath(const std::string& name) const { return content.root() / "Assets/Resources/Levels" / (name + ".json"); }
    // Parses the file afresh on each call, so it shows what was really saved and not what the
    // editor holds. A file that cannot be parsed is recorded as a failure and an empty level is
    // returned: a function with a return value cannot use ASSERT, so the test goes on.
    LevelData ReadLevel(const std::string& name) const {
        std::ifstream in(LevelPath(name));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto level = game::LevelJson::FromJson(text, name);
        EXPECT_TRUE(level.has_value()) << name;
        return level.value_or(LevelData{});
    }

    // May be called again within a test. The scene is then loaded anew and the three pointers are
    // taken from the new editor.
    void Open() {
        world.LoadSceneNow(game::kLevelEditorScene);
        platform.Step();
        Hook();
    }
    // Kept apart from Open for tests that come back to the editor by way of another scene: the
    // editor found then is a new object, and the old pointers must not be used. A failed ASSERT
    // leaves this function only, not the test that called it.
    void Hook() {
        editor = world.FindFirstObjectOfType<LevelEditor>();
        ASSERT_NE(editor, nullptr);
        grid = editor->grid.get();
        document = editor->document.get();
    }

    // Looks the name up at each call instead of keeping the element, and gives null when the
    // document, its root or the name is missing.
    engine::VisualElement* Element(const std::string& name) const {
        return document && document->rootVisualElement() ? document->rootVisualElement()->Q(name) : nullptr;
    }
    // An element that is displayed but faded to zero opacity counts as hidden. So does a name that
    // does not exist, which means a misspelt name satisfies EXPECT_FALSE(Shown(...)).
    bool Shown(const std::string& name) const {
        engine::VisualElement* e = Element(name);
        return e && e->IsDisplayed() && e->ResolvedOpacity() > 0.0f;
    }
    // A missing element gives a text holding its name, so a failed comparison says which element
    // was not found instead of crashing.
    std::string Text(const std::string& name) const {
        engine::VisualElement* e = Element(name);
        return e ? e->text : "<missing " + name + ">";
    }
    // Finds the element by type as well as by name. Unlike Element it uses the document unchecked,
    // so Hook must have succeeded before.
    template <typename T>
    T* Field(const std::string& name) const {
        return document->rootVisualElement()->Query<T>(name);
    }

    // Takes a screen point. Press and release each get a frame of their own, so the interface sees
    // the button go down in one frame and come up in the next, and the effect of the click is
    // there on return.
    void ClickAt(glm::vec2 p) {
        platform.MouseDown(p);
        platform.Step();
        platform.MouseUp(p);
        platform.Step();
    }
    // A click on the middle of a shown element.
    void Click(const std::string& name) {
        // The element only supplies the point: the press goes to the middle of its screen
        // rectangle through the same input as a real mouse. The check before it turns a click on a
        // hidden element into a failure that names it.
        engine::VisualElement* e = Element(name);
        ASSERT_TRUE(e && e->IsDisplayed()) << name << " is not shown";
        ClickAt(document->ScreenRectOf(*e).center());
    }
    // Opens the list of a dropdown or enum field and clicks the entry.
    void Choose(const std::string& name, const std::string& entry) {
        // The first click must open the list, since the entries are looked up in the open menu and
        // not in the field. They are compared by their whole text, so a numbered entry is asked
        // for as "1: Blue", not "Blue".
        Click(name);
        ASSERT_TRUE(document->panel().IsMenuOpen()) << name;
        engine::VisualElement* list = document->panel().menu()->ElementAt(0);
        for (size_t i = 0; i < list->childCount(); ++i)
            if (list->ElementAt(i)->text == entry) {
                // Returns straight after the click, because choosing an entry may close the menu
                // and the list must not be walked further.
                ClickAt(document->ScreenRectOf(*list->ElementAt(i)).center());
                return;
            }
        ADD_FAILURE() << entry << " is not offered by " << name;
        // The menu is closed after a miss so that it does not lie over the next element the test
        // clicks.
        document->panel().CloseMenu();
    }
    // Presses the slider where it means `value`.
    void Slide(const std::string& name, int value) {
        // Works backwards from the slider's own mapping: it walks along the track asking which
        // value each point means, notes the first and last point that mean the wanted one, and
        // presses halfway between them. The test thus needs no copy of the slider's arithmetic.
        auto* slider = Field<engine::SliderInt>(name);
        ASSERT_NE(slider, nullptr);
        document->ScreenRectOf(*slider);
        const engine::Rect track = slider->InputRect();
        // Minus one stands for "not found yet", which works as long as the track does not begin
        // left of zero.
        float first = -1, last = -1;
        // Takes at least four samples per value, so none is stepped over. A track 360 wide over 1
        // to 3600 gives 360 / (4 * 3599), about 0.025, while a short range is held at 0.25. The
        // inner max keeps a slider with equal ends from dividing by zero.
        const float step = std::min(0.25f, track.width / static_cast<float>(4 * std::max(1, slider->highValue() - slider->lowValue())));
        for (float x = track.x; x <= track.x + track.width; x += step)
            if (slider->ValueAtPanelPoint({x, track.center().y}) == value) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0.0f) << value << " is not on " << name;
        // The track was measured in panel units and ClickAt wants screen units. The midpoint keeps
        // clear of the edges, where rounding in the conversion could give the neighbouring value.
        ClickAt(document->PanelToScreen({(first + last) * 0.5f, track.center().y}));
    }
    void TapCell(int x, int y) {
        // Goes from cell to world to screen through the main camera, so it follows the board when
        // a resize or another screen shape moves it. The depth of the projected point is dropped.
        const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(grid->GetWorldPosition({x, y}));
        ClickAt({p.x, p.y});
    }
    std::vector<std::string> Choices(const std::string& name) const { return Field<engine::DropdownField>(name)->choices; }
    // The sleep gives the solver real time to finish, and the step lets the editor's frame pick
    // the result up. The loop gives up after 5000 rounds, at least five seconds of sleeping, and
    // then fails instead of hanging.
    void WaitForVerdict() {
        for (int i = 0; i < 5000 && editor->VerdictPending(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            platform.Step();
        }
        ASSERT_FALSE(editor->VerdictPending());
    }
    // Opens the editing screen of `name` from the selection screen.
    void Edit(const std::string& name) {
        // Has to start on the selection screen, where both elements are. A level the editor
        // refuses to open fails here, so tests about refused files click EditButton themselves.
        Choose("LevelSelector", name);
        Click("EditButton");
        ASSERT_TRUE(editor->OnEditingScreen());
    }

    // The folder is declared first so that it exists before the world and is destroyed after it.
    testing_support::TempContent content;
    engine::World world;
    platform::HeadlessPlatform platform;
    // Borrowed from the loaded scene, not owned. They go stale when another scene is loaded, until
    // Hook fills them again.
    LevelEditor* editor = nullptr;
    EditorGridController* grid = nullptr;
    engine::UIDocument* document = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The board

TEST_F(EditorTest, TileKindsReplaceWhatStoodThereAndKeepTheRestOfTheRecord) {
    // With the hole and the tunnel added, the board holds a dinosaur, a hole, a tunnel and plain
    // cells, so each case below replaces a different kind.
    LevelData level = Winnable();
    level.invalidCells = {{2, 2}};
    level.tunnels = {TunnelAt(1, 1, 2, {DinosaurColor::Green})};
    Write(1, level);
    Open();
    Edit("level_1");

    struct Case {
        Vector2Int cell;
        const char* button;
        TileType kind;
    };
    const Case cases[] = {
        {{0, 0}, "Tunnel", TileType::Tunnel},    // a dinosaur becomes a tunnel
        {{2, 2}, "EmptyCell", TileType::Empty},  // a hole becomes a cell
        {{1, 1}, "Passenger", TileType::Dinosaur},
        {{0, 2}, "InvalidCell", TileType::Invalid},
    };
    for (const Case& c : cases) {
        TapCell(c.cell.x, c.cell.y);
        // Checked before the button is pressed: it shows that the tap chose the intended cell,
        // without which the tile kind below would be tested on another one.
        EXPECT_EQ(Text("TilePosText"), c.cell.ToString());
        Click(c.button);
        EXPECT_EQ(grid->TileTypeAt(c.cell), c.kind) << c.button;
    }
    const LevelData edited = grid->GetLevelData();
    ASSERT_EQ(edited.tunnels.size(), 1u);
    // A new tunnel starts with orientation 0 and a blue and a red passenger. The one replaced at
    // (1, 1) had orientation 2 and a green passenger, so nothing of it has been carried over.
    EXPECT_EQ(edited.tunnels[0], TunnelAt(0, 0, 0, {DinosaurColor::Blue, DinosaurColor::Red}));
    EXPECT_EQ(edited.dinosaurs.size(), 3u);  // (1, 0), (2, 0) and the new one at (1, 1)
    EXPECT_TRUE(grid->IsValidCell({2, 2}));
    EXPECT_FALSE(grid->IsValidCell({0, 2}));
    // Ships, time and size are compared with the record as it was written, since painting tiles
    // must leave them alone.
    EXPECT_EQ(edited.busSequence, level.busSequence);
    EXPECT_EQ(edited.timeLimit, level.timeLimit);
    EXPECT_EQ(edited.gridSize, level.gridSize);
    // Only the last tapped cell shows its cue.
    TapCell(1, 0);
    // Counts over the whole board, because a look at (1, 0) alone would miss a cue left burning on
    // one of the four cells tapped before. Holes may have no cell object, hence the null check.
    int cues = 0;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            game::CellBase* cell = grid->GetCellAt({x, y});
            if (cell && cell->selectedCue && cell->selectedCue->activeSelf()) ++cues;
        }
    EXPECT_EQ(cues, 1);
    EXPECT_TRUE(grid->GetCellAt({1, 0})->selectedCue->activeSelf());
}

TEST_F(EditorTest, CellTapsSelectOnlyOnTheEditingScreenAndNeverThroughAClosingPopup) {
    Write(1, Winnable());
    Open();
    TapCell(1, 1);  // the selection screen previews only
    EXPECT_FALSE(editor->selectedTilePosition.has_value());
    Edit("level_1");
    EXPECT_FALSE(Shown("TileOptionsPanel"));  // opens with nothing selected
    Click("SizeButton");
    // "Back" lies over cell (1, 1) or not: closing the popup must not select what it uncovers.
    for (const char* back : {"BackSizeButton"}) {
        engine::VisualElement* e = Element(back);
        const glm::vec2 p = document->ScreenRectOf(*e).center();
        platform.MouseDown(p);
        platform.MouseUp(p);  // press and release in one frame, as a quick click comes
        platform.Step();
        // The second frame gives a late selection by the uncovered board the chance to show itself
        // before the checks.
        platform.Step();
    }
    // Proves that the click did close the popup. Without this the check on the selection would
    // also pass if the click had missed the button.
    EXPECT_FALSE(Shown("Popups"));
    EXPECT_FALSE(editor->selectedTilePosition.has_value());
}

TEST_F(EditorTest, DinosaurAndTunnelPanelsEditTheSelectedPieceOnly) {
    LevelData level = Winnable();
    level.tunnels = {TunnelAt(1, 2, 0, {DinosaurColor::Blue, DinosaurColor::Red})};
    Write(1, level);
    Open();
    Edit("level_1");

    TapCell(1, 1);
    EXPECT_FALSE(Shown("ConfigButton"));  // an empty cell has nothing to configure
    TapCell(0, 0);
    ASSERT_TRUE(Shown("ConfigButton"));
    Click("ConfigButton");
    ASSERT_TRUE(Shown("PassengerOptionsPanel"));
    EXPECT_EQ(Field<engine::EnumField>("PassengerColorSelector")->valueName(), "Red");
    Choose("PassengerColorSelector", "Purple");
    Click("isHiddenToggle");
    // Both edits land in the one record, the colour and then the hidden flag, and the dinosaur
    // keeps its place at index 0.
    EXPECT_EQ(grid->GetLevelData().dinosaurs[0], Dino(0, 0, DinosaurColor::Purple, true));

    TapCell(1, 2);
    Click("ConfigButton");
    ASSERT_TRUE(Shown("TunnelOptionsPanel"));
    EXPECT_EQ(Field<engine::EnumField>("OrientationSelector")->valueName(), "Up");  // read from the tunnel, quietly
    // Passengers are listed as index and colour, in the order the tunnel holds them.
    EXPECT_EQ(Choices("TunnelPassengers"), (std::vector<std::string>{"0: Blue", "1: Red"}));
    EXPECT_EQ(Field<engine::DropdownField>("TunnelPassengers")->value(), "0: Blue");
    // Sets the colour for the next passenger. Nothing changes in the tunnel until the add button
    // appends it at the end, where it also becomes the selected one.
    Choose("TPassengerColorSelect", "Green");
    Click("AddNewTPassenger");
    EXPECT_EQ(Choices("TunnelPassengers"), (std::vector<std::string>{"0: Blue", "1: Red", "2: Green"}));
    EXPECT_EQ(Field<engine::DropdownField>("TunnelPassengers")->value(), "2: Green");
    // Takes out the selected passenger, index 2, and the selection falls back to index 1, the new
    // last one.
    Click("RemovePassengerButton");
    EXPECT_EQ(Field<engine::DropdownField>("TunnelPassengers")->value(), "1: Red");
    Choose("OrientationSelector", "Left");
    const LevelData edited = grid->GetLevelData();
    // Green came and went again, so the passengers are those of the start, and only the
    // orientation has moved, from 0 for Up to 3 for Left.
    EXPECT_EQ(edited.tunnels[0], TunnelAt(1, 2, 3, {DinosaurColor::Blue, DinosaurColor::Red}));
    EXPECT_EQ(edited.dinosaurs[0], Dino(0, 0, DinosaurColor::Purple, true));  // the dinosaur kept its edit
}

TEST_F(EditorTest, OpeningTheEditingScreenChangesNothing) {
    // As written, start values set through the change handlers could turn a tunnel at (0, 0) Down
    // or a dinosaur Red when the screen opens.
    LevelData level = Winnable();
    // Blue, and a tunnel away from (0, 0), are chosen so that a start value written by mistake
    // would differ from the file.
    level.dinosaurs[0].color = DinosaurColor::Blue;
    level.tunnels = {TunnelAt(0, 2, 1, {DinosaurColor::Red})};
    Write(1, level);
    Open();
    Edit("level_1");
    // Leaves a selection behind before going back, so the second opening is tried with something
    // selected earlier in the session.
    TapCell(0, 2);
    Click("BackToSelectionButton");
    Edit("level_1");
    EXPECT_EQ(grid->GetLevelData(), ReadLevel("level_1"));
    EXPECT_FALSE(editor->HasUnsavedChanges());
    EXPECT_EQ(editor->UndoCount(), 0u);
}

// A file that lists a hole twice opens with nothing to save; Edit reads the file again, so a level
// changed on disk after it was chosen is what the editing screen shows.
TEST_F(EditorTest, EditOpensTheFileAsItIsNowAndATwiceListedHoleIsNoEdit) {
    LevelData level = Winnable();
    level.invalidCells = {{1, 2}, {1, 2}};
    Write(1, level);
    Write(2, Winnable());
    Open();
    Edit("level_1");
    EXPECT_FALSE(editor->HasUnsavedChanges());
    EXPECT_EQ(Text("LevelNameText"), "level_1");
    Click("BackToSelectionButton");
    ASSERT_FALSE(editor->OnEditingScreen()) << "nothing asked to be saved";

    Choose("LevelSelector", "level_2");
    LevelData changed = Winnable();
    changed.timeLimit = 77.0f;
    Write(2, changed);  // by another hand, after the preview was read
    Click("EditButton");
    ASSERT_TRUE(editor->OnEditingScreen());
    // The preview was read while the file still held 40 seconds, so 77 can only come from a second
    // read.
    EXPECT_EQ(grid->GetLevelData().timeLimit, 77.0f);
    EXPECT_FALSE(editor->HasUnsavedChanges());
}

// ---------------------------------------------------------------------------------------------
// The popups: one record with the tiles

TEST_F(EditorTest, PopupEditsAndTileEditsReachTheSavedFileTogether) {
    // The dinosaur at (5, 5) is there to fall outside when the board shrinks to 4 by 4, and the
    // fraction in the time limit is there to show whether the slider's whole number is ever
    // written back unasked.
    LevelData level = Level(6, 6, {Dino(0, 0), Dino(1, 0), Dino(5, 5)});
    level.busSequence = {ShipData{DinosaurColor::Red, 0, 3}, ShipData{DinosaurColor::Blue, 1, 3},
                         ShipData{DinosaurColor::Green, 2, 3}};
    level.timeLimit = 45.7f;
    Write(1, level);
    Open();
    Edit("level_1");

    TapCell(2, 0);
    Click("Passenger");  // a tile edit before the popups
    Click("ShipsButton");
    // The slider holds whole seconds, so 45.7 shows as 45.
    EXPECT_EQ(Field<engine::SliderInt>("TimeLimitSlider")->value(), 45);
    Slide("TimeLimitSlider", 90);
    Choose("ShipSelector", "1: Blue");
    Click("RemoveShipButton");
    // Removing the middle ship moves green from index 2 to 1, and the selection steps back from 1
    // to 0.
    EXPECT_EQ(Choices("ShipSelector"), (std::vector<std::string>{"0: Red", "1: Green"}));
    EXPECT_EQ(Field<engine::DropdownField>("ShipSelector")->value(), "0: Red");
    // A ship change leaves the slider where the author put it.
    EXPECT_EQ(Field<engine::SliderInt>("TimeLimitSlider")->value(), 90);
    Click("BackShipsButton");  // the slider move is dropped, the ship removal stays
    // Exactly 45.7: neither the 90 that was not applied nor the slider's rounded 45 reached the
    // record.
    EXPECT_EQ(grid->GetLevelData().timeLimit, 45.7f);
    EXPECT_EQ(grid->GetLevelData().busSequence.size(), 2u);
    // Green arrived as number 2 before the removal. The orders are closed up again, so it is now
    // number 1.
    EXPECT_EQ(grid->GetLevelData().busSequence[1].arrivalOrder, 1);

    Click("SizeButton");
    Slide("WidthSlider", 4);
    Slide("HeightSlider", 4);
    Click("ApplySizeButton");
    EXPECT_FALSE(grid->IsValidCell({5, 5}));
    const LevelData edited = grid->GetLevelData();
    EXPECT_EQ(edited.gridSize, (SerializableVector2Int{4, 4}));
    EXPECT_EQ(edited.dinosaurs.size(), 4u);  // the painted one stays, the one at (5, 5) is kept unshown
    EXPECT_EQ(edited.busSequence.size(), 2u);
}

TEST_F(EditorTest, SlidersKeepTheirRanges) {
    Write(1, Winnable());
    Open();
    Edit("level_1");
    struct Case {
        const char* slider;
        int low, high;
    };
    const int most = game::LevelLimits::MAX_GRID_SIZE;
    // The time limit ends at one hour in seconds. Slide relies on these ends too, since it fails
    // for a value that no point of the track means.
    for (const Case& c : {Case{"WidthSlider", 1, most}, Case{"HeightSlider", 1, most}, Case{"TimeLimitSlider", 1, 3600}}) {
        auto* slider = Field<engine::SliderInt>(c.slider);
        EXPECT_EQ(slider->lowValue(), c.low) << c.slider;
        EXPECT_EQ(slider->highValue(), c.high) << c.slider;
    }
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(EditorTest, ListSortsByNumberThenByText) {
    // Written out of order on purpose. Sorting by text alone would put level_10 before level_2,
    // and names without a number come after the numbered ones.
    for (const char* name : {"level_10", "level_2", "level_a", "level_1", "extra"}) Write(name, game::LevelJson::ToJson(Winnable(), true));
    Open();
    EXPECT_EQ(Choices("LevelSelector"), (std::vector<std::string>{"level_1", "level_2", "level_10", "extra", "level_a"}));
    EXPECT_EQ(Field<engine::DropdownField>("LevelSelector")->value(), "level_1");
}

TEST_F(EditorTest, NewLevelsTakeTheNumberAboveTheHighestAndNeverReplaceAFile) {
    struct Case {
        std::vector<int> existing;
        int deleted;  // 0: none
        std::string created;
    };
    const Case cases[] = {
        {{}, 0, "level_1"},
        {{1, 2, 3, 4, 5}, 0, "level_6"},
        {{1, 2, 3, 4, 5}, 2, "level_6"},  // as written: level_5 would be overwritten
    };
    for (const Case& c : cases) {
        // Has to be made before Open, because the editor opened below is expected to list this
        // folder and not the fixture's own.
        testing_support::TempContent folder;  // a fresh folder per case
        for (int n : c.existing) {
            LevelData level = Winnable();
            // Marks each file with its number, so that one overwritten by a new, empty level can
            // be told from an untouched one further down.
            level.levelNumber = n;
            folder.WriteLevel(n, game::LevelJson::ToJson(level, true));
        }
        Open();
        if (c.deleted) {
            Choose("LevelSelector", "level_" + std::to_string(c.deleted));
            Click("RemoveButton");
            Click("AcceptButton");
        }
        // With 2 deleted from 1 to 5, four files are left. Counting them and adding one would give
        // the taken name level_5, while the highest number plus one gives level_6.
        Click("AddButton");
        EXPECT_EQ(Field<engine::DropdownField>("LevelSelector")->value(), c.created);
        // Read by hand because ReadLevel looks in the fixture's content folder, not in this
        // case's.
        std::ifstream in(folder.root() / "Assets/Resources/Levels" / (c.created + ".json"));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A new level is written as an empty default record.
        EXPECT_EQ(game::LevelJson::FromJson(text, c.created), LevelData{}) << c.created;
        for (int n : c.existing) {
            if (n == c.deleted) continue;
            std::ifstream old(folder.root() / "Assets/Resources/Levels" / ("level_" + std::to_string(n) + ".json"));
            const std::string kept((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            EXPECT_EQ(game::LevelJson::FromJson(kept, "kept")->levelNumber, n) << "level_" << n << " was replaced";
        }
    }
}

TEST_F(EditorTest, DeletingSelectsTheNeighbourAndTakesTheMetaCompanion) {
    for (int n : {1, 2, 3}) Write(n, Winnable());
    std::ofstream(LevelPath("level_2").string() + ".meta") << "meta";
    Open();
    Choose("LevelSelector", "level_2");
    Click("RemoveButton");
    EXPECT_EQ(Text("ConfirmationLabel"), "Are you sure to delete level_2?");
    Click("BackButton");  // cancels: a later accept deletes nothing
    // The name is forgotten on cancelling, so no later accept can act on the old question.
    EXPECT_TRUE(editor->levelToDelete.empty());
    EXPECT_FALSE(Shown("ConfirmationBox"));
    Click("RemoveButton");
    Click("AcceptButton");
    EXPECT_FALSE(fs::exists(LevelPath("level_2")));
    EXPECT_FALSE(fs::exists(LevelPath("level_2").string() + ".meta"));
    // The neighbour after the deleted level is taken, and the one before it when there is none
    // after, as the last deletion shows.
    EXPECT_EQ(Field<engine::DropdownField>("LevelSelector")->value(), "level_3");
    Choose("LevelSelector", "level_3");
    Click("RemoveButton");
    Click("AcceptButton");  // the last one: its neighbour before it
    EXPECT_EQ(Field<engine::DropdownField>("LevelSelector")->value(), "level_1");
}

TEST_F(EditorTest, FileNamesOutsideTheLevelFormAreRefused) {
    Write(1, Winnable());
    struct Case {
        std::string name;
        bool takes;
    };
    const Case cases[] = {{"level_12", true}, {"level_", false}, {"level_1a", false}, {"../level_1", false},
                          {"level_-1", false}, {"Level_1", false}, {"extra", false}};
    for (const Case& c : cases) {
        std::string error;
        // The return value and the error text must agree: a name that is taken leaves the error
        // empty, a refused one explains itself. Only "level_" in lower case followed by digits is
        // taken.
        EXPECT_EQ(LevelFiles::Write(c.name, "{}", error), c.takes) << c.name;
        EXPECT_EQ(error.empty(), c.takes) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(LevelFiles::Delete("level_7", error));  // nothing there: said so
    EXPECT_NE(error.find("level_7.json was not found"), std::string::npos) << error;
    EXPECT_FALSE(LevelFiles::Delete("../level_1", error));
    EXPECT_TRUE(fs::exists(LevelPath("level_1")));
}

TEST_F(EditorTest, RecordsWithTwoObjectsOnOneCellAreRefusedNamingTheCell) {
    Write(1, Winnable());
    LevelData shared = Winnable();
    // Shares cell (1, 0) with the second red of the first row.
    shared.tunnels = {TunnelAt(1, 0, 2, {DinosaurColor::Red})};
    Write(2, shared);
    Write("level_3", "{ not json");
    Open();
    const LevelData before = grid->GetLevelData();
    Choose("LevelSelector", "level_2");
    EXPECT_NE(Text("StatusText").find("two objects on cell (1, 0)"), std::string::npos) << Text("StatusText");
    EXPECT_EQ(grid->GetLevelData(), before);  // the preview stays on level_1
    // Uses the plain button because the Edit helper would fail on a level that does not open.
    Click("EditButton");                        // and level_2 is not opened over it
    EXPECT_FALSE(editor->OnEditingScreen());
    Choose("LevelSelector", "level_3");
    EXPECT_NE(Text("StatusText").find("level_3 cannot be opened"), std::string::npos) << Text("StatusText");
    // A refused file changes neither the preview nor the current name, so later actions still
    // concern level_1.
    EXPECT_EQ(editor->currentLevelName, "level_1");
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(EditorTest, SaveValidatesWritesAtomicallyAndKeepsTheEditOnFailure) {
    LevelData noShips = Winnable();
    noShips.busSequence.clear();
    Write(1, noShips);
    Open();
    Edit("level_1");
    // Both sides of the later comparison go through the same parser and writer, so they differ
    // only when the saved content does.
    const std::string before = game::LevelJson::ToJson(ReadLevel("level_1"), true);
    Click("SaveButton");
    EXPECT_EQ(Text("SaveFailedText"), "Save Failed:\n\xEF\xBF\xBD Level must have at least one ship");
    EXPECT_EQ(game::LevelJson::ToJson(ReadLevel("level_1"), true), before);
    Click("CloseSaveFailed");

    // Tiles off the grid: refused by the validator, kept in the edit.
    Click("ShipsButton");
    Click("AddNewShipButton");
    Click("BackShipsButton");
    Click("SizeButton");
    // Two columns leave the dinosaur at (2, 0) outside the board while the record still holds it.
    Slide("WidthSlider", 2);
    Click("ApplySizeButton");
    // With the verdict in, the save is answered in the click itself instead of waiting for the
    // solver.
    WaitForVerdict();
    Click("SaveButton");
    EXPECT_EQ(Text("SaveFailedText").rfind("Save Failed:\n", 0), 0u) << Text("SaveFailedText");
    EXPECT_EQ(grid->GetLevelData().dinosaurs.size(), 3u);
    Click("CloseSaveFailed");
    // Takes back the resize alone. The ship added before it stays, which makes the level fit to
    // save from here on.
    Click("UndoButton");

    // A write that fails (a full disk, whoever runs the test): the reason shown, the edit and the
    // old file kept.
    const fs::path folder = content.root() / "Assets/Resources/Levels";
    WaitForVerdict();
    {
        // Sixteen bytes are fewer than any level's JSON here, so the write breaks off partway. The
        // braces lift the limit again before the editor is used further.
        testing_support::ScopedFileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        Click("SaveButton");
    }
    EXPECT_EQ(Text("SaveFailedText").rfind("Save Failed:\n", 0), 0u) << Text("SaveFailedText");
    // Checks that some reason follows the heading without fixing its words, which depend on the
    // system.
    EXPECT_GT(Text("SaveFailedText").size(), std::string("Save Failed:\n").size());
    EXPECT_TRUE(editor->HasUnsavedChanges());
    EXPECT_EQ(game::LevelJson::ToJson(ReadLevel("level_1"), true), before);
    Click("CloseSaveFailed");
    // The same edit is saved again with no change in between, which shows that the failure left it
    // whole.
    Click("SaveButton");
    EXPECT_EQ(Text("SaveFailedText"), "Successfully Saved!");
    EXPECT_EQ(ReadLevel("level_1").busSequence.size(), 1u);
    EXPECT_FALSE(editor->HasUnsavedChanges());
    for (const auto& entry : fs::directory_iterator(folder))  // no temporary left behind
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(EditorTest, TheVerdictNamesTapsOrRefusesAndAnUnwinnableSaveNeedsAConfirmation) {
    // One column, no bench: the red in front goes first, then the blue behind it.
    LevelData level = Level(1, 2, {Dino(0, 0, DinosaurColor::Red), Dino(0, 1, DinosaurColor::Blue)});
    level.busSequence = {ShipData{DinosaurColor::Red, 0, 1}, ShipData{DinosaurColor::Blue, 1, 1}};
    // Without a bench, a dinosaur that no ship wants has nowhere to wait, so the order of the two
    // colours decides whether the level can be won.
    level.benchSlots = 0;
    Write(1, level);
    Open();
    Edit("level_1");
    WaitForVerdict();
    EXPECT_EQ(Text("ValidationText"), "Ready to save");
    EXPECT_EQ(Text("VerdictText"), "Winnable in 2 taps");

    // Swap the colours: the blue in front can go nowhere, the red behind it never gets out.
    for (auto [y, colour] : {std::pair{0, "Blue"}, std::pair{1, "Red"}}) {
        TapCell(0, y);
        Click("ConfigButton");
        Choose("PassengerColorSelector", colour);
    }
    WaitForVerdict();
    // Being valid and being winnable are judged apart: the colours still match the ships, so the
    // validator is content and the solver alone objects.
    EXPECT_EQ(Text("ValidationText"), "Ready to save");
    EXPECT_EQ(Text("VerdictText"), "Cannot be won");
    const std::string before = game::LevelJson::ToJson(ReadLevel("level_1"), true);
    Click("SaveButton");
    ASSERT_TRUE(Shown("UnwinnablePopup"));
    EXPECT_EQ(Text("UnwinnableText"), "level_1 cannot be won. Save it anyway?");
    Click("CancelSaveButton");
    // Cancelling the question leaves the file as it was. The next Save asks again, and this time
    // it is confirmed.
    EXPECT_EQ(game::LevelJson::ToJson(ReadLevel("level_1"), true), before);
    Click("SaveButton");
    Click("SaveAnywayButton");
    EXPECT_EQ(Text("SaveFailedText"), "Successfully Saved!");
    EXPECT_EQ(ReadLevel("level_1"), grid->GetLevelData());
    Click("CloseSaveFailed");

    // A search that runs out of room proves nothing.
    editor->solverOptions.stateBudget = 1;
    Click("UndoButton");
    WaitForVerdict();
    EXPECT_EQ(Text("VerdictText"), "No verdict until the level is valid");  // two blues for one blue stage
    // Back at red in front of blue, which was proved winnable in two taps above. With a budget of
    // one state the answer is neither yes nor no.
    Click("UndoButton");
    WaitForVerdict();
    EXPECT_EQ(Text("VerdictText"), "Too big to prove");
}

// ---------------------------------------------------------------------------------------------
// History and leaving

TEST_F(EditorTest, UndoAndRedoWalkEveryKindOfEditAndLoadingClearsThem) {
    Write(1, Winnable());
    Open();
    Edit("level_1");
    const LevelData start = grid->GetLevelData();
    // Holds the record after each edit with the start at index 0, so steps[i] is what i edits
    // should give and there is one undo fewer than there are entries.
    std::vector<LevelData> steps{start};
    TapCell(1, 1);
    Click("Tunnel");
    steps.push_back(grid->GetLevelData());
    Click("ConfigButton");
    Choose("OrientationSelector", "Right");
    steps.push_back(grid->GetLevelData());
    Click("ShipsButton");
    Click("AddNewShipButton");
    steps.push_back(grid->GetLevelData());
    // Moving the slider and applying it make one step together. The ship added just before is a
    // step of its own.
    Slide("TimeLimitSlider", 120);
    Click("ApplyShipsButton");
    steps.push_back(grid->GetLevelData());
    Click("SizeButton");
    Slide("HeightSlider", 5);
    Click("ApplySizeButton");
    steps.push_back(grid->GetLevelData());
    ASSERT_EQ(editor->UndoCount(), steps.size() - 1);
    // Compares first and lowers afterwards, so with six entries it visits 4 down to 0 and the
    // unsigned index is not used after it wraps.
    for (size_t i = steps.size() - 1; i-- > 0;) {
        Click("UndoButton");
        EXPECT_EQ(grid->GetLevelData(), steps[i]) << "undo to step " << i;
    }
    // Undoing back to the loaded state counts as unchanged, even though the redo history is still
    // full.
    EXPECT_FALSE(editor->HasUnsavedChanges());
    for (size_t i = 1; i < steps.size(); ++i) {
        Click("RedoButton");
        EXPECT_EQ(grid->GetLevelData(), steps[i]) << "redo to step " << i;
    }
    Click("UndoButton");
    TapCell(0, 2);
    Click("Passenger");  // a new edit forgets what could be redone
    EXPECT_EQ(editor->RedoCount(), 0u);

    // At least a hundred steps back.
    for (int i = 0; i < 110; ++i) {
        // Column and button repeat at different rates, so a cell gets the other kind at its next
        // turn: column 0 becomes a hole at 0, a cell at 3, a hole at 6. An early press may find
        // its kind already there, so 110 rounds are asked to give at least 100 steps.
        TapCell(i % 3, 2);
        Click(i % 2 ? "EmptyCell" : "InvalidCell");
    }
    EXPECT_GE(editor->UndoCount(), 100u);
    Click("BackToSelectionButton");
    Click("UnsavedDiscardButton");
    // The level is still chosen on the selection screen, so it can be opened again without the
    // list.
    Click("EditButton");
    EXPECT_EQ(editor->UndoCount(), 0u);
    EXPECT_EQ(grid->GetLevelData(), start);
}

TEST_F(EditorTest, UndoAndRedoKeysDoWhatTheButtonsDo) {
    Write(1, Winnable());
    Open();
    Edit("level_1");
    const LevelData start = grid->GetLevelData();
    TapCell(1, 1);
    Click("InvalidCell");
    const LevelData holed = grid->GetLevelData();
    // A queued key is handled in the next frame, hence the step.
    const auto press = [&](engine::Key key) {
        world.input().QueueKey(key);
        platform.Step();
    };
    press(engine::Key::Undo);
    EXPECT_EQ(grid->GetLevelData(), start);
    // A key with no history left does nothing and leaves the redo entry in place, as the next
    // press shows.
    press(engine::Key::Undo);  // nothing more to undo
    EXPECT_EQ(grid->GetLevelData(), start);
    press(engine::Key::Redo);
    EXPECT_EQ(grid->GetLevelData(), holed);
    EXPECT_EQ(editor->RedoCount(), 0u);

    // Back: asks about the unsaved hole, closes the question, then asks again.
    press(engine::Key::Back);
    EXPECT_TRUE(Shown("UnsavedPopup"));
    press(engine::Key::Back);
    EXPECT_FALSE(Shown("Popups"));
    EXPECT_TRUE(editor->OnEditingScreen());
    press(engine::Key::Back);
    Click("UnsavedDiscardButton");
    EXPECT_FALSE(editor->OnEditingScreen());
}

// The "Save changes?" question keeps its answer: undo and redo keys wait while a popup is open, so
// the leave it was asked for is never left behind for a later save to carry out.
TEST_F(EditorTest, UndoAndRedoWaitWhileAPopupIsOpen) {
    Write(1, Winnable());
    Open();
    Edit("level_1");
    TapCell(1, 1);
    Click("InvalidCell");
    const LevelData holed = grid->GetLevelData();
    Click("BackToSelectionButton");
    ASSERT_TRUE(Shown("UnsavedPopup"));
    // The hole can be undone at this point, so an undo let through would change the record at
    // once.
    for (engine::Key key : {engine::Key::Undo, engine::Key::Redo}) {
        world.input().QueueKey(key);
        platform.Step();
        EXPECT_TRUE(Shown("UnsavedPopup"));
        EXPECT_EQ(grid->GetLevelData(), holed);
    }
    Click("UnsavedCancelButton");
    EXPECT_TRUE(editor->OnEditingScreen());
    world.input().QueueKey(engine::Key::Undo);  // with the question answered, undo works again
    platform.Step();
    EXPECT_NE(grid->GetLevelData(), holed);
}

TEST_F(EditorTest, LeavingWithUnsavedChangesAsks) {
    Write(1, Winnable());
    Open();
    struct Case {
        const char* answer;
        bool leaves;
        bool saved;
    };
    for (const Case& c : {Case{"UnsavedCancelButton", false, false}, Case{"UnsavedDiscardButton", true, false},
                          Case{"UnsavedSaveButton", true, true}}) {
        Edit("level_1");
        TapCell(1, 2);
        Click("InvalidCell");
        const LevelData edited = grid->GetLevelData();
        Click("BackToSelectionButton");
        ASSERT_TRUE(Shown("UnsavedPopup")) << c.answer;
        EXPECT_EQ(Text("UnsavedText"), "Save changes to level_1?");
        // The save then happens within the click, and the level is left right away.
        if (std::string(c.answer) == "UnsavedSaveButton") WaitForVerdict();
        Click(c.answer);
        for (int i = 0; i < 3000 && editor->VerdictPending(); ++i) platform.Step();
        EXPECT_EQ(!editor->OnEditingScreen(), c.leaves) << c.answer;
        EXPECT_EQ(ReadLevel("level_1") == edited, c.saved) << c.answer;
        // After cancelling, the hole is undone and the screen left, because the next round's Edit
        // needs the selection screen.
        if (editor->OnEditingScreen()) {
            Click("UndoButton");
            Click("BackToSelectionButton");  // nothing unsaved: no question
            EXPECT_FALSE(editor->OnEditingScreen());
        }
        // Puts the unedited file back for the next round, which reads it again when it opens the
        // level.
        Write(1, Winnable());
    }
}

// Closing the game's window (the window asks the world, as here) holds back while edits are unsaved.
TEST_F(EditorTest, ClosingTheWindowWithUnsavedEditsAsksFirst) {
    Write(1, Winnable());
    Open();
    EXPECT_TRUE(world.AskToQuit()) << "nothing to lose on the selection screen";
    const auto before = ReadLevel("level_1");
    Edit("level_1");
    EXPECT_TRUE(world.AskToQuit()) << "nothing edited yet";
    TapCell(1, 2);
    Click("InvalidCell");
    // The refusal and the question belong together: the quit is put off until the question is
    // answered.
    EXPECT_FALSE(world.AskToQuit());
    ASSERT_TRUE(Shown("UnsavedPopup"));
    EXPECT_EQ(Text("UnsavedText"), "Save changes to level_1?");
    Click("UnsavedCancelButton");
    EXPECT_FALSE(world.IsQuitRequested());
    EXPECT_TRUE(editor->OnEditingScreen());
    // Asked a second time, since cancelling dropped the first request and did not merely hide the
    // popup.
    EXPECT_FALSE(world.AskToQuit());
    Click("UnsavedDiscardButton");
    // Discarding carries out the quit that was held back, without another call to AskToQuit.
    EXPECT_TRUE(world.IsQuitRequested());
    EXPECT_EQ(ReadLevel("level_1"), before) << "discarded, not saved";
}

// ---------------------------------------------------------------------------------------------
// Test-play and closing

TEST_F(EditorTest, TestPlayPlaysTheUnsavedLevelAndComesBackToTheSameState) {
    Write(1, Winnable());
    Write(2, Winnable());
    // The player's saved place is a level other than the one being edited, so a test-play that
    // touched it would show.
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 2);
    Open();
    Edit("level_1");
    TapCell(2, 2);
    Click("Passenger");
    Click("ConfigButton");
    Choose("PassengerColorSelector", "Blue");
    const LevelData edited = grid->GetLevelData();
    Click("PlayButton");
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    platform.Step();
    auto* level = world.FindFirstObjectOfType<game::LevelController>();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->GetLevelData(), nullptr);
    EXPECT_EQ(*level->GetLevelData(), edited);  // the unsaved level, not the file
    game::GameManager::Instance()->OpenMainMenu();
    // The first step brings the editor's scene back and the second lets it run a frame. Hook must
    // follow, because the editor from before the play is gone.
    platform.Step();
    ASSERT_EQ(world.activeSceneName(), game::kLevelEditorScene);
    platform.Step();
    Hook();
    EXPECT_TRUE(editor->OnEditingScreen());
    EXPECT_EQ(editor->currentLevelName, "level_1");
    EXPECT_EQ(grid->GetLevelData(), edited);
    EXPECT_TRUE(editor->HasUnsavedChanges());
    EXPECT_EQ(editor->selectedTilePosition, (std::optional<Vector2Int>{Vector2Int{2, 2}}));
    // Two edits were made, placing the dinosaur and colouring it. Taps and opening the panel are
    // not counted.
    EXPECT_EQ(editor->UndoCount(), 2u);
    EXPECT_EQ(engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 0), 2);  // the player's place is untouched
    EXPECT_NE(ReadLevel("level_1"), edited);
}

TEST_F(EditorTest, ClosingRenumbersTheFilesAndOpensTheMainMenu) {
    // The gaps are the point: with level_8 added, the files 1, 3, 7 and 8 become 1, 2, 3 and 4.
    for (int n : {1, 3, 7}) Write(n, Winnable());
    Open();
    Click("AddButton");  // level_8
    Click("BackToMenuButton");
    platform.Step();
    EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    // The number inside each record has to follow the new file name, not just the name itself.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(ReadLevel("level_" + std::to_string(n)).levelNumber, n);
    EXPECT_FALSE(fs::exists(LevelPath("level_7")));
    EXPECT_FALSE(fs::exists(LevelPath("level_8")));
}

}  // namespace
}  // namespace game_test
