/*
 * Covers the scene with an opaque dark veil that thins out as Update adds up elapsed_, then
 * destroys its own object.
 */
#include "game/ui/SceneFade.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/templates/PlayTemplates.h"

namespace game {

// Falls in a straight line: a quarter of DURATION gives 0.75. The clamp keeps a long last frame
// from going below 0.
float SceneFade::Opacity() const { return std::clamp(1.0f - elapsed_ / DURATION, 0.0f, 1.0f); }

void SceneFade::Update() {
    // Unscaled, so the fade also runs while the time scale is 0.
    elapsed_ += world().unscaledDeltaTime();
    if (veil) veil->color.a = Opacity();
    if (Opacity() <= 0.0f) world().Destroy(&gameObject());  // done: nothing left to draw
}

engine::Prefab SceneFadeTemplate() {
    return {"SceneFade", [](engine::World& w) {
                engine::GameObject* root = ui::Canvas(w, "SceneFade", 100);
                root->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
                engine::GameObject* veil = ui::Panel(w, root, "SceneFadeVeil", ui::kStretch, {0, 0}, {0, 0},
                                                     {0.02f, 0.03f, 0.06f, 1.0f}, "");
                auto* image = veil->GetComponent<engine::Image>();
                // The veil fills the canvas and would otherwise take presses while it fades.
                image->raycastTarget = false;
                auto* fade = root->AddComponent<SceneFade>();
                fade->veil = image;
                return root;
            }};
}

}  // namespace game
