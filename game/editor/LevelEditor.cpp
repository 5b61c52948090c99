/*
 * Runs the level editor as two screens in one scene: a list with a board preview, and an editing
 * screen. The grid holds the board being edited and currentLevel holds the saved record, so
 * unsaved work is the difference between the two. Board changes pass through Edit, which keeps
 * undo history and then restarts validation and the background solver. Update polls that solver
 * every frame, and its answer also decides how a waiting save goes on. Leaving, saving and
 * quitting share pendingLeave_, which carries the wish to leave across the popups until
 * FinishLeave acts on it.
 */
#include "game/editor/LevelEditor.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "engine/Input.h"
#include "engine/Log.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelFiles.h"
#include "game/gameplay/grid/cells/CellBase.h"
#include "game/gameplay/grid/cells/GridTile.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/grid/objects/Tunnel.h"
#include "game/scenes/Scenes.h"
#include "game/solver/BackgroundSolver.h"

namespace game {

using engine::ButtonElement;
using engine::DisplayStyle;
using engine::DropdownField;
using engine::EnumField;
using engine::Label;
using engine::SliderInt;
using engine::Toggle;
using engine::VisualElement;

namespace {

// An entry's position equals its enum value, which is why the int of a color field can be cast
// straight back to DinosaurColor.
std::vector<std::string> ColorNames() {
    std::vector<std::string> names;
    for (int i = 0; i < DINOSAUR_COLOR_COUNT; ++i) names.push_back(ToString(static_cast<DinosaurColor>(i)));
    return names;
}

// Built in enum order for values 0 to 3, so the int a field holds is also the orientation passed
// to the grid.
std::vector<std::string> OrientationNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back(ToString(static_cast<TunnelOrientation>(i)));
    return names;
}

// "2: Green" for entry 2 of a queue or a ship list.
std::string EntryText(size_t index, DinosaurColor color) { return std::to_string(index) + ": " + ToString(color); }

// The whole number before the first ':' of an entry.
std::optional<int> EntryNumber(const std::string& text) {
    const size_t colon = text.find(':');
    // A colon at position 0 leaves no digits to read, so ": Green" is refused like a text with no
    // colon at all.
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    int value = 0;
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + colon, value);
    // The parse must end exactly at the colon: "2: Green" gives 2, while "2x: Green" stops at the
    // x and gives nothing, as does a number too large for an int. A minus sign is accepted, so
    // callers test for negative numbers themselves.
    if (ec != std::errc() || stop != text.data() + colon) return std::nullopt;
    return value;
}

// Keeps the first error line logged while it lives: the reader's own words for a broken file.
class FirstError : public engine::LogSink {
public:
    void Write(engine::LogLevel level, std::string_view text) override {
        // Later errors are dropped once one is held, and levels other than Error are ignored.
        if (level == engine::LogLevel::Error && first.empty()) first = text;
    }
    std::string first;
};

// The cell a record puts two objects on, if any.
std::optional<Vector2Int> SharedCell(const LevelData& level) {
    // One set serves both loops, so a dinosaur and a tunnel on (2, 3) clash just as two dinosaurs
    // would. The insert reports false for a cell already in the set, and that cell is returned.
    std::set<Vector2Int> taken;
    for (const auto& d : level.dinosaurs)
        if (!taken.insert({d.x, d.y}).second) return Vector2Int{d.x, d.y};
    for (const auto& t : level.tunnels)
        if (!taken.insert({t.x, t.y}).second) return Vector2Int{t.x, t.y};
    return std::nullopt;
}

// The first `count` lines of a message, and how many more there are (the save popup lists them all):
// the panel keeps its height, so the board above it never moves.
std::string FirstLines(const std::string& message, int count) {
    // npos also means that no newline has been found yet, which makes the first search start at 0
    // instead of at end + 1.
    size_t end = std::string::npos;  // the newline after line `count`
    for (int i = 0; i < count; ++i) {
        end = message.find('\n', end == std::string::npos ? 0 : end + 1);
        if (end == std::string::npos) return message;
    }
    // Counting starts on the cut newline itself, since each newline from there on begins one
    // hidden line. With "a\nb\nc\nd" and a count of 2, the cut is at the second newline, two
    // newlines are counted, and the result is "a\nb (+2 more on Save)".
    const auto more = std::count(message.begin() + static_cast<std::ptrdiff_t>(end), message.end(), '\n');
    return message.substr(0, end) + " (+" + std::to_string(more) + " more on Save)";
}

}  // namespace

// The solver exists from construction on, and RefreshChecks relies on that by using it without a
// null test.
LevelEditor::LevelEditor() : solver_(std::make_unique<BackgroundSolver>()) {}
// Defined here, where BackgroundSolver is a complete type, because unique_ptr needs the full type
// to delete it.
LevelEditor::~LevelEditor() = default;

// ---------------------------------------------------------------------------------------------
// Element helpers

VisualElement* LevelEditor::Find(const char* name) const {
    // Gives null when the document, its root or the element is absent. Elements are looked up by
    // name on each use and not stored in members, so switching layouts leaves no stale pointer
    // behind.
    VisualElement* root = document ? document->rootVisualElement() : nullptr;
    return root ? root->Q(name) : nullptr;
}

// The template body lives in this source file, so it can be instantiated implicitly only from
// here. Callers must test the result for null.
template <typename T>
T* LevelEditor::FindAs(const char* name) const {
    VisualElement* root = document ? document->rootVisualElement() : nullptr;
    return root ? root->Query<T>(name) : nullptr;
}

// A name the current layout lacks is skipped quietly, so shared code may write a label that only
// one of the screens has.
void LevelEditor::SetText(const char* name, const std::string& text) {
    if (VisualElement* e = Find(name)) e->text = text;
}

// Accepts null so that the result of Find can be passed straight in. Opacity is put back to 1
// because HideDeleteConfirmation sets it to 0, and a box shown again would otherwise stay
// invisible.
void LevelEditor::Show(VisualElement* element, bool shown) {
    if (!element) return;
    element->display = shown ? DisplayStyle::Flex : DisplayStyle::None;
    element->opacity = 1.0f;
}

void LevelEditor::OnClick(const char* name, std::function<void()> handler) {
    if (auto* button = FindAs<ButtonElement>(name))
        button->RegisterClicked([this, handler = std::move(handler)] {
            // The frame is marked before the handler runs, because the handler may close a popup
            // or swap the layout, and the board must already be ignoring this frame's tap by then.
            MarkUiAction();
            handler();
        });
}

// A click that closes a popup or a list in the frame it lands uncovers the board under the pointer:
// that same frame's tap on a cell belongs to the click, not to the board.
void LevelEditor::MarkUiAction() { uiActionFrame_ = world().frameCount(); }

void LevelEditor::SetStatus(const std::string& text) { SetText("StatusText", text); }

