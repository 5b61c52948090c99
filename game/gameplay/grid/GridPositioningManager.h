// GridPositioningManager: fits the board to the screen.
//
// Contract:
//  - Sits on the grid controller's object. At creation it places the camera once: cameraDistance
//    from the origin, tilted cameraTiltAngle degrees down from the horizontal, on the -z side,
//    looking at the origin (row 0, the board's +z edge, is the far edge on screen).
//  - After every board build (InitializeGridPosition) it scales the board object uniformly so that
//    the board's longer side is targetWorldSize less a margin of screenMarginPercentage on each
//    side, then centres it on the origin, or lines its row-0 edge up with alignmentTarget (+ offset)
//    when alignToTarget and a target is set. The board sits at height finalY.
//  - Without a camera, or for a board of size (0, 0), nothing is scaled or moved beyond the move to
//    the origin; the board still counts as positioned and OnGridPositioned is raised.
// Callers: GridController::ConstructGrid; other components may set the alignment target.
#pragma once

#include "engine/Camera.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "game/data/Data.h"

namespace game {

class GridController;

class GridPositioningManager : public engine::Component {
public:
    ENGINE_TYPE(GridPositioningManager)

    // ---- per-scene settings
    engine::Ref<engine::Camera> gameCamera;              // the main camera when not assigned
    float cameraDistance = 10.0f;                        // camera to scene origin
    float cameraTiltAngle = 45.0f;                       // degrees between line of sight and horizontal
    float screenMarginPercentage = 10.0f;                // percent of targetWorldSize free on each side
    float targetWorldSize = 10.0f;                       // room for the board's longer side, margins included
    engine::Ref<engine::GameObject> alignmentTarget;     // the row-0 edge lines up with it
    bool alignToTarget = true;
    glm::vec3 alignmentOffset{0.0f};                     // its x and z parts are used
    float finalY = 0.0f;                                 // height of the board

    engine::Event<> OnGridPositioned;                    // after every positioning of a new board

    void Awake() override;

    // Called by the grid controller after the cells exist and before dinosaurs and tunnels are placed.
    void InitializeGridPosition(Vector2Int newGridSize);
    void SetAlignmentTarget(engine::GameObject* target, bool align);
    // A setting changed while the scene is being authored: place camera and board again.
    void OnValidate();

    bool IsInitialized() const { return isInitialized; }
    glm::vec3 CenteredPosition() const { return centeredPosition; }

private:
    void PositionGrid();
    void SetupCamera();
    void PositionAndScaleGrid();
    void AlignWithTarget();

    engine::Ref<GridController> gridController;
    Vector2Int gridSize{0, 0};
    bool isInitialized = false;
    glm::vec3 centeredPosition{0.0f};
};

}  // namespace game
