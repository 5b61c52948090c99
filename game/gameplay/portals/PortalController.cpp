/*
 * Runs the level's portal as a queue of stages, each with a colour and a capacity.
 * InitializePortalSystem fills the queue and starts the task that spawns the portal and applies
 * the first stage. Arrivals are then counted through ProcessDinosaurBoarding, and a full stage
 * starts a delayed step to the next one. The current stage, the number aboard and the number on
 * their way are shared state: the room checks read them, and each stage change resets both counts
 * before the new colour is announced.
 */
#include "game/gameplay/portals/PortalController.h"

#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/portals/Portal.h"

namespace game {

using engine::Log;

// Two decimals per component, so (1, 2.5, -3) gives "(1.00, 2.50, -3.00)". Text longer than 95
// characters is cut off by snprintf, not written past the buffer.
std::string FormatVector(const glm::vec3& v) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buffer;
}

void PortalController::Awake() {
    if (!portalPrefab) {
        Log::Error("Portal prefab not assigned in PortalController!");
        return;
    }
    // A reference that is already set is kept. If none is found the portal still runs, but
    // SetPortalColor then skips the bench pass and the lose check.
    if (!levelController) {
        levelController = world().FindFirstObjectOfType<LevelController>();
        if (!levelController)
            Log::Warning("LevelController not found! PortalController works better with LevelController reference.");
    }
    if (!portalSpawnPoint) Log::Warning("Portal spawn point not assigned in PortalController");
    Log::Info("PortalController initialized for direct portal system");
}

void PortalController::InitializePortalSystem(const LevelData& levelData) {
    // Leaves before anything is cleared, so an empty sequence keeps the portal and stage that are
    // already there.
    if (levelData.busSequence.empty()) {
        Log::Warning("No bus sequence found in level data");
        return;
    }
    portalSequence.clear();
    // Only pointers to the stages are queued. The level data must outlive the sequence, and its
    // busSequence must not be resized or reassigned meanwhile.
    for (const ShipData& stage : levelData.busSequence) portalSequence.push_back(&stage);
    StartTask(InitializePortalSequence());
}

engine::Task PortalController::InitializePortalSequence() {
    InitializePortal();
    if (!activePortal) {
        Log::Error("Failed to initialize portal! Cannot start portal sequence.");
        co_return;
    }
    if (portalSequence.empty()) {
        Log::Warning("No portal sequence data available");
    } else {
        currentPortalData = portalSequence.front();
        portalSequence.pop_front();
        dinosaursOnPortal = 0;
        dinosaursOnTheirWay = 0;
        SetPortalColor(currentPortalData->color);
        isProcessingSequence = true;
        Log::Info("Portal sequence started with color: " + ToString(currentPortalData->color) +
                  ", capacity: " + std::to_string(currentPortalData->capacity));
    }
    isInitialized = true;
    co_await engine::NextFrame();
}

void PortalController::InitializePortal() {
    // A repeated start replaces the earlier portal, so there are never two of them from this
    // controller.
    if (activePortal) {
        world().Destroy(&activePortal->gameObject());
        activePortal.reset();
    }
    if (!portalPrefab) {
        Log::Error("Portal prefab is null! Please assign a portal prefab in the PortalController inspector.");
        return;
    }
    glm::vec3 position;
    glm::quat rotation;
    if (portalSpawnPoint) {
        position = portalSpawnPoint->transform().position();
        rotation = portalSpawnPoint->transform().rotation();
        Log::Info("Using Portal Spawn Point: " + portalSpawnPoint->name() + " at position " + FormatVector(position));
    } else {
        position = transform().position();
        rotation = transform().rotation();
        Log::Warning("Portal Spawn Point not assigned! Using PortalController position: " + FormatVector(position));
    }
    engine::GameObject* object = world().Instantiate(portalPrefab, position, rotation, nullptr);
    if (!object) {
        Log::Error("Failed to instantiate portal prefab!");
        return;
    }
    Portal* portal = object->GetComponent<Portal>();
    if (!portal) {
        Log::Error("Portal prefab does not have a Portal component!");
        // The object was already placed in the world, so it is removed again before giving up.
        world().Destroy(object);
        return;
    }
    // Stored before Initialize and the event, so code reached from either can already ask this
    // controller for its portal.
    activePortal = portal;
    portal->Initialize(this);
    Log::Info("Portal successfully spawned at position: " + FormatVector(object->transform().position()));
    OnPortalActivated.Invoke(portal);
}

