/*
 * Keeps the chosen dinosaur look across scenes and hands it to the board. The first instance to
 * wake takes the shared reference, subscribes to scene loads and reads the saved index; after
 * that, Start and the scene-load handler push the selected prefab into the GridController they
 * find. ChangeAppearance runs the whole path at once: validate, store, save, update the grid,
 * restyle the running dinosaurs if asked, then notify. Ownership is answered from the settings and
 * the saved progress record, so the static queries need no instance.
 */
#include "game/systems/AppearanceManager.h"

#include <algorithm>

#include "game/systems/CoinsRewardsSystem.h"

#include "engine/Log.h"
#include "engine/Rendering.h"
#include "engine/Settings.h"
#include "game/core/GameManager.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"

namespace game {

using engine::Log;

namespace {
// The one slot that Awake fills, OnDestroy clears and Instance reads. It is built on first use, so
// it does not depend on the order in which static objects are initialised.
engine::Ref<AppearanceManager>& InstanceRef() {
    static engine::Ref<AppearanceManager> instance;
    return instance;
}
}  // namespace

AppearanceManager* AppearanceManager::Instance() { return InstanceRef().get(); }

// Holds a single callback, not a list: assigning a new one replaces the former.
std::function<void(int)>& AppearanceManager::OnAppearanceChanged() {
    static std::function<void(int)> callback;
    return callback;
}

// ---- life

void AppearanceManager::Awake() {
    // A second copy leaves before live is set, so its Start and OnDestroy do nothing and the first
    // instance keeps its reference and its subscription.
    if (InstanceRef()) {
        world().Destroy(&gameObject());
        return;
    }
    InstanceRef() = this;
    live = true;
    world().DontDestroyOnLoad(&gameObject());
    world().sceneLoaded.Add(this, &AppearanceManager::OnSceneLoaded);
    LoadSavedAppearance();
}

// Covers the scene this object woke in; later scenes are served by OnSceneLoaded.
void AppearanceManager::Start() {
    if (live) ApplyAppearanceToCurrentGrid();
}

void AppearanceManager::OnDestroy() {
    if (!live) return;
    world().sceneLoaded.Remove(this, &AppearanceManager::OnSceneLoaded);
    // Clears the slot only when it still points here, so a later instance can take it.
    if (InstanceRef().get() == this) InstanceRef().reset();
}

void AppearanceManager::OnSceneLoaded(const std::string&) { ApplyAppearanceToCurrentGrid(); }

// ---- queries

bool AppearanceManager::IsValidAppearanceIndex(int index) const {
    // The sign is tested before the cast, because -1 turned into size_t would be a huge number. An
    // empty prefab slot inside the range counts as invalid too.
    return index >= 0 && static_cast<size_t>(index) < appearancePrefabs.size() &&
           static_cast<bool>(appearancePrefabs[static_cast<size_t>(index)]);
}

// The two lists may differ in length: with four prefabs and three names, index 3 is a valid look
// but is called "Unknown".
std::string AppearanceManager::NameAt(int index) const {
    if (!IsValidAppearanceIndex(index) || static_cast<size_t>(index) >= appearanceNames.size()) return "Unknown";
    return appearanceNames[static_cast<size_t>(index)];
}

engine::Prefab AppearanceManager::GetCurrentAppearancePrefab() const {
    if (!IsValidAppearanceIndex(currentSelectedIndex)) return {};
    return appearancePrefabs[static_cast<size_t>(currentSelectedIndex)];
}

std::string AppearanceManager::GetCurrentAppearanceName() const { return NameAt(currentSelectedIndex); }

// ---- the selection

bool AppearanceManager::IsOwned(int index) {
    if (index == 0) return true;
    if (index < 0 || index >= LOOK_COUNT) return false;
    // Two records can prove a purchase. The settings flag is looked up first, since it spares
    // parsing the whole progress text.
    if (engine::Settings::GetInt(UNLOCK_KEY_PREFIX + std::to_string(index), 0) == 1) return true;
    const GameProgress progress = GameProgressJson::Saved(LOOK_COUNT);
    return std::any_of(progress.unlockedAppearances.begin(), progress.unlockedAppearances.end(),
                       [&](const DinosaurAppearance& a) { return a.id == index; });
}

// Only reads: a look that is not owned gives 0 here, while the stored value stays as it is.
int AppearanceManager::SavedSelection() {
    const int saved = engine::Settings::GetInt(SELECTED_KEY, 0);
    return IsOwned(saved) ? saved : 0;
}

void AppearanceManager::LoadSavedAppearance() {
    currentSelectedIndex = engine::Settings::GetInt(SELECTED_KEY, 0);
    // The two checks end differently. An existing look that is not owned is replaced in memory
    // only, so the stored choice remains; an index without a prefab, such as 9 of 4, skips this
    // branch and is reset and saved below.
    if (IsValidAppearanceIndex(currentSelectedIndex) && !IsOwned(currentSelectedIndex)) {
        // Worn only once paid for, whatever a hand-edited file says.
        Log::Warning("AppearanceManager: saved appearance " + std::to_string(currentSelectedIndex) +
                     " is not owned, wearing the default");
        currentSelectedIndex = 0;
    }
    if (!IsValidAppearanceIndex(currentSelectedIndex)) {
        Log::Warning("AppearanceManager: Invalid saved appearance index " + std::to_string(currentSelectedIndex) +
                     ", resetting to 0");
        currentSelectedIndex = 0;
        SaveCurrentAppearance();
    }
    Log::Info("AppearanceManager: Loaded saved appearance '" + GetCurrentAppearanceName() + "'");
}

void AppearanceManager::SaveCurrentAppearance() {
    engine::Settings::SetInt(SELECTED_KEY, currentSelectedIndex);
    engine::Settings::Save();
}

void AppearanceManager::ApplyAppearanceToCurrentGrid() {
    // Searched anew on each call, because the grid belongs to the current scene while this object
    // outlives scenes.
    gridController = world().FindFirstObjectOfType<GridController>();
    if (!gridController) {
        Log::Info("AppearanceManager: No GridController found in current scene");
        return;
    }
    // Still possible after loading: the fallback index 0 is invalid itself when the first prefab
    // slot is empty.
    if (!IsValidAppearanceIndex(currentSelectedIndex)) return;
    gridController->SetDinosaurPrefab(GetCurrentAppearancePrefab());
    Log::Info("AppearanceManager: Applied appearance '" + GetCurrentAppearanceName() + "' to GridController");
}

void AppearanceManager::ChangeAppearance(int newIndex, bool reloadLevel) {
    if (!IsValidAppearanceIndex(newIndex)) {
        Log::Warning("AppearanceManager: Invalid appearance index " + std::to_string(newIndex));
        return;
    }
    // The index is set before the steps below, since saving, the grid update and the restyling
    // read it from the member and take no argument.
    currentSelectedIndex = newIndex;
    SaveCurrentAppearance();
    ApplyAppearanceToCurrentGrid();
    if (reloadLevel) RestyleDinosaursInPlay();
    // Calling an empty std::function throws, hence the test first.
    if (OnAppearanceChanged()) OnAppearanceChanged()(newIndex);
    Log::Info("AppearanceManager: Changed appearance to '" + GetCurrentAppearanceName() + "'");
}

void AppearanceManager::RestyleDinosaursInPlay() {
    // Building the level again would lay a second bench, restart the portal under a running clock
    // and lose the dinosaurs on their way: the running dinosaurs change their look where they stand.
    LevelController* level = world().FindFirstObjectOfType<LevelController>();
    if (!level) {
        Log::Warning("AppearanceManager: LevelController not found - cannot reload level");
        return;
    }
    const size_t index = static_cast<size_t>(currentSelectedIndex);
    // The mesh list may be shorter than the prefab list; a missing entry becomes an empty string,
    // which ends the restyling further down.
    const std::string mesh = index < appearanceMeshes.size() ? appearanceMeshes[index] : std::string();
    const GameManager* manager = GameManager::Instance();
    Log::Info("AppearanceManager: Applying the new look to the dinosaurs of level " +
              std::to_string(manager ? manager->CurrentLevel() : 0) + " in place");
    if (mesh.empty()) return;
    world().ForEachObjectOfType<Dinosaur>(
        [&mesh](Dinosaur& dinosaur) {
            // Prefers the renderer the dinosaur already refers to and searches its children only
            // when that reference is empty.
            engine::MeshRenderer* body = dinosaur.skinnedMeshRenderer.get();
            if (!body) body = dinosaur.gameObject().GetComponentInChildren<engine::MeshRenderer>(true);
            if (body) body->mesh = mesh;
        },
        true);
}

}  // namespace game