// Portrait screens keep the board above the tools, landscape ones beside them; popups stay inside
// a narrow window.
void LevelEditor::FitToScreen() {
    VisualElement* root = document ? document->rootVisualElement() : nullptr;
    VisualElement* tools = Find("ToolPanel");
    if (!root || !tools) return;
    // A big screen draws the panel larger, so its text reads at least as large as the game's HUD:
    // the panel is laid out at the screen's size over the scale.
    const float screenW = static_cast<float>(world().screenWidth()), screenH = static_cast<float>(world().screenHeight());
    // A 1080 x 1920 screen gives min(2, 3) = 2, and 1920 x 1080 gives min(3.56, 1.69) = 1.69. The
    // floor of 1 keeps small windows from shrinking the panel.
    if (document) document->panelScale = std::max(1.0f, std::min(screenW / 540.0f, screenH / 640.0f));
    // Width in panel units, not screen pixels: 1080 pixels at scale 2 leave 540. The widths set
    // below are in these units.
    const float width = screenW / (document ? document->panelScale : 1.0f);
    // A square screen counts as portrait, since the comparison is strict.
    const bool wide = world().screenWidth() > world().screenHeight();
    // Beside the board there is room for the checks at the panel's own text size.
    if (VisualElement* checks = Find("Checks")) checks->style.height = engine::Length::Px(wide ? 96.0f : 78.0f);
    for (const char* name : {"ValidationText", "VerdictText"})
        if (VisualElement* label = Find(name)) label->style.fontSize = wide ? 17.0f : 14.0f;
    root->style.flexDirection = wide ? engine::FlexDirection::Row : engine::FlexDirection::Column;
    // For 1920 x 1080 the panel is about 1138 units wide, 36% of that is 410, and the clamp raises
    // it to 420.
    tools->style.width = wide ? engine::Length::Px(std::clamp(width * 0.36f, 420.0f, 620.0f)) : engine::Length::Auto();
    // Room kept for the delete question under a portrait board, so the preview stays put when it opens.
    if (VisualElement* confirm = Find("ConfirmArea"))
        confirm->style.height = wide ? engine::Length::Auto() : engine::Length::Px(108.0f);
    // A panel 360 units wide gets 344-unit popups, which leaves 16 units free; from 436 units up
    // they stay at 420.
    for (const char* name : {"SizeEditPopup", "ShipEditPopup", "SaveFailedPopup", "UnsavedPopup", "UnwinnablePopup"})
        if (VisualElement* popup = Find(name)) popup->style.width = engine::Length::Px(std::min(420.0f, width - 16.0f));
}

// ---------------------------------------------------------------------------------------------
// Frame

// At creation, so the first frame already shows a screen (a click right after the scene opens finds it).
void LevelEditor::Awake() {
    // A save or a renumbering cut short by a kill left its temporary file in the level folder.
    LevelValidator::RemoveStaleLevelTemporaries(LevelFiles::Folder());
    // Closing the window with unsaved edits asks first, as leaving the editing screen does.
    world().SetQuitGuard([this] {
        // Returning true lets the window close. Returning false holds it open while the
        // unsaved-changes popup asks, and the quit is then requested again from FinishLeave.
        if (screen_ != Screen::Editing || !HasUnsavedChanges()) return true;
        RequestLeave(Leave::QuitGame);
        return false;
    });
    // The selection screen draws its preview on this same grid, so a tap there must not open tile
    // options.
    if (grid) grid->OnTileSelected.Add([this](Vector2Int p) {
        if (screen_ == Screen::Editing && uiActionFrame_ != world().frameCount()) ShowTileOptions(p);
    });
    // Back from a test-play: the same level, edits, history and selection.
    if (auto* back = world().FindFirstObjectOfType<EditorTrialReturn>(true)) {
        // Copied by value, because the object that owns the state is destroyed on the next line
        // and the state is still read after that.
        const EditorState state = back->state;
        world().Destroy(&back->gameObject());
        // This loads the file's version and clears the history, so the kept state has to be put
        // back after it and not before.
        OpenLevelEditing(state.levelName);
        // The name matches only if the file could be loaded. Otherwise the kept edits are not laid
        // over whatever the grid holds.
        if (grid && currentLevelName == state.levelName) {
            // The saved record comes back too, so the unsaved mark still compares the board with
            // what was last written, not with the board that was played.
            currentLevel = state.saved;
            undo_ = state.undo;
            redo_ = state.redo;
            grid->ConstructGrid(state.edited);
            if (state.selected) ShowTileOptions(*state.selected);
            // The checks begun while opening were for the file's board; these replace them with
            // checks of the restored edits.
            RefreshChecks();
            UpdateTitle();
        }
        return;
    }
    OpenLevelSelection("");
}

void LevelEditor::Update() {
    // Run each frame so a resized or rotated window is followed. Both Open methods also call it
    // directly, so a new layout is fitted before it is first shown.
    FitToScreen();
    const engine::InputState& input = world().input();
    // No screen or popup test is needed here, since Undo and Redo make those tests themselves.
    if (input.GetKeyDown(engine::Key::Undo)) Undo();
    if (input.GetKeyDown(engine::Key::Redo)) Redo();
    if (input.GetKeyDown(engine::Key::Back)) {
        // Back closes what is open first; on the editing screen it then leaves, asking as the button does.
        if (screen_ == Screen::Editing && Find("Popups") && Find("Popups")->display == DisplayStyle::Flex) {
            // Back on a popup counts as a cancel: the leave it was asking about is forgotten along
            // with a save waiting for the solver.
            pendingLeave_ = Leave::None;
            saveWaitsForVerdict_ = false;
            HidePopups();
        } else if (screen_ == Screen::Editing) {
            RequestLeave(Leave::ToSelection);
        } else {
            HideDeleteConfirmation();
        }
    }
    // The solver's answer is taken up here, so verdict texts and a resumed save happen during a
    // frame's update.
    PollVerdict();
}

void LevelEditor::OnDestroy() {
    // The guard captures this object, so it has to be removed before the object goes away.
    world().SetQuitGuard({});
    if (solver_) solver_->Cancel();
}

// ---------------------------------------------------------------------------------------------
// 1. Selection screen

