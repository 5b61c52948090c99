// ShipController: the stage sequence run for ships instead of the portal's own count. It drives
// the same portal object through the portal controller and asks the level controller for the bench
// pass and the lose rule at every colour it applies.
//
// The game's scenes do not use it: standing in a scene it only checks its references. A scene with
// ships starts it with InitializeShipSpawner and reports boardings itself.
//
// Colours come from the level controller's colour shift, so ships and portal share the dinosaurs'
// palette. A ship leaving is not an arrival: only boardings count towards a stage.
#pragma once

#include <deque>

#include "engine/World.h"
#include "game/data/Data.h"

namespace game {

class PortalController;
class LevelController;
class Portal;
class Ship;

class ShipController : public engine::Component {
public:
    ENGINE_TYPE(ShipController)

    // Per-scene settings.
    engine::Ref<engine::GameObject> portalPoint;
    float colorChangeDelay = 2.0f;
    engine::Ref<PortalController> portalController;  // found at creation when unset
    engine::Ref<LevelController> levelController;    // found at creation when unset

    engine::Event<DinosaurColor> OnPortalColorChanged;
    engine::Event<> OnSequenceCompleted;

    // The level controller's shift when there is one.
    int ColorShift() const;

    std::deque<const ShipData*> portalSequence;
    const ShipData* currentPortalData = nullptr;
    int dinosaursOnPortal = 0;
    bool isInitialized = false;
    bool isProcessingSequence = false;
    engine::Ref<Portal> currentPortal;

    void Awake() override;

    void InitializeShipSpawner(const LevelData& levelData);
    void SetPortalColor(DinosaurColor color);
    void ProcessDinosaurBoarding();
    void OnDinosaurBoarded() { ProcessDinosaurBoarding(); }
    void DepartShip(Ship*) {}
    void RemoveShip(Ship*) {}
    void MoveWaitingShipToDock() {}
    void ProcessShipQueue() {}
    Ship* GetDockedShip() const { return nullptr; }
    void CleanupShips();
    bool IsPortalReady() const;
    bool CanAcceptMoreDinosaurs() const;
    DinosaurColor GetCurrentPortalColor() const;
    int GetCurrentPortalCapacity() const;
    int GetDinosaursOnPortal() const { return dinosaursOnPortal; }

private:
    engine::Task StartUp();
    engine::Task StageChange();
};

}  // namespace game