// Paints the current stage again with the present colorShift. Unlike SetPortalColor it raises no
// event and starts no bench pass, because the stage itself has not changed.
void PortalController::RepaintPortal() {
    if (activePortal && currentPortalData)
        activePortal->UpdatePortalColor(ColorUtility::GetColorFromType(GetCurrentPortalColor(), colorShift));
}

void PortalController::SetPortalColor(DinosaurColor color) {
    const glm::vec4 rgba = ColorUtility::GetColorFromType(color, colorShift);
    if (activePortal) activePortal->UpdatePortalColor(rgba);
    OnPortalColorChanged.Invoke(color);
    // The bench goes first: dinosaurs that the new colour lets board get their chance before the
    // level is judged lost.
    if (levelController) {
        levelController->TryBoardBenchDinosaurs();
        levelController->EvaluateLoseCondition();
    }
}

void PortalController::NoteDinosaurLost() {
    // Stops at zero because a stage change clears the count while dinosaurs may still be walking.
    // With two under way at the change, their arrivals leave it at 0, not -2.
    if (dinosaursOnTheirWay > 0) --dinosaursOnTheirWay;
}

void PortalController::ProcessDinosaurBoarding(DinosaurColor dinosaurColor) {
    NoteDinosaurLost();  // it has arrived: no longer on its way
    if (!currentPortalData) {
        Log::Warning("A dinosaur reached the portal before any stage started; it was not counted");
        return;
    }
    const DinosaurColor portalColor = currentPortalData->color;
    const bool isCorrect = dinosaurColor == portalColor;
    OnDinosaurBoarded.Invoke(isCorrect, dinosaurColor, portalColor);
    // A wrong colour is reported to listeners but takes no place. Its walk has still ended, so it
    // has already left the on-their-way count.
    if (!isCorrect) {
        Log::Info("Wrong color dinosaur attempted to board! Expected: " + ToString(portalColor) +
                  ", Got: " + ToString(dinosaurColor));
        return;
    }
    ++dinosaursOnPortal;
    OnCapacityUpdated.Invoke(dinosaursOnPortal, currentPortalData->capacity);
    Log::Info("Correct dinosaur boarded! (" + std::to_string(dinosaursOnPortal) + "/" +
              std::to_string(currentPortalData->capacity) + ")");
    if (dinosaursOnPortal >= currentPortalData->capacity) StartTask(AdvanceToNextPortalColor());
}

// Variant without a colour: the arrival takes a place unchecked, and OnDinosaurBoarded is not
// raised.
void PortalController::ProcessDinosaurBoarding() {
    NoteDinosaurLost();
    if (!currentPortalData) return;
    ++dinosaursOnPortal;
    OnCapacityUpdated.Invoke(dinosaursOnPortal, currentPortalData->capacity);
    if (dinosaursOnPortal >= currentPortalData->capacity) StartTask(AdvanceToNextPortalColor());
}

engine::Task PortalController::AdvanceToNextPortalColor() {
    ++pendingStageChanges;
    // During the delay the full stage stays current, so both room checks keep answering no until
    // the next stage is in place.
    co_await engine::Seconds(colorChangeDelay);
    --pendingStageChanges;
    // After the last stage currentPortalData stays set, so colour and capacity queries still
    // answer for it. Listeners to OnSequenceCompleted run while isProcessingSequence is still
    // true.
    if (portalSequence.empty()) {
        OnSequenceCompleted.Invoke();
        isProcessingSequence = false;
        Log::Info("Portal sequence completed!");
        co_return;
    }
    currentPortalData = portalSequence.front();
    portalSequence.pop_front();
    // The new stage starts empty before its colour is applied, so the bench pass and the lose
    // check at the change see the new stage's room.
    dinosaursOnPortal = 0;
    dinosaursOnTheirWay = 0;
    SetPortalColor(currentPortalData->color);
    OnCapacityUpdated.Invoke(0, currentPortalData->capacity);
    Log::Info("Advanced to next portal color: " + ToString(currentPortalData->color) +
              ", capacity: " + std::to_string(currentPortalData->capacity));
}