void LevelEditor::OpenLevelSelection(const std::string& selectLevelName) {
    if (grid) grid->IsInEditMode = false;
    // With this set, HasUnsavedChanges is false, so the quit guard lets the window close from the
    // list without asking.
    screen_ = Screen::Selection;
    if (!document || !levelSelection) {
        engine::Log::Error("LevelEditor: the level selection layout is missing");
        return;
    }
    // The lookups and click handlers below work on the layout set here, so this comes before them.
    document->SetLayout(*levelSelection);
    FitToScreen();
    HideDeleteConfirmation();
    // Loading the chosen level writes the status line, so this runs before the notice about shared
    // numbers at the end, which would otherwise be overwritten.
    RefreshLevelList(-1, selectLevelName);

    OnClick("AddButton", [this] { CreateLevel(); });
    OnClick("RemoveButton", [this] {
        if (auto* selector = FindAs<DropdownField>("LevelSelector"); selector && !selector->value().empty())
            ShowDeleteConfirmation(selector->value());
    });
    OnClick("AcceptButton", [this] {
        // The name is filled in only while the question is open, so an accept without a question
        // deletes nothing.
        if (!levelToDelete.empty()) DeleteLevel(levelToDelete);
    });
    OnClick("BackButton", [this] { HideDeleteConfirmation(); });
    OnClick("BackToMenuButton", [this] { CloseLevelEditor(); });
    OnClick("EditButton", [this] {
        auto* selector = FindAs<DropdownField>("LevelSelector");
        if (!selector || selector->value().empty()) return;
        // Read again, not the preview: a file changed on disk since is never written over unseen. A
        // level that did not load is never opened under its name over another level's board.
        if (!LoadLevel(selector->value())) return;
        OpenLevelEditing(selector->value());
    });
    if (auto* selector = FindAs<DropdownField>("LevelSelector"))
        selector->RegisterValueChanged([this](const std::string&, const std::string& next) {
            if (!next.empty()) LoadLevel(next);
        });
    // Two files for one number are one level twice over: said at once, and never renumbered apart.
    if (const std::vector<std::string> shared = LevelFiles::SharedNumbers(); !shared.empty())
        SetStatus("Two files for one level: " + shared.front() + " - keep one");
}

// Picks the entry to show in this order: the requested name if it is listed, then the previous
// position, then the first entry. After deleting position 4 of five levels, min(4, 3) selects the
// new last one; after deleting position 1, the level that followed it moves into that place and is
// selected.
void LevelEditor::RefreshLevelList(int previousIndex, const std::string& selectLevelName) {
    auto* selector = FindAs<DropdownField>("LevelSelector");
    if (!selector) return;
    const std::vector<std::string> names = LevelFiles::ListNames();
    selector->choices = names;
    std::string chosen;
    if (!selectLevelName.empty() && std::find(names.begin(), names.end(), selectLevelName) != names.end())
        chosen = selectLevelName;
    else if (previousIndex >= 0 && !names.empty())
        chosen = names[static_cast<size_t>(std::min<int>(previousIndex, static_cast<int>(names.size()) - 1))];
    else if (!names.empty())
        chosen = names.front();
    // Set quietly because the load follows explicitly; a notification would load the same level a
    // second time once the change handler is attached.
    selector->SetValueWithoutNotify(chosen);
    if (!chosen.empty()) LoadLevel(chosen);
    if (names.empty()) SetStatus("No levels yet: press New level");
}

// Returns true only when the named level has become the current one. Reading, parsing and the cell
// check all come before the first assignment, so a failure leaves the previous name, record,
// history and board untouched and only changes the status line.
bool LevelEditor::LoadLevel(const std::string& levelName) {
    std::string error;
    const std::optional<std::string> text = LevelFiles::ReadText(levelName, error);
    if (!text) {
        SetStatus(error);
        return false;
    }
    auto sink = std::make_shared<FirstError>();
    // The sink is attached around the parse alone, so the message it catches belongs to this file
    // and not to other work.
    engine::Log::AddSink(sink);
    std::optional<LevelData> level = LevelJson::FromJson(*text, "Levels/" + levelName);
    engine::Log::RemoveSink(sink);
    if (!level) {
        SetStatus(levelName + " cannot be opened: " + (sink->first.empty() ? "it is not a level file" : sink->first));
        return false;
    }
    // A file can parse well and still put two objects on one cell, so this is refused before the
    // grid is rebuilt.
    if (const auto cell = SharedCell(*level)) {
        SetStatus(levelName + " cannot be opened: two objects on cell " + cell->ToString());
        return false;
    }
    currentLevelName = levelName;
    currentLevel = *level;
    undo_.clear();
    redo_.clear();
    if (grid) grid->ConstructGrid(currentLevel);
    // The board's own record is the saved one: a file that lists a hole twice is no edit.
    if (grid && grid->HasLevel()) currentLevel = grid->GetLevelData();
    // Gives, for example, "level_3: 7 x 9, 1 ship, 90 s". The time is cut to whole seconds, so
    // 12.5 shows as 12.
    SetStatus(levelName + ": " + std::to_string(currentLevel.gridSize.x) + " x " + std::to_string(currentLevel.gridSize.y) +
              ", " + std::to_string(currentLevel.busSequence.size()) + (currentLevel.busSequence.size() == 1 ? " ship, " : " ships, ") + std::to_string(static_cast<int>(currentLevel.timeLimit)) + " s");
    return true;
}

void LevelEditor::CreateLevel() {
    const std::optional<int> number = LevelFiles::NextNumber();
    if (!number) {
        SetStatus("No level number is free: level_" + std::to_string(LevelFiles::MAX_NUMBER) + " is the last there can be");
        return;
    }
    const std::string name = "level_" + std::to_string(*number);
    std::string error;
    // The new file is written at once with a default LevelData, so the level exists on disk before
    // it is ever edited.
    if (!LevelFiles::Create(name, LevelJson::ToJson(LevelData{}, true), error)) {
        SetStatus("Could not create " + name + ": " + error);
        return;
    }
    RefreshLevelList(-1, name);
    // Written after the refresh, because loading the new level puts its own summary in the same
    // status line.
    SetStatus("Created " + name);
}

void LevelEditor::ShowDeleteConfirmation(const std::string& levelName) {
    // The name is fixed when the question opens, so accepting deletes the level the label names
    // even if the dropdown has moved on since.
    levelToDelete = levelName;
    VisualElement* box = Find("ConfirmationBox");
    Show(box, true);
    SetText("ConfirmationLabel", "Are you sure to delete " + levelName + "?");
}

void LevelEditor::HideDeleteConfirmation() {
    // Hidden boxes take no clicks: opacity alone would leave an invisible Delete button.
    if (VisualElement* box = Find("ConfirmationBox")) {
        box->opacity = 0.0f;
        box->display = DisplayStyle::None;
    }
    // With no name held, the accept handler has nothing to delete.
    levelToDelete.clear();
}

void LevelEditor::DeleteLevel(const std::string& levelNameIn) {
    // A copy: the name asked for may be the confirmation's own, which closing it clears.
    const std::string levelName = levelNameIn;
    if (levelName.empty()) return;
    // The position is found before the file goes, because afterwards the list no longer has the
    // name. If it stays at -1, the refresh falls back to the first entry.
    int previousIndex = -1;
    if (auto* selector = FindAs<DropdownField>("LevelSelector")) {
        const auto it = std::find(selector->choices.begin(), selector->choices.end(), levelName);
        if (it != selector->choices.end()) previousIndex = static_cast<int>(it - selector->choices.begin());
    }
    std::string error;
    const bool deleted = LevelFiles::Delete(levelName, error);
    // Stars are kept by level number for the player's own folder, so they are forgotten only there
    // and only once the file is really gone.
    if (deleted && LevelFiles::Folder() == GameManager::MyLevelsFolder())
        if (const auto number = LevelFiles::NumberOf(levelName)) GameManager::ForgetMyLevelStars(*number);
    HideDeleteConfirmation();
    RefreshLevelList(previousIndex, "");
    // Last on purpose: the refresh loads another level, and its summary would cover the outcome.
    SetStatus(deleted ? "Deleted " + levelName : "Delete failed: " + error);
}

