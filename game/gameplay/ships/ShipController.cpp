/*
 * Steps through the stages by boardings reported from outside, borrowing the portal from
 * PortalController only as something to show and paint. InitializeShipSpawner queues the stages,
 * StartUp fetches the portal and applies the first one, and ProcessDinosaurBoarding starts
 * StageChange when a stage is full. The count and the current stage are this controller's own and
 * separate from the fields of the same name in PortalController.
 */
#include "game/gameplay/ships/ShipController.h"

#include "engine/Log.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/portals/Portal.h"
#include "game/gameplay/portals/PortalController.h"

namespace game {

using engine::Log;

// References set in the scene are kept. A missing one is logged but does not stop the setup, so
// later methods test for null before using it.
void ShipController::Awake() {
    if (!portalController) portalController = world().FindFirstObjectOfType<PortalController>();
    if (!portalController) Log::Error("PortalController not found! Portal-based system requires PortalController.");
    if (!levelController) levelController = world().FindFirstObjectOfType<LevelController>();
    if (!levelController) Log::Error("LevelController not found! ShipController requires LevelController.");
    if (!portalPoint) Log::Warning("Portal point not assigned in ShipController");
    Log::Info("ShipController initialized for portal-based system");
}

int ShipController::ColorShift() const { return levelController ? levelController->ColorShift() : 0; }

void ShipController::InitializeShipSpawner(const LevelData& levelData) {
    if (levelData.busSequence.empty()) {
        Log::Warning("No bus sequence found in level data");
        return;
    }
    // Stores addresses into levelData, which must therefore outlive the sequence.
    for (const ShipData& stage : levelData.busSequence) portalSequence.push_back(&stage);
    StartTask(StartUp());
}

engine::Task ShipController::StartUp() {
    if (portalController) {
        // Spawns the portal without starting PortalController's own stages. It has to happen
        // before SetPortalColor, which would otherwise have no new portal to paint.
        portalController->InitializePortal();
        currentPortal = portalController->GetActivePortal();
    }
    if (!portalSequence.empty()) {
        currentPortalData = portalSequence.front();
        portalSequence.pop_front();
        SetPortalColor(currentPortalData->color);
        dinosaursOnPortal = 0;
        isProcessingSequence = true;
    }
    isInitialized = true;
    co_await engine::NextFrame();
}

void ShipController::SetPortalColor(DinosaurColor color) {
    // Uses the paint-only call. PortalController::SetPortalColor would run the bench pass and the
    // lose check as well, and they would then happen twice per colour.
    if (portalController) portalController->UpdatePortalColor(ColorUtility::GetColorFromType(color, ColorShift()));
    OnPortalColorChanged.Invoke(color);
    if (levelController) {
        levelController->TryBoardBenchDinosaurs();
        levelController->EvaluateLoseCondition();
    }
}

// Takes no colour, so the caller decides which boardings count. With a capacity of 2, the second
// call starts the change.
void ShipController::ProcessDinosaurBoarding() {
    ++dinosaursOnPortal;
    if (currentPortalData && dinosaursOnPortal >= currentPortalData->capacity) StartTask(StageChange());
}

engine::Task ShipController::StageChange() {
    co_await engine::Seconds(colorChangeDelay);
    // An empty queue after the delay means the stage just filled was the last one. It stays in
    // currentPortalData, so the getters still report it.
    if (portalSequence.empty()) {
        OnSequenceCompleted.Invoke();
        isProcessingSequence = false;
        co_return;
    }
    currentPortalData = portalSequence.front();
    portalSequence.pop_front();
    SetPortalColor(currentPortalData->color);
    dinosaursOnPortal = 0;
}

void ShipController::CleanupShips() {
    // This also destroys the shared portal and resets PortalController's own sequence and counts.
    if (portalController) portalController->Cleanup();
    portalSequence.clear();
    dinosaursOnPortal = 0;
    isInitialized = false;
    isProcessingSequence = false;
}

bool ShipController::IsPortalReady() const { return isInitialized && static_cast<bool>(currentPortal); }

// Looks at boardings alone; dinosaurs still travelling are not tracked here, unlike in
// PortalController.
bool ShipController::CanAcceptMoreDinosaurs() const {
    return isProcessingSequence && currentPortalData && dinosaursOnPortal < currentPortalData->capacity;
}

// Red doubles as the answer before the first stage.
DinosaurColor ShipController::GetCurrentPortalColor() const {
    return currentPortalData ? currentPortalData->color : DinosaurColor::Red;
}

int ShipController::GetCurrentPortalCapacity() const { return currentPortalData ? currentPortalData->capacity : 0; }

}  // namespace game