// The flag alone is not enough: when a second start fails to build its portal, isInitialized is
// still true from the first.
bool PortalController::IsPortalReady() const { return isInitialized && static_cast<bool>(activePortal); }

// Counts places already promised to walkers. With capacity 4, two aboard and two on their way, 2 +
// 2 < 4 fails and nobody else may be sent, while HasRoomByArrivals still says yes because 2 < 4.
bool PortalController::CanAcceptMoreDinosaurs() const {
    return isProcessingSequence && currentPortalData &&
           dinosaursOnPortal + dinosaursOnTheirWay < currentPortalData->capacity;
}

bool PortalController::HasRoomByArrivals() const {
    return isProcessingSequence && currentPortalData && dinosaursOnPortal < currentPortalData->capacity;
}

// Red is also the answer when no stage is set, so a caller that must tell the two apart needs
// another check.
DinosaurColor PortalController::GetCurrentPortalColor() const {
    return currentPortalData ? currentPortalData->color : DinosaurColor::Red;
}

int PortalController::GetCurrentPortalCapacity() const { return currentPortalData ? currentPortalData->capacity : 0; }

glm::vec3 PortalController::GetPortalPosition() const {
    return activePortal ? activePortal->transform().position() : glm::vec3(0.0f);
}

engine::GameObject* PortalController::GetPortalTransform() const {
    return activePortal ? &activePortal->gameObject() : nullptr;
}

// The offset is taken along the portal's own axes, so the point turns with it. A positive z lies
// opposite to forward(): z = 2 moves it two units that way.
glm::vec3 PortalController::GetPortalJumpPosition() const {
    if (!activePortal) return glm::vec3(0.0f);
    const engine::Transform& t = activePortal->transform();
    if (!useCustomJumpPosition) return t.position();
    return t.position() + t.up() * jumpAnchorOffset.y - t.forward() * jumpAnchorOffset.z +
           t.right() * jumpAnchorOffset.x;
}

// Each call creates a new object that is not kept here, and Cleanup does not remove it, so the
// caller has to destroy it. It is placed once and does not follow a portal that moves later.
engine::GameObject* PortalController::CreateJumpAnchor() {
    if (!activePortal) return nullptr;
    engine::GameObject* anchor = world().CreateObject("PortalJumpAnchor");
    anchor->transform().SetPosition(GetPortalJumpPosition());
    anchor->transform().LookAt(GetPortalPosition());
    return anchor;
}

// Changes the paint only; the stage colour stays, and the next RepaintPortal or stage change
// paints over it.
void PortalController::UpdatePortalColor(const glm::vec4& color) {
    if (activePortal) activePortal->UpdatePortalColor(color);
}

void PortalController::Cleanup() {
    if (activePortal) world().Destroy(&activePortal->gameObject());
    activePortal.reset();
    // Drops the pointers into the level data, here and in the next line, so that data may be
    // released afterwards.
    portalSequence.clear();
    currentPortalData = nullptr;
    dinosaursOnPortal = 0;
    dinosaursOnTheirWay = 0;
    isInitialized = false;
    isProcessingSequence = false;
}

void PortalController::TestJumpAnchorPosition() {
    if (!activePortal) {
        Log::Warning("No active portal to test jump anchor position");
        return;
    }
    const glm::vec3 portal = GetPortalPosition();
    const glm::vec3 jump = GetPortalJumpPosition();
    const float distance = glm::length(portal - jump);
    glm::vec3 direction(0.0f);
    // With the custom jump position off both points coincide; the direction then stays zero
    // instead of dividing by zero.
    if (distance >= 0.00001f) direction = (portal - jump) / distance;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(distance));
    Log::Info("Portal Position: " + FormatVector(portal));
    Log::Info("Jump Anchor Position: " + FormatVector(jump));
    Log::Info(std::string("Distance from portal: ") + text + " units");
    Log::Info("Jump trajectory direction: " + FormatVector(direction));
    engine::GameObject* preview = world().CreateObject("TempJumpAnchor_Preview");
    preview->transform().SetPosition(jump);
    preview->transform().LookAt(portal);
    world().Destroy(preview);
}

}  // namespace game