void LevelEditor::CloseLevelEditor() {
    if (solver_) solver_->Cancel();
    // With two files claiming one number, renumbering is skipped for the whole folder and the
    // files keep their names; the menu still opens.
    if (const std::vector<std::string> shared = LevelFiles::SharedNumbers(); !shared.empty()) {
        engine::Log::Warning("Level files not renumbered: two files for one level: " + shared.front());
    } else {
        const LevelValidator::RenumberReport report = LevelValidator::RenumberLevelFiles(LevelFiles::Folder());
        LevelFiles::NotifyChanged();  // the renumbering moved files
        if (LevelFiles::Folder() == GameManager::MyLevelsFolder()) {
            // The player's stars go where their levels went.
            std::vector<std::pair<int, int>> moves;
            // The report holds paths, so the folder and extension are stripped to get a name such
            // as "level_5" before its number is read. Names without a number and moves that keep
            // the number are left out.
            for (const auto& move : report.moved) {
                const auto from = LevelFiles::NumberOf(std::filesystem::path(move.from).stem().string());
                const auto to = LevelFiles::NumberOf(std::filesystem::path(move.to).stem().string());
                if (from && to && *from != *to) moves.emplace_back(*from, *to);
            }
            // Handed over as one list: if moves chain, such as 4 to 3 and 3 to 2, the receiver
            // sees both together.
            GameManager::MoveMyLevelStars(moves);
        }
    }
    if (GameManager* manager = Game::Manager()) manager->OpenMainMenu();
}

// ---------------------------------------------------------------------------------------------
// 2. Editing screen

void LevelEditor::OpenLevelEditing(const std::string& levelName) {
    if (!document || !levelEditing) {
        engine::Log::Error("LevelEditor: the level editing layout is missing");
        return;
    }
    // Set early because RefreshChecks and HasUnsavedChanges do nothing useful on any other screen,
    // and both are needed before this method ends.
    screen_ = Screen::Editing;
    document->SetLayout(*levelEditing);
    FitToScreen();
    // Start values set quietly: no handler may edit the level before the author does.
    const auto setEnum = [this](const char* name, std::vector<std::string> choices, int value) {
        if (auto* field = FindAs<EnumField>(name)) {
            field->choices = std::move(choices);
            field->SetValueWithoutNotify(value);
        }
    };
    // The choices are in enum order, so the int given here as the start value picks the matching
    // name.
    setEnum("PassengerColorSelector", ColorNames(), static_cast<int>(DinosaurColor::Red));
    setEnum("OrientationSelector", OrientationNames(), static_cast<int>(TunnelOrientation::Down));
    setEnum("TPassengerColorSelect", ColorNames(), static_cast<int>(DinosaurColor::Red));
    setEnum("ShipColorSelect", ColorNames(), static_cast<int>(DinosaurColor::Red));
    // The sliders reach every size the game plays and every time a level may hold.
    for (const char* name : {"WidthSlider", "HeightSlider"})
        if (auto* slider = FindAs<SliderInt>(name)) slider->SetRange(LevelLimits::MIN_GRID_SIZE, LevelLimits::MAX_GRID_SIZE);
    if (auto* slider = FindAs<SliderInt>("TimeLimitSlider")) slider->SetRange(kMinTimeSlider, kMaxTimeSlider);
    HidePopups();

    OnClick("CloseSaveFailed", [this] { HidePopups(); });
    OnClick("EmptyCell", [this] { SetTileType(TileType::Empty); });
    OnClick("InvalidCell", [this] { SetTileType(TileType::Invalid); });
    OnClick("Passenger", [this] { SetTileType(TileType::Dinosaur); });
    OnClick("Tunnel", [this] { SetTileType(TileType::Tunnel); });
    OnClick("ConfigButton", [this] { ShowObjectConfiguration(); });
    OnClick("BackToSelectionButton", [this] { RequestLeave(Leave::ToSelection); });
    OnClick("SaveButton", [this] { SaveCurrentLevel(); });
    OnClick("UndoButton", [this] { Undo(); });
    OnClick("RedoButton", [this] { Redo(); });
    OnClick("PlayButton", [this] { PlayCurrentLevel(); });
    OnClick("AddNewTPassenger", [this] { AddTunnelDinosaur(); });
    OnClick("RemovePassengerButton", [this] { RemoveTunnelDinosaur(); });
    OnClick("SetTPassengerColor", [this] { SetTunnelDinosaurColor(); });
    OnClick("SizeButton", [this] { ShowSizeEditor(); });
    OnClick("ApplySizeButton", [this] { ApplySize(); });
    OnClick("BackSizeButton", [this] { HidePopups(); });
    OnClick("ShipsButton", [this] { ShowShipEditor(); });
    OnClick("AddNewShipButton", [this] { AddShip(); });
    OnClick("RemoveShipButton", [this] { RemoveShip(); });
    OnClick("SetColorButton", [this] { SetShipColor(); });
    OnClick("ApplyShipsButton", [this] { ApplyShips(); });
    // A second at a time: a slider over an hour moves several seconds a pixel.
    for (const auto& button : {std::pair{"TimeMinus10Button", -10}, std::pair{"TimeMinus1Button", -1},
                               std::pair{"TimePlus1Button", 1}, std::pair{"TimePlus10Button", 10}})
        OnClick(button.first, [this, step = button.second] {
            // This moves the slider only. The level's time limit changes when ApplyShips runs, so
            // several presses become one undo step.
            if (auto* slider = FindAs<SliderInt>("TimeLimitSlider")) slider->SetValue(slider->value() + step);
        });
    OnClick("BackShipsButton", [this] { HidePopups(); });
    OnClick("UnsavedSaveButton", [this] {
        // HidePopups leaves pendingLeave_ as it is, and that is what lets the save below carry on
        // into the leave.
        HidePopups();
        SaveCurrentLevel();  // leaves once the save went through
    });
    OnClick("UnsavedDiscardButton", [this] {
        // Nothing needs to be rolled back when going to the list: opening it reads the selected
        // level from disk again, which replaces the edited board and its history.
        HidePopups();
        FinishLeave();
    });
    OnClick("UnsavedCancelButton", [this] {
        pendingLeave_ = Leave::None;
        HidePopups();
    });
    OnClick("SaveAnywayButton", [this] {
        HidePopups();
        // Writes directly, without asking for the verdict again. A pending leave is still held, so
        // it goes through after the write.
        WriteLevel();
    });
    OnClick("CancelSaveButton", [this] {
        // Declining the save also gives up the leave that asked for it, so a later save stays on
        // this screen.
        pendingLeave_ = Leave::None;
        HidePopups();
    });

    if (auto* field = FindAs<EnumField>("OrientationSelector"))
        field->RegisterValueChanged([this](const int&, const int& next) {
            MarkUiAction();
            // A non-null SelectedTunnel proves that the grid and the selected position both exist,
            // which makes the dereferences inside the edit valid.
            if (SelectedTunnel()) Edit([&] { grid->SetTunnelOrientation(*selectedTilePosition, next); });
        });
    if (auto* field = FindAs<EnumField>("PassengerColorSelector"))
        field->RegisterValueChanged([this](const int&, const int& next) {
            MarkUiAction();
            // The same test as for tunnels: a change in this field reaches the board only while
            // the selected tile holds a dinosaur.
            if (SelectedDinosaur()) Edit([&] { grid->SetDinosaurColor(*selectedTilePosition, static_cast<DinosaurColor>(next)); });
        });
    if (auto* toggle = FindAs<Toggle>("isHiddenToggle"))
        toggle->RegisterValueChanged([this](const bool&, const bool& next) {
            MarkUiAction();
            if (SelectedDinosaur()) Edit([&] { grid->SetDinosaurHidden(*selectedTilePosition, next); });
        });
    if (auto* queue = FindAs<DropdownField>("TunnelPassengers"))
        queue->RegisterValueChanged([this](const std::string&, const std::string& next) {
            MarkUiAction();
            // Remembered so that the same queue entry can be picked again when the list is rebuilt
            // after an edit.
            if (const auto n = EntryNumber(next); n && *n >= 0) selectedDinosaurIndex = *n;
        });

    HideAllPanels();
    selectedTilePosition.reset();
    pendingLeave_ = Leave::None;
    saveWaitsForVerdict_ = false;
    // The edit button has just loaded this level, so the file is read here only when another
    // level, or none, is on the grid.
    if (currentLevelName != levelName || !grid || !grid->HasLevel()) LoadLevel(levelName);
    else if (grid) {
        // The preview already shows the file's level; start from it afresh.
        undo_.clear();
        redo_.clear();
        grid->ConstructGrid(currentLevel);
    }
    if (grid) grid->IsInEditMode = true;
    // Starts the first validation and solve for this board, after the level and the screen are
    // both in place.
    RefreshChecks();
    UpdateTitle();
}

