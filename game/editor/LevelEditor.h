// LevelEditor: the level editor's scene component. It shows one of two document layouts in one
// document: the selection screen (list, preview, create, delete, edit, leave) and the editing
// screen (tiles, dinosaurs, tunnels, size, ships, time limit, undo and redo, test-play, checks,
// save).
//
// Contents
//   1. selection screen     OpenLevelSelection, RefreshLevelList, LoadLevel, CreateLevel, DeleteLevel,
//                           CloseLevelEditor
//   2. editing screen       OpenLevelEditing, ShowTileOptions, SetTileType, the option panels, the
//                           tunnel queue, SaveCurrentLevel
//   3. popups               size, ships and time, save status, unsaved changes, unwinnable level
//   4. history              Undo, Redo (every edit is one step; loading a level clears both)
//   5. checks               the validator's message and the solver's verdict, kept up to date
//   6. test-play            PlayCurrentLevel, and the way back to the same editing state
//
// Contract:
//  - One record: the grid holds the whole edited level (tiles, size, ships, time limit); every edit,
//    popup edits included, goes through the grid and becomes one undo step. currentLevel is the
//    record last loaded or saved, the one "unsaved" is measured against.
//  - Fields are given their values without firing their change handlers, so only the author's own
//    changes edit the level.
//  - Files: see LevelFiles. A failed write or delete says why and keeps the edit; a level record
//    that cannot be used (unreadable, two objects on one cell) is refused with its reason.
//  - The verdict comes from the background solver, polled every frame, given kVerdictSeconds: the
//    editor never waits on it, except that a save waits for a pending verdict.
// Callers: the "LevelEditor" scene, tests, the scripted runner (VerdictPending).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/ui/Document.h"
#include "game/data/Data.h"
#include "game/editor/EditorGridController.h"
#include "game/editor/LevelValidator.h"
#include "game/solver/LevelSolver.h"

namespace game {

class BackgroundSolver;
class CellBase;
class Dinosaur;
class Tunnel;

// The editing state kept across a test-play (on a persistent object the editor leaves behind).
struct EditorState {
    std::string levelName;
    LevelData edited;                 // the unsaved level that was played
    LevelData saved;                  // the record as last loaded or saved
    std::vector<LevelData> undo, redo;
    std::optional<Vector2Int> selected;
};

class EditorTrialReturn : public engine::Component {
public:
    ENGINE_TYPE(EditorTrialReturn)
    EditorState state;
};

class LevelEditor : public engine::Component {
public:
    ENGINE_TYPE(LevelEditor)

    static constexpr int kMaxHistory = 200;           // undo steps kept
    static constexpr double kVerdictSeconds = 2.0;    // the solver's time before "Too big to prove"
    static constexpr int kMinTimeSlider = 1;          // seconds; a shorter limit a file holds stays untouched
    static constexpr int kMaxTimeSlider = 3600;
    static constexpr int kCheckLines = 3;             // the validator's lines the panel shows

    // ---- per-scene settings
    engine::Ref<engine::UIDocument> document;
    std::optional<engine::LayoutAsset> levelSelection;
    std::optional<engine::LayoutAsset> levelEditing;
    engine::Ref<EditorGridController> grid;
    std::vector<LevelValidator::ValidationError> errorsToSkip;
    SolverOptions solverOptions;

    // ---- state
    std::string levelToDelete;
    std::string currentLevelName;
    LevelData currentLevel;           // as last loaded or saved
    int selectedDinosaurIndex = 0;
    std::optional<Vector2Int> selectedTilePosition;

    LevelEditor();
    ~LevelEditor() override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // ---- 1. selection screen
    void OpenLevelSelection(const std::string& selectLevelName);
    void RefreshLevelList(int previousIndex, const std::string& selectLevelName);
    bool LoadLevel(const std::string& levelName);
    void CreateLevel();
    void ShowDeleteConfirmation(const std::string& levelName);
    void HideDeleteConfirmation();
    void DeleteLevel(const std::string& levelName);
    void CloseLevelEditor();

    // ---- 2. editing screen
    void OpenLevelEditing(const std::string& levelName);
    void ShowTileOptions(Vector2Int position);
    void SetTileType(TileType type);
    void ShowObjectConfiguration();
    void HideAllPanels();
    void SaveCurrentLevel();

    // ---- 3. popups
    void HidePopups();
    bool PopupOpen();
    void ShowSaveStatusPopup(bool success, const std::string& message);
    void ShowSizeEditor();
    void ApplySize();
    void ShowShipEditor();
    void AddShip();
    void RemoveShip();
    void SetShipColor();
    void ApplyShips();

    // ---- 4. history
    void Undo();
    void Redo();
    size_t UndoCount() const { return undo_.size(); }
    size_t RedoCount() const { return redo_.size(); }

    // ---- 5. checks
    bool HasUnsavedChanges() const;
    bool VerdictPending() const;
    const std::string& Verdict() const { return verdict_; }

    // ---- 6. test-play
    void PlayCurrentLevel();

    bool OnEditingScreen() const { return screen_ == Screen::Editing; }

private:
    // What the size and time sliders showed when their popup opened: a slider left there changes nothing.
    int shownWidth = 0, shownHeight = 0, shownTimeLimit = 0;
    enum class Screen { None, Selection, Editing };
    enum class Leave { None, ToSelection, QuitGame };

    engine::VisualElement* Find(const char* name) const;
    template <typename T>
    T* FindAs(const char* name) const;
    void SetText(const char* name, const std::string& text);
    void Show(engine::VisualElement* element, bool shown);
    void OnClick(const char* name, std::function<void()> handler);
    void SetStatus(const std::string& text);
    void MarkUiAction();
    void FitToScreen();

    // Editing.
    void Edit(const std::function<void()>& change);
    void AfterBoardChange();
    void ShowCellSpecificOptions(CellBase* cell);
    Dinosaur* SelectedDinosaur() const;
    Tunnel* SelectedTunnel() const;
    void ShowDinosaurOptions(Dinosaur* dinosaur);
    void ShowTunnelOptions(Tunnel* tunnel);
    void UpdateTunnelDinosaurList(const std::vector<TunnelDinosaur>& dinosaurs);
    void AddTunnelDinosaur();
    void RemoveTunnelDinosaur();
    void SetTunnelDinosaurColor();
    std::optional<int> SelectedEntryIndex(const char* dropdownName, size_t count) const;
    void UpdateShipList();
    void RequestLeave(Leave leave);
    void FinishLeave();
    void WriteLevel();
    void ContinueSave();
    void UpdateTitle();

    // Checks.
    void RefreshChecks();
    void PollVerdict();

    Screen screen_ = Screen::None;
    std::vector<LevelData> undo_;
    std::vector<LevelData> redo_;
    Leave pendingLeave_ = Leave::None;
    bool saveWaitsForVerdict_ = false;
    uint64_t uiActionFrame_ = ~uint64_t{0};

    std::unique_ptr<BackgroundSolver> solver_;
    std::chrono::steady_clock::time_point solveStarted_{};
    bool solving_ = false;
    bool verdictWinnable_ = false;
    bool verdictUnwinnable_ = false;
    std::string verdict_;
};

}  // namespace game
