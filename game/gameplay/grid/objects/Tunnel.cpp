#include "game/gameplay/grid/objects/Tunnel.h"

#include <cmath>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"

namespace game {

namespace {

struct OrientationRow {
    Vector2Int exitOffset;
    float turnDegrees;  // about the vertical axis
};

// Indexed by the orientation value; rows run along -z, so Up (toward row 0) is +z and Right is +x.
constexpr OrientationRow ORIENTATIONS[4] = {
    {{0, -1}, 0.0f},    // Up
    {{1, 0}, 90.0f},    // Right
    {{0, 1}, 180.0f},   // Down
    {{-1, 0}, 270.0f},  // Left
};

// A released dinosaur starts this far above the tunnel's cell point, whatever the cell height.
constexpr float RELEASE_RAISE = 0.1f;

}  // namespace

void Tunnel::Initialize(const TunnelData& data, GridController* controller) {
    gridController = controller;
    gridPosition = {data.x, data.y};

    if (data.orientation >= 0 && data.orientation < 4) {
        const OrientationRow& row = ORIENTATIONS[data.orientation];
        exitDirection = row.exitOffset;
        // The count does not turn with the tunnel: it keeps the unturned tilt until a camera is found.
        engine::GameObject* canvas = CountCanvas();
        const glm::quat countRotation = canvas ? canvas->transform().rotation() : glm::quat(1, 0, 0, 0);
        transform().SetRotation(engine::Euler(0.0f, row.turnDegrees, 0.0f));
        if (canvas) canvas->transform().SetRotation(countRotation);
        hasKnownOrientation = true;
    } else {
        engine::Log::Warning("Tunnel at " + gridPosition.ToString() + ": orientation " + std::to_string(data.orientation) +
                             " is not 0..3 (Up, Right, Down, Left); it will not release its dinosaurs");
    }

    dinosaurQueue.assign(data.dinosaurs.begin(), data.dinosaurs.end());
    UpdateCountText(RemainingDinosaurs());
    FaceCountToCamera();
}

bool Tunnel::TrySpawnNextDinosaur() {
    if (isSpawning || dinosaurQueue.empty() || !hasKnownOrientation || !gridController) return false;
    const Vector2Int exit = gridPosition + exitDirection;
    // Only a dinosaur closes the exit: a tunnel there is the level designer's business.
    if (!gridController->IsValidCell(exit) || gridController->HasDinosaur(exit)) return false;
    StartTask(SpawnDinosaurSequence(exit));
    return true;
}

engine::Task Tunnel::SpawnDinosaurSequence(Vector2Int exitPosition) {
    isSpawning = true;
    const TunnelDinosaur record = dinosaurQueue.front();
    dinosaurQueue.pop_front();
    UpdateCountText(RemainingDinosaurs());

    const glm::vec3 p = gridController->GetWorldPosition(gridPosition);
    engine::GameObject* object = gridController->SpawnDinosaurObject(p + glm::vec3(0.0f, RELEASE_RAISE, 0.0f));
    Dinosaur* dinosaur = object ? object->GetComponent<Dinosaur>() : nullptr;
    if (!dinosaur) {
        isSpawning = false;
        co_return;
    }
    object->transform().SetRotation(transform().rotation());

    const DinosaurData data{exitPosition.x, exitPosition.y, record.color, false};
    dinosaur->Initialize(data, gridController.get());
    gridController->RegisterDinosaur(exitPosition, dinosaur);
    dinosaur->MoveToCell(exitPosition);

    const engine::Ref<Dinosaur> released = dinosaur;
    while (released && released->IsMoving()) co_await engine::NextFrame();
    isSpawning = false;
}

TunnelData Tunnel::GetTunnelData() const {
    TunnelData data;
    data.x = gridPosition.x;
    data.y = gridPosition.y;
    data.orientation = GetOrientationFromDirection(exitDirection);
    data.dinosaurs.assign(dinosaurQueue.begin(), dinosaurQueue.end());
    return data;
}

int Tunnel::GetOrientationFromDirection(Vector2Int direction) {
    for (int i = 0; i < 4; ++i)
        if (ORIENTATIONS[i].exitOffset == direction) return i;
    return 0;
}

engine::GameObject* Tunnel::CountCanvas() const {
    if (!countText) return nullptr;
    for (engine::GameObject* o = &countText->gameObject(); o; o = o->parent()) {
        if (o == &gameObject()) return nullptr;
        if (o->GetComponent<engine::Canvas>()) return o;
    }
    return nullptr;
}

void Tunnel::FaceCountToCamera() {
    engine::GameObject* canvas = CountCanvas();
    const engine::Camera* camera = canvas ? engine::Camera::main() : nullptr;
    if (!camera) return;
    // Parallel to the screen with the camera's up: upright and unstretched wherever the tunnel
    // stands and whichever way it faces.
    const glm::quat facing = camera->transform().rotation();
    const glm::quat now = canvas->transform().rotation();
    if (std::abs(glm::dot(now, facing)) < 0.999999f) canvas->transform().SetRotation(facing);
}

void Tunnel::UpdateCountText(int count) {
    if (!countText) return;
    if (count == 0) countText->gameObject().SetActive(false);
    countText->SetText(std::to_string(count));
}

}  // namespace game