void LevelEditor::ShowTileOptions(Vector2Int position) {
    Show(Find("TileOptionsPanel"), true);
    // The old cell loses its cue before the new one gets it, so tapping the selected cell again
    // ends with it still selected. The old position may have no cell any more if the board shrank.
    if (grid && selectedTilePosition)
        if (CellBase* previous = grid->GetCellAt(*selectedTilePosition)) previous->CellDeselected();
    selectedTilePosition = position;
    SetText("TilePosText", "(" + std::to_string(position.x) + ", " + std::to_string(position.y) + ")");
    if (CellBase* cell = grid ? grid->GetCellAt(position) : nullptr) {
        cell->CellSelected();
        ShowCellSpecificOptions(cell);
    }
}

void LevelEditor::ShowCellSpecificOptions(CellBase* cell) {
    // This hides the tile panel too, which is why it is shown again below. It also closes a tunnel
    // or dinosaur panel left open for the cell selected before.
    HideAllPanels();
    auto* tile = dynamic_cast<GridTile*>(cell);
    // The cast gives null for a cell that is not a GridTile, so the configure button appears only
    // on a tile that carries an object.
    Show(Find("ConfigButton"), tile && tile->GridObject());
    Show(Find("TileOptionsPanel"), true);
}

void LevelEditor::SetTileType(TileType type) {
    if (!grid || !selectedTilePosition) return;
    Edit([&] { grid->SetTileType(*selectedTilePosition, type); });
    // Shown again because the new type may add or remove an object, and the configure button
    // depends on that.
    ShowTileOptions(*selectedTilePosition);
}

// Looked up from the position each time instead of being stored, because an edit can rebuild the
// board and its objects. Null covers no grid, no selection, no tile and a tile with something else
// on it.
Dinosaur* LevelEditor::SelectedDinosaur() const {
    if (!grid || !selectedTilePosition) return nullptr;
    GridTile* tile = grid->GetGridTileAt(*selectedTilePosition);
    return tile ? dynamic_cast<Dinosaur*>(tile->GridObject()) : nullptr;
}

Tunnel* LevelEditor::SelectedTunnel() const {
    if (!grid || !selectedTilePosition) return nullptr;
    GridTile* tile = grid->GetGridTileAt(*selectedTilePosition);
    return tile ? dynamic_cast<Tunnel*>(tile->GridObject()) : nullptr;
}

void LevelEditor::ShowObjectConfiguration() {
    Show(Find("TileOptionsPanel"), false);
    // An empty or invalid cell matches neither branch, so its tile panel just closes.
    if (Tunnel* tunnel = SelectedTunnel()) ShowTunnelOptions(tunnel);
    else if (Dinosaur* dinosaur = SelectedDinosaur()) ShowDinosaurOptions(dinosaur);
}

void LevelEditor::ShowTunnelOptions(Tunnel* tunnel) {
    auto* orientation = FindAs<EnumField>("OrientationSelector");
    // All the parts are checked before the panel is shown, so a layout that lacks one never shows
    // a half-filled panel.
    if (!Find("TunnelOptionsPanel") || !orientation || !FindAs<DropdownField>("TunnelPassengers") ||
        !FindAs<EnumField>("TPassengerColorSelect")) {
        engine::Log::Error("Tunnel UI elements not found!");
        return;
    }
    Show(Find("TunnelOptionsPanel"), true);
    const TunnelData data = tunnel->GetTunnelData();
    // Set quietly, because the change handler would otherwise treat merely opening the panel as an
    // edit.
    orientation->SetValueWithoutNotify(data.orientation);
    UpdateTunnelDinosaurList(data.dinosaurs);
}

void LevelEditor::ShowDinosaurOptions(Dinosaur* dinosaur) {
    auto* color = FindAs<EnumField>("PassengerColorSelector");
    auto* hidden = FindAs<Toggle>("isHiddenToggle");
    if (!Find("PassengerOptionsPanel") || !color || !hidden) {
        engine::Log::Error("Dinosaur UI elements not found!");
        return;
    }
    Show(Find("PassengerOptionsPanel"), true);
    const DinosaurData data = dinosaur->GetDinosaurData();
    color->SetValueWithoutNotify(static_cast<int>(data.color));
    hidden->SetValueWithoutNotify(data.isHidden);
}

