// PortalController: the level's colour stages, in file order, and the one portal that shows the
// current stage. Arrivals of the stage's colour count towards its capacity; a full stage changes to
// the next after colorChangeDelay; when none is left the sequence is complete.
//
// A dinosaur counts against the current stage from the moment it is sent (NoteDinosaurSent) until it
// arrives, so quick taps never send more dinosaurs than the stage holds and one stage change runs
// per stage.
#pragma once

#include <deque>
#include <string>

#include <glm/glm.hpp>

#include "engine/World.h"
#include "game/data/Data.h"

namespace game {

class LevelController;
class Portal;

class PortalController : public engine::Component {
public:
    ENGINE_TYPE(PortalController)

    // Per-scene settings.
    engine::Prefab portalPrefab;
    engine::Ref<engine::GameObject> portalSpawnPoint;
    float colorChangeDelay = 2.0f;
    engine::Ref<LevelController> levelController;
    glm::vec3 jumpAnchorOffset{0.0f, 1.5f, -2.0f};
    bool useCustomJumpPosition = true;

    engine::Event<Portal*> OnPortalActivated;
    engine::Event<DinosaurColor> OnPortalColorChanged;
    engine::Event<> OnSequenceCompleted;
    engine::Event<int, int> OnCapacityUpdated;
    engine::Event<bool, DinosaurColor, DinosaurColor> OnDinosaurBoarded;

    int ColorShift() const { return colorShift; }
    void SetColorShift(int shift) { colorShift = shift; }

    engine::Ref<Portal> activePortal;
    std::deque<const ShipData*> portalSequence;  // the level's own records, stages not yet started
    const ShipData* currentPortalData = nullptr;
    int dinosaursOnPortal = 0;
    int dinosaursOnTheirWay = 0;  // sent to the portal and not yet arrived
    bool isInitialized = false;
    bool isProcessingSequence = false;

    void Awake() override;

    void InitializePortalSystem(const LevelData& levelData);
    void InitializePortal();
    void SetPortalColor(DinosaurColor color);
    void ProcessDinosaurBoarding(DinosaurColor dinosaurColor);
    void ProcessDinosaurBoarding();  // one arrival without a colour check

    // A dinosaur has been sent to the portal / a sent dinosaur will not arrive after all.
    void NoteDinosaurSent() { ++dinosaursOnTheirWay; }
    void NoteDinosaurLost();

    bool IsPortalReady() const;
    // Room for one more dinosaur sent now (arrivals plus dinosaurs on their way below capacity).
    bool CanAcceptMoreDinosaurs() const;
    // Room by arrivals alone: what the lose rule looks at.
    bool HasRoomByArrivals() const;
    bool IsStageChangePending() const { return pendingStageChanges > 0; }
    DinosaurColor GetCurrentPortalColor() const;
    // The ring painted again in the palette chosen now; nothing else happens.
    void RepaintPortal();
    int GetCurrentPortalCapacity() const;
    int GetDinosaursOnPortal() const { return dinosaursOnPortal; }
    Portal* GetActivePortal() const { return activePortal.get(); }
    glm::vec3 GetPortalPosition() const;
    engine::GameObject* GetPortalTransform() const;
    glm::vec3 GetPortalJumpPosition() const;
    engine::GameObject* CreateJumpAnchor();
    void UpdatePortalColor(const glm::vec4& color);
    void Cleanup();
    void TestJumpAnchorPosition();

private:
    engine::Task InitializePortalSequence();
    engine::Task AdvanceToNextPortalColor();
    int colorShift = 0;
    int pendingStageChanges = 0;
};

// "(x, y, z)" with two decimals, as vectors appear in log lines.
std::string FormatVector(const glm::vec3& v);

}  // namespace game
