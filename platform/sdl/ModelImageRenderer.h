// ModelImageRenderer: paints a canvas ModelImage (a small picture of one of the game's models) into
// an ImGui draw list, so it sits in the canvas's draw order like any image: under the popups that
// cover it, over the panel it stands on.
//
// The model is the light level of detail from the shared model library, turned and tilted as the
// graphic asks, lit by one soft light from the upper left, back faces dropped and the rest painted
// back to front; a dark hull drawn first gives it the same outline the board's dinosaurs have. The
// turned, sorted triangles of each model and angle are kept, so a frame only colours and places them.
#pragma once

struct ImDrawList;
struct ImVec2;

namespace engine {
class ModelImage;
}

namespace platform {

// Draws `image` fitted into the pixel box from `topLeft` to `bottomRight` (ImGui pixels, y down),
// with `alpha` multiplied into its colour's.
void DrawModelImage(const engine::ModelImage& image, const ImVec2& topLeft, const ImVec2& bottomRight, float alpha,
                    ImDrawList& dl);

}  // namespace platform