void LevelEditor::UpdateTunnelDinosaurList(const std::vector<TunnelDinosaur>& dinosaurs) {
    auto* queue = FindAs<DropdownField>("TunnelPassengers");
    if (!queue) return;
    std::vector<std::string> entries;
    for (size_t i = 0; i < dinosaurs.size(); ++i) entries.push_back(EntryText(i, dinosaurs[i].color));
    queue->choices = entries;
    // Must come before the clamp: with no entries the upper bound would be -1, below the lower
    // bound, which std::clamp does not allow.
    if (entries.empty()) return;
    // A remembered index can come from a longer queue: index 4 on a queue of two becomes 1.
    selectedDinosaurIndex = std::clamp(selectedDinosaurIndex, 0, static_cast<int>(entries.size()) - 1);
    queue->SetValueWithoutNotify(entries[static_cast<size_t>(selectedDinosaurIndex)]);
}

// Turns the dropdown's text back into an index and checks it against the list's real size. "2:
// Green" is valid for three entries but gives nothing for two, so callers may index with the
// result directly.
std::optional<int> LevelEditor::SelectedEntryIndex(const char* dropdownName, size_t count) const {
    auto* dropdown = FindAs<DropdownField>(dropdownName);
    if (!dropdown || dropdown->value().empty()) return std::nullopt;
    const auto n = EntryNumber(dropdown->value());
    if (!n || *n < 0 || static_cast<size_t>(*n) >= count) return std::nullopt;
    return n;
}

void LevelEditor::AddTunnelDinosaur() {
    Tunnel* tunnel = SelectedTunnel();
    auto* color = FindAs<EnumField>("TPassengerColorSelect");
    if (!tunnel || !color) return;
    std::vector<TunnelDinosaur> queue = tunnel->GetTunnelData().dinosaurs;
    // The queue is a copy that is changed and then written back whole inside Edit, so one press
    // makes one undo step.
    queue.push_back({static_cast<DinosaurColor>(color->value())});
    Edit([&] { grid->SetTunnelDinosaurs(*selectedTilePosition, queue); });
    selectedDinosaurIndex = static_cast<int>(queue.size()) - 1;
    // The list is filled from the local copy and not from the tunnel pointer, which was looked up
    // before the edit.
    UpdateTunnelDinosaurList(queue);
}

void LevelEditor::RemoveTunnelDinosaur() {
    Tunnel* tunnel = SelectedTunnel();
    if (!tunnel) return;
    std::vector<TunnelDinosaur> queue = tunnel->GetTunnelData().dinosaurs;
    const auto index = SelectedEntryIndex("TunnelPassengers", queue.size());
    if (!index) return;
    queue.erase(queue.begin() + *index);
    Edit([&] { grid->SetTunnelDinosaurs(*selectedTilePosition, queue); });
    // The entry before the removed one is selected: removing 2 selects 1, and removing 0 stays at
    // 0.
    selectedDinosaurIndex = std::max(*index - 1, 0);
    UpdateTunnelDinosaurList(queue);
    // The list update returns early on an empty queue and leaves the old text, so it is cleared
    // here; otherwise the dropdown would still name the removed entry.
    if (queue.empty())
        if (auto* dropdown = FindAs<DropdownField>("TunnelPassengers")) dropdown->SetValueWithoutNotify("");
}

void LevelEditor::SetTunnelDinosaurColor() {
    Tunnel* tunnel = SelectedTunnel();
    auto* color = FindAs<EnumField>("TPassengerColorSelect");
    if (!tunnel || !color) return;
    std::vector<TunnelDinosaur> queue = tunnel->GetTunnelData().dinosaurs;
    const auto index = SelectedEntryIndex("TunnelPassengers", queue.size());
    if (!index) return;
    queue[static_cast<size_t>(*index)].color = static_cast<DinosaurColor>(color->value());
    Edit([&] { grid->SetTunnelDinosaurs(*selectedTilePosition, queue); });
    UpdateTunnelDinosaurList(queue);
}

void LevelEditor::HideAllPanels() {
    for (const char* name : {"TileOptionsPanel", "TunnelOptionsPanel", "PassengerOptionsPanel"}) Show(Find(name), false);
}

// Every edit: one undo step when it changed the level, the selection cue back on the rebuilt
// board, fresh checks.
void LevelEditor::Edit(const std::function<void()>& change) {
    // The change runs only when a level is on the grid, so callers' lambdas can use the grid
    // without testing it.
    if (!grid || !grid->HasLevel()) return;
    saveWaitsForVerdict_ = false;  // a save asked for before this edit is not a save of it
    LevelData before = grid->GetLevelData();
    change();
    // Levels are compared by value, so setting a color a dinosaur already has adds no undo step
    // and leaves the redo history alone.
    if (grid->GetLevelData() != before) {
        undo_.push_back(std::move(before));
        // Past the limit the oldest step is dropped, so the most recent edits remain undoable.
        if (undo_.size() > static_cast<size_t>(kMaxHistory)) undo_.erase(undo_.begin());
        // Redo steps lead on from the old board and would overwrite this edit if they were kept.
        redo_.clear();
    }
    // Runs even when the data came out equal, since the change may still have rebuilt the cells
    // and lost the selection cue.
    AfterBoardChange();
}

void LevelEditor::AfterBoardChange() {
    // After the board shrinks, the selected position may have no cell; it is then skipped but
    // still remembered.
    if (grid && selectedTilePosition)
        if (CellBase* cell = grid->GetCellAt(*selectedTilePosition)) cell->CellSelected();
    RefreshChecks();
    UpdateTitle();
}

void LevelEditor::UpdateTitle() {
    SetText("LevelNameText", currentLevelName + (HasUnsavedChanges() ? " *" : ""));
    if (auto* undo = FindAs<ButtonElement>("UndoButton")) undo->SetEnabled(!undo_.empty());
    if (auto* redo = FindAs<ButtonElement>("RedoButton")) redo->SetEnabled(!redo_.empty());
}

bool LevelEditor::HasUnsavedChanges() const {
    // Comparing records instead of keeping a flag means that undoing back to the saved state
    // removes the mark by itself. Outside the editing screen the answer is always false.
    return screen_ == Screen::Editing && grid && grid->HasLevel() && grid->GetLevelData() != currentLevel;
}

void LevelEditor::RequestLeave(Leave leave) {
    // Stored before the test because FinishLeave reads it. With unsaved edits it stays set while
    // the popup is open, and the chosen button either uses it or clears it.
    pendingLeave_ = leave;
    if (!HasUnsavedChanges()) {
        FinishLeave();
        return;
    }
    HidePopups();
    Show(Find("Popups"), true);
    Show(Find("UnsavedPopup"), true);
    SetText("UnsavedText", "Save changes to " + currentLevelName + "?");
}

void LevelEditor::FinishLeave() {
    // Taken and cleared first, so the same request cannot fire a second time from a later save.
    const Leave leave = pendingLeave_;
    pendingLeave_ = Leave::None;
    if (leave == Leave::ToSelection) OpenLevelSelection(currentLevelName);
    if (leave == Leave::QuitGame) world().RequestQuit();
}

