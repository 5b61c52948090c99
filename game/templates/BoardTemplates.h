// Board templates: the object templates of the board and its pieces.
//
//   ValidCellTemplate     GridTile, a box collider filling the cell, mesh "Cell", an inactive
//                         selection cue child "SelectedCue" (mesh "CellSelectedCue")
//   InvalidCellTemplate   InvalidCell, the same collider (the editor taps holes too), an inactive
//                         child "Cube" with mesh "InvalidMarker" that the editor shows
//   DinosaurTemplate      Dinosaur, a box collider around the body, mesh "Dinosaur/<look>" with its
//                         own material (outline at the cannot-move width), an Animator, the pop
//                         particle burst of the reveal
//   PopParticleTemplate   a one-shot particle burst that removes itself
//   TunnelTemplate        Tunnel, a box collider, mesh "Tunnel", a world-space canvas above the
//                         tunnel with the count text
//   BoardTemplate         the board object: GridController wired with the templates above, and
//                         (unless told otherwise) a GridPositioningManager
//
// Sizes are in board units (one cell = 1 × 1), since every piece is a child of the board object.
// The dinosaur collider is low and narrow enough that a ray aimed at a dinosaur's body passes over
// the dinosaur standing in front of it (toward the camera) at the board's camera tilt.
#pragma once

#include <string>

#include "engine/World.h"

namespace game {

// Per-scene settings of the board object.
struct BoardSettings {
    float cellHeight = 0.1f;
    std::string dinosaurLook = "Default";    // mesh "Dinosaur/<look>"
    bool withPositioning = true;             // add a GridPositioningManager
    float cameraDistance = 10.0f;
    float cameraTiltAngle = 45.0f;
    float screenMarginPercentage = 10.0f;
    float targetWorldSize = 10.0f;
    float finalY = 0.0f;
};

engine::Prefab ValidCellTemplate(float cellHeight = 0.1f);
engine::Prefab InvalidCellTemplate(float cellHeight = 0.1f);
engine::Prefab DinosaurTemplate(const std::string& look = "Default");
engine::Prefab PopParticleTemplate();
engine::Prefab TunnelTemplate();
engine::Prefab BoardTemplate(const BoardSettings& settings = {});

}  // namespace game
