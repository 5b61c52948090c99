// The game's models, made by code from primitives, the same every run.
//
// Names are what a MeshRenderer's `mesh` holds:
//   "Cell"                  board tile, one board unit wide, from 0.045 below its object's origin to
//                           0.088 above (a dinosaur raised by 0.1 stands on it)
//   "CellSelectedCue"       the editor's selection frame, lying just above a tile
//   "InvalidMarker"         a rocky patch where the board has no cell
//   "Dinosaur/Default", "Dinosaur/Style A", "Dinosaur/Style B", "Dinosaur/Style C"
//                           the four looks; feet at y = 0, facing +z, about 0.8 wide; parts Body,
//                           Head, Tail and four legs for the animator
//   "Tunnel"                a stone mound whose opening faces +z (its forward side)
//   "PortalRing"            a ring standing on a plinth, facing the camera along z
//   "BenchSlot"             a round wooden seat
//   "Ground"                a wide sand slab under everything, top at y = -0.06
//   "Box"                   the unit box, also drawn for unknown names
// "Particle" is no model: it marks a particle system's renderer, and the particle pass draws those.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Mesh.h"

namespace assets {

inline constexpr const char* kUnitBoxModel = "Box";
inline constexpr const char* kParticleMarker = "Particle";

// Every model name, in a fixed order.
const std::vector<std::string>& ModelNames();

// Levels of detail: the full model for close views, a light one (fewer segments, same shape and
// parts) for a board seen from afar, which software rendering draws many times faster, and a tiny
// one for a big board's dinosaurs, a few dozen pixels each: the light one's silhouette with
// thinner small pieces.
enum class Detail { Full, Light, Tiny };

// A fresh build of the named model; false (and `out` untouched) for an unknown name.
bool BuildModel(std::string_view name, Model& out, Detail detail = Detail::Full);

// Models built once and shared for the whole run.
class ModelLibrary {
public:
    // The named model, or nullptr when there is none by that name.
    static const Model* Find(std::string_view name, Detail detail = Detail::Full);
    // The named model, or the unit box for an unknown name.
    static const Model& FindOrBox(std::string_view name, Detail detail = Detail::Full);
};

}  // namespace assets
