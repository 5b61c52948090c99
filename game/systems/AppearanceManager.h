// AppearanceManager: which look the dinosaurs wear.
//
// Contract:
//  - The third single persistent instance (beside the game manager and the sound controller): the
//    first one made becomes Instance and survives every scene load; a copy brought by a later scene
//    destroys its own object at creation and does nothing else. The list of looks is the one the
//    first scene configured.
//  - A look is one dinosaur template and one display name; index i is valid when 0 <= i < the number
//    of templates and template i is present. The selected index is kept under "SelectedAppearance";
//    an invalid stored index is reported, reset to 0 and written back.
//  - The board receives the selected template (SetDinosaurPrefab) before the first frame and after
//    every scene load, so a gameplay scene builds its dinosaurs in the selected look.
//  - Equipping during a level never rebuilds it: a change asked with reloadLevel restyles every
//    dinosaur of the running level in place (on the board, walking, seated), keeping its colour,
//    place and task, and the board builds the ones still to come from the new template.
//  - Reached without a compile-time dependency: the board calls GetCurrentAppearancePrefab and
//    GetCurrentAppearanceName by name, the shop popup ChangeAppearance (with an int and a bool) and
//    GetCurrentAppearanceIndex; these names and argument lists stay.
// Callers: the board (by name), the shop popup (by name), the shop panel (the equipped mark).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/World.h"

namespace game {

class GridController;

class AppearanceManager : public engine::Component {
public:
    ENGINE_TYPE(AppearanceManager)
    ENGINE_METHODS(engine::Component, engine::Method("ChangeAppearance", &AppearanceManager::ChangeAppearance),
                   engine::Method("ApplyAppearanceToCurrentGrid", &AppearanceManager::ApplyAppearanceToCurrentGrid),
                   engine::Method("GetCurrentAppearanceIndex", &AppearanceManager::GetCurrentAppearanceIndex),
                   engine::Method("GetCurrentAppearancePrefab", &AppearanceManager::GetCurrentAppearancePrefab),
                   engine::Method("GetCurrentAppearanceName", &AppearanceManager::GetCurrentAppearanceName),
                   engine::Method("DebugApplyAppearance", &AppearanceManager::DebugApplyAppearance),
                   engine::Method("DebugResetAppearance", &AppearanceManager::DebugResetAppearance))

    static constexpr const char* SELECTED_KEY = "SelectedAppearance";
    static constexpr const char* UNLOCK_KEY_PREFIX = "AppearanceUnlocked_";
    static constexpr int LOOK_COUNT = 4;

    // A look the player may wear: the default always; another once bought in either shop (its
    // "AppearanceUnlocked_<i>" flag, or its entry in the saved progress record).
    static bool IsOwned(int index);
    // "SelectedAppearance" as it may be worn: a look not owned (or not existing) wears the default.
    static int SavedSelection();

    // ---- per-scene settings
    std::vector<engine::Prefab> appearancePrefabs = std::vector<engine::Prefab>(4);  // one dinosaur template per look
    std::vector<std::string> appearanceNames = {"Default", "Style A", "Style B", "Style C"};
    // The model each look's dinosaurs wear, same order: what a dinosaur in play is restyled to.
    // An entry left empty (or missing) restyles nothing for that look.
    std::vector<std::string> appearanceMeshes;

    // The live instance, or none.
    static AppearanceManager* Instance();
    // Called with the new index after each successful change; nothing in the game sets it.
    static std::function<void(int)>& OnAppearanceChanged();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ChangeAppearance(int newIndex, bool reloadLevel);
    void ApplyAppearanceToCurrentGrid();
    int GetCurrentAppearanceIndex() const { return currentSelectedIndex; }
    engine::Prefab GetCurrentAppearancePrefab() const;  // none when the index is not valid
    std::string GetCurrentAppearanceName() const;       // "Unknown" when the index is not valid
    const std::vector<engine::Prefab>& GetAllAppearancePrefabs() const { return appearancePrefabs; }
    const std::vector<std::string>& GetAllAppearanceNames() const { return appearanceNames; }
    bool IsValidAppearanceIndex(int index) const;

    // ---- developer commands ("Apply Current Appearance", "Reset to Default Appearance")
    void DebugApplyAppearance() { ApplyAppearanceToCurrentGrid(); }
    void DebugResetAppearance() { ChangeAppearance(0, true); }

private:
    void LoadSavedAppearance();
    void SaveCurrentAppearance();
    // Puts the selected look on every dinosaur of the running level; false when there is no level.
    void RestyleDinosaursInPlay();
    void OnSceneLoaded(const std::string& scene);
    std::string NameAt(int index) const;

    engine::Ref<GridController> gridController;
    int currentSelectedIndex = 0;
    bool live = false;  // this is the instance (not a copy that removed itself)
};

}  // namespace game