// A save passes three gates: the data must validate, a running solve must finish, and a board
// proven unwinnable needs a confirmation. Only then does WriteLevel touch the file.
void LevelEditor::SaveCurrentLevel() {
    if (currentLevelName.empty() || !grid || !grid->HasLevel()) return;
    const LevelData level = grid->GetLevelData();
    const auto [valid, message] = LevelValidator::ValidateLevelDataWithMessage(level, errorsToSkip);
    if (!valid) {
        // A refused save also drops the leave, so the author stays with the board and sees what is
        // wrong with it.
        pendingLeave_ = Leave::None;
        ShowSaveStatusPopup(false, message);
        return;
    }
    if (VerdictPending()) {
        // The save goes on once the solver has spoken (or given up), unless its popup is closed or
        // the board changes first.
        HidePopups();
        // Must follow HidePopups, which clears this flag. PollVerdict looks at it when the solve
        // ends and then calls ContinueSave.
        saveWaitsForVerdict_ = true;
        Show(Find("Popups"), true);
        Show(Find("SaveFailedPopup"), true);
        SetText("SaveFailedText", "Checking whether " + currentLevelName + " can be won...");
        return;
    }
    ContinueSave();
}

void LevelEditor::ContinueSave() {
    saveWaitsForVerdict_ = false;
    // Only a proven loss asks for confirmation. When the solver gave up, this flag is false and
    // the level is written without a question.
    if (verdictUnwinnable_) {
        HidePopups();
        Show(Find("Popups"), true);
        Show(Find("UnwinnablePopup"), true);
        SetText("UnwinnableText", currentLevelName + " cannot be won. Save it anyway?");
        return;
    }
    WriteLevel();
}

void LevelEditor::WriteLevel() {
    if (currentLevelName.empty() || !grid) return;
    const LevelData level = grid->GetLevelData();
    std::string error;
    if (!LevelFiles::Write(currentLevelName, LevelJson::ToJson(level, true), error)) {
        // On failure currentLevel is not updated, so the title keeps its unsaved mark, and the
        // leave is dropped with the edits still on the board.
        pendingLeave_ = Leave::None;
        ShowSaveStatusPopup(false, error);
        return;
    }
    // Updated only after the write succeeded, and before UpdateTitle, which compares the board
    // against it.
    currentLevel = level;
    UpdateTitle();
    ShowSaveStatusPopup(true, "Successfully Saved!");
    // Last because leaving may replace the whole layout, including the popup just shown.
    if (pendingLeave_ != Leave::None) FinishLeave();
}

// ---------------------------------------------------------------------------------------------
// 3. Popups

void LevelEditor::HidePopups() {
    // A save waiting for the verdict is dropped with its popup: it never writes a later board.
    saveWaitsForVerdict_ = false;
    for (const char* name : {"Popups", "SizeEditPopup", "ShipEditPopup", "SaveFailedPopup", "UnsavedPopup", "UnwinnablePopup"})
        Show(Find(name), false);
}

void LevelEditor::ShowSaveStatusPopup(bool success, const std::string& message) {
    HidePopups();
    Show(Find("Popups"), true);
    Show(Find("SaveFailedPopup"), true);
    // On success the message argument is not used; the text is fixed.
    SetText("SaveFailedText", success ? std::string("Successfully Saved!") : "Save Failed:\n" + message);
}

void LevelEditor::ShowSizeEditor() {
    if (!grid || !grid->HasLevel()) return;
    HidePopups();
    Show(Find("Popups"), true);
    Show(Find("SizeEditPopup"), true);
    const LevelData level = grid->GetLevelData();
    // A slider shows the nearest value it has; what it showed is kept to tell a touched slider.
    if (auto* slider = FindAs<SliderInt>("WidthSlider")) {
        slider->SetValueWithoutNotify(level.gridSize.x);
        // The value is read back from the slider, not taken from the level, because the two differ
        // when the level's size lies outside the slider's range. ApplySize compares against this.
        shownWidth = slider->value();
    }
    if (auto* slider = FindAs<SliderInt>("HeightSlider")) {
        slider->SetValueWithoutNotify(level.gridSize.y);
        shownHeight = slider->value();
    }
}

void LevelEditor::ApplySize() {
    auto* width = FindAs<SliderInt>("WidthSlider");
    auto* height = FindAs<SliderInt>("HeightSlider");
    // Both dimensions change within one edit, so a single undo restores width and height together.
    if (grid && width && height)
        Edit([&] {
            LevelData level = grid->GetLevelData();
            // A value no slider touched is written back as it was, even outside the slider's range.
            if (width->value() != shownWidth) level.gridSize.x = width->value();
            if (height->value() != shownHeight) level.gridSize.y = height->value();
            grid->ConstructGrid(level);
        });
    HidePopups();
}

void LevelEditor::ShowShipEditor() {
    if (!grid || !grid->HasLevel()) return;
    HidePopups();
    Show(Find("Popups"), true);
    Show(Find("ShipEditPopup"), true);
    // The slider is set here only: a ship change never undoes a slider move not yet applied.
    if (auto* slider = FindAs<SliderInt>("TimeLimitSlider")) {
        // The cast cuts fractions, so 12.5 is shown as 12. Keeping the shown value lets ApplyShips
        // tell 12 left alone from 12.5 really changed.
        slider->SetValueWithoutNotify(static_cast<int>(grid->GetLevelData().timeLimit));
        shownTimeLimit = slider->value();
    }
    UpdateShipList();
}

void LevelEditor::UpdateShipList() {
    auto* ships = FindAs<DropdownField>("ShipSelector");
    if (!ships || !grid) return;
    const LevelData level = grid->GetLevelData();
    std::vector<std::string> entries;
    for (size_t i = 0; i < level.busSequence.size(); ++i) entries.push_back(EntryText(i, level.busSequence[i].color));
    ships->choices = entries;
    // The first ship is selected after each rebuild of the list, so an add, removal or recolor
    // does not keep the earlier choice.
    ships->SetValueWithoutNotify(entries.empty() ? std::string() : entries.front());
}

void LevelEditor::AddShip() {
    auto* color = FindAs<EnumField>("ShipColorSelect");
    if (!grid || !color) return;
    Edit([&] {
        LevelData level = grid->GetLevelData();
        ShipData ship;
        ship.color = static_cast<DinosaurColor>(color->value());
        // The size before the push is the next free order: with two ships at 0 and 1, the new one
        // gets 2.
        ship.arrivalOrder = static_cast<int>(level.busSequence.size());
        ship.capacity = 3;
        level.busSequence.push_back(ship);
        grid->ConstructGrid(level);
    });
    UpdateShipList();
}

void LevelEditor::RemoveShip() {
    if (!grid) return;
    // This local copy is altered inside the edit. The undo snapshot is read from the grid
    // separately, so it still holds the board as it was.
    LevelData level = grid->GetLevelData();
    const auto index = SelectedEntryIndex("ShipSelector", level.busSequence.size());
    if (!index) return;
    Edit([&] {
        level.busSequence.erase(level.busSequence.begin() + *index);
        // Closes the gap so that order and position agree again: removing the middle of 0, 1, 2
        // leaves 0, 2, which becomes 0, 1.
        for (size_t i = 0; i < level.busSequence.size(); ++i) level.busSequence[i].arrivalOrder = static_cast<int>(i);
        grid->ConstructGrid(level);
    });
    UpdateShipList();
}

