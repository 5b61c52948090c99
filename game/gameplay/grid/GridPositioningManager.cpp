/*
 * Places the camera by distance and tilt, and scales and moves the board object to fit a target
 * size. Each new board size goes through InitializeGridPosition to PositionAndScaleGrid, which
 * leaves the final placement to AlignWithTarget when a target is in use.
 */
#include "game/gameplay/grid/GridPositioningManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/gameplay/grid/GridController.h"

namespace game {

void GridPositioningManager::Awake() {
    gridController = GetComponent<GridController>();
    if (!gameCamera) gameCamera = engine::Camera::main();
    SetupCamera();
}

void GridPositioningManager::InitializeGridPosition(Vector2Int newGridSize) {
    transform().SetPosition(glm::vec3(0.0f));
    gridSize = newGridSize;
    PositionGrid();
}

void GridPositioningManager::PositionGrid() {
    PositionAndScaleGrid();
    isInitialized = true;
    OnGridPositioned.Invoke();
}

void GridPositioningManager::SetAlignmentTarget(engine::GameObject* target, bool align) {
    alignmentTarget = target;
    alignToTarget = align;
    // Before the first board the target is only stored; the first positioning then uses it.
    if (isInitialized) PositionAndScaleGrid();
}

void GridPositioningManager::OnValidate() {
    if (!isInitialized || !gameCamera) return;
    SetupCamera();
    PositionAndScaleGrid();
}

void GridPositioningManager::SetupCamera() {
    if (!gameCamera) return;
    const float tilt = cameraTiltAngle * std::numbers::pi_v<float> / 180.0f;
    engine::Transform& cam = gameCamera->transform();
    // With distance 10 and tilt 45 this is about (0, 7.07, -7.07).
    cam.SetPosition({0.0f, cameraDistance * std::sin(tilt), -cameraDistance * std::cos(tilt)});
    cam.LookAt(glm::vec3(0.0f));
}

void GridPositioningManager::PositionAndScaleGrid() {
    if (!gameCamera || gridSize == Vector2Int{0, 0}) return;
    const float longerSide = static_cast<float>(std::max(gridSize.x, gridSize.y));
    // Size 10 with a 10 percent margin leaves 8, so a 5 by 8 board gets scale 1.
    const float s = (targetWorldSize - 2.0f * targetWorldSize * screenMarginPercentage / 100.0f) / longerSide;
    transform().localScale = glm::vec3(s);
    // The board extends from its origin toward +x and -z, hence the opposite signs: 4 by 8 at
    // scale 1 gives x -2 and z 4.
    centeredPosition = {-s * static_cast<float>(gridSize.x) * 0.5f, finalY, s * static_cast<float>(gridSize.y) * 0.5f};
    if (alignToTarget && alignmentTarget)
        AlignWithTarget();
    else
        transform().SetPosition(centeredPosition);
}

void GridPositioningManager::AlignWithTarget() {
    if (!alignmentTarget) return;
    const float s = transform().localScale.x;
    const glm::vec3 t = alignmentTarget->transform().position();
    // Only x is centred; local z 0 is already the row-0 edge.
    transform().SetPosition({t.x + alignmentOffset.x - s * static_cast<float>(gridSize.x) * 0.5f, centeredPosition.y,
                             t.z + alignmentOffset.z});
}

}  // namespace game
