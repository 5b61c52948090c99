// ModelImage: a canvas graphic that shows one of the renderer's 3D models, small and turned toward
// the viewer, inside its rect: a shop entry's picture of a dinosaur look, say.
//
// Contract:
//  - `mesh` is a model name the renderer knows (as MeshRenderer::mesh); an unknown name draws the
//    renderer's stand-in. `color` tints the model's tinted surfaces as a material colour would, and
//    its alpha (with every CanvasGroup up the chain, as DrawColor gives it) fades the whole picture.
//  - The model is fitted into the rect (keeping its proportions), seen from a little above and
//    turned by `yawDegrees` about its upright axis.
//  - The engine only keeps these values; headless it is a plain graphic (laid out, hit-tested like any
//    other), and the sdl backend paints it.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class ModelImage : public Graphic {
public:
    ENGINE_TYPE(ModelImage)

    std::string mesh;            // the model shown
    float yawDegrees = 25.0f;    // turn about the model's up axis; 0 faces the viewer
    float pitchDegrees = 18.0f;  // how far the viewer looks down on it
};

}  // namespace engine