void LevelEditor::SetShipColor() {
    auto* color = FindAs<EnumField>("ShipColorSelect");
    if (!grid || !color) return;
    LevelData level = grid->GetLevelData();
    const auto index = SelectedEntryIndex("ShipSelector", level.busSequence.size());
    if (!index) return;
    Edit([&] {
        level.busSequence[static_cast<size_t>(*index)].color = static_cast<DinosaurColor>(color->value());
        grid->ConstructGrid(level);
    });
    UpdateShipList();
}

void LevelEditor::ApplyShips() {
    auto* slider = FindAs<SliderInt>("TimeLimitSlider");
    if (grid && slider)
        Edit([&] {
            // The record is read fresh from the grid, so ships added or removed while this popup
            // was open are kept when the time is applied.
            LevelData level = grid->GetLevelData();
            // Untouched, the level's own limit stays (2 s, 1000 s, 12.5 s), whatever the slider shows.
            if (slider->value() != shownTimeLimit) level.timeLimit = static_cast<float>(slider->value());
            grid->ConstructGrid(level);
        });
    HidePopups();
}

// ---------------------------------------------------------------------------------------------
// 4. History

bool LevelEditor::PopupOpen() {
    const VisualElement* popups = Find("Popups");
    return popups && popups->IsDisplayed();
}

void LevelEditor::Undo() {
    // A popup waits for its answer (a save, a leave): undo and redo wait with it.
    if (!grid || undo_.empty() || screen_ != Screen::Editing || PopupOpen()) return;
    // The current board goes to the redo history before the grid is rebuilt, and the entry is
    // popped only after it was used, since popping destroys it. Edit is bypassed, as it would
    // record a new step and clear the redo history.
    redo_.push_back(grid->GetLevelData());
    grid->ConstructGrid(undo_.back());
    undo_.pop_back();
    HidePopups();
    // The restored cell may hold a different object, so its panel is rebuilt and any configuration
    // panel for the old one closes.
    if (selectedTilePosition) ShowTileOptions(*selectedTilePosition);
    AfterBoardChange();
}

void LevelEditor::Redo() {
    if (!grid || redo_.empty() || screen_ != Screen::Editing || PopupOpen()) return;
    // No limit check is needed: undo and redo only move steps between the two lists, so their
    // total stays within what Edit allowed.
    undo_.push_back(grid->GetLevelData());
    grid->ConstructGrid(redo_.back());
    redo_.pop_back();
    HidePopups();
    if (selectedTilePosition) ShowTileOptions(*selectedTilePosition);
    AfterBoardChange();
}

// ---------------------------------------------------------------------------------------------
// 5. Checks

void LevelEditor::RefreshChecks() {
    if (!grid || !grid->HasLevel() || screen_ != Screen::Editing) return;
    const LevelData level = grid->GetLevelData();
    const auto [valid, message] = LevelValidator::ValidateLevelDataWithMessage(level, errorsToSkip);
    SetText("ValidationText", valid ? std::string("Ready to save") : FirstLines(message, kCheckLines));
    // Cleared before anything else is decided, so a verdict on the previous board can never steer
    // a save of this one.
    verdictWinnable_ = verdictUnwinnable_ = false;
    if (!valid) {
        // An invalid board is not solved. Clearing solving_ below also stops PollVerdict from
        // waiting for an answer.
        solver_->Cancel();
        solving_ = false;
        verdict_ = "No verdict until the level is valid";
        SetText("VerdictText", verdict_);
        return;
    }
    // Each refresh of a valid board starts a new solve with its own time allowance, even if the
    // edit changed nothing.
    solver_->Start(level, solverOptions);
    // A steady clock is used, so a change of the system time cannot shorten or stretch the wait.
    solveStarted_ = std::chrono::steady_clock::now();
    solving_ = true;
    verdict_ = "Checking whether it can be won...";
    SetText("VerdictText", verdict_);
}

bool LevelEditor::VerdictPending() const { return solving_; }

void LevelEditor::PollVerdict() {
    if (!solving_) return;
    std::optional<BackgroundSolveAnswer> answer = solver_->Poll();
    if (!answer) {
        // No answer yet and time left: try again next frame. Once the allowance is spent, the
        // solve is cancelled and an empty answer stands in, which ends in the "Too big to prove"
        // branch.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - solveStarted_).count() < kVerdictSeconds) return;
        solver_->Cancel();
        answer = BackgroundSolveAnswer{};
    }
    // Cleared first, so one solve gives one verdict and VerdictPending is already false if a save
    // resumes below.
    solving_ = false;
    if (answer->result && answer->result->status == SolveStatus::Solved) {
        verdictWinnable_ = true;
        verdict_ = "Winnable in " + std::to_string(answer->result->taps.size()) + " taps";
    } else if (answer->result && answer->result->status == SolveStatus::Unsolvable) {
        verdictUnwinnable_ = true;
        verdict_ = "Cannot be won";
    } else {
        verdict_ = "Too big to prove";
    }
    SetText("VerdictText", verdict_);
    // Comes after the verdict flags are set, because ContinueSave reads verdictUnwinnable_ to
    // choose between writing and asking.
    if (saveWaitsForVerdict_) ContinueSave();
}

// ---------------------------------------------------------------------------------------------
// 6. Test-play

void LevelEditor::PlayCurrentLevel() {
    if (!grid || !grid->HasLevel()) return;
    const LevelData level = grid->GetLevelData();
    // Only validity is required for a test-play. The solver's verdict is not consulted, so a board
    // that cannot be won or is still being checked can be tried.
    const auto [valid, message] = LevelValidator::ValidateLevelDataWithMessage(level, errorsToSkip);
    if (!valid) {
        HidePopups();
        Show(Find("Popups"), true);
        Show(Find("SaveFailedPopup"), true);
        SetText("SaveFailedText", "Cannot play yet:\n" + message);
        return;
    }
    GameManager* manager = Game::Manager();
    // Tested before the carrier object is made, so a missing manager leaves no object behind for a
    // later Awake to find.
    if (!manager) return;
    engine::GameObject* keep = world().CreateObject("EditorTrialReturn");
    // The carrier has to outlive the scene change, because the next editor's Awake finds it,
    // copies its state and destroys it.
    world().DontDestroyOnLoad(keep);
    // The edited board and the saved record are both carried, so unsaved edits survive the trial
    // without being written to disk and still show as unsaved afterwards.
    keep->AddComponent<EditorTrialReturn>()->state = EditorState{currentLevelName, level, currentLevel, undo_, redo_, selectedTilePosition};
    if (solver_) solver_->Cancel();
    manager->StartTrial(level, kLevelEditorScene);
}

}  // namespace game
