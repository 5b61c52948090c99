// Level-play templates: bench slot, portal, the end-of-level popups; and the canvas pieces the
// screens are built from (panels, labels, buttons).
#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/World.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Button;
}

namespace game {

engine::Prefab BenchSlotTemplate();
engine::Prefab PortalTemplate();
// The popups; `won` picks the win look (next level) or the lose look (retry).
engine::Prefab PopupTemplate(bool won);
// The purchase popup (BuyItemPopup), closed: an always-active holder with the shade and the card
// under it. Buttons "ConfirmButton" and "CancelButton".
engine::Prefab BuyItemPopupTemplate();

// Canvas pieces. Positions and sizes are in reference pixels of the 540 × 960 canvas.
namespace ui {

struct Anchor {
    glm::vec2 min{0.5f};
    glm::vec2 max{0.5f};
    glm::vec2 pivot{0.5f};
};
inline constexpr Anchor kCentre{};
inline constexpr Anchor kTop{{0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}};
inline constexpr Anchor kBottom{{0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}};
inline constexpr Anchor kTopLeft{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}};
inline constexpr Anchor kTopRight{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
inline constexpr Anchor kStretch{{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
inline constexpr Anchor kBottomStretch{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}};

engine::GameObject* Canvas(engine::World& world, const std::string& name, int sortingOrder = 0);
engine::GameObject* Panel(engine::World& world, engine::GameObject* parent, const std::string& name, Anchor anchor,
                          glm::vec2 position, glm::vec2 size, glm::vec4 color, const std::string& sprite = "rounded");
engine::Text* Label(engine::World& world, engine::GameObject* parent, const std::string& name, Anchor anchor,
                    glm::vec2 position, glm::vec2 size, const std::string& text, float fontSize,
                    glm::vec4 color = glm::vec4(1.0f), bool bold = false,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);
engine::Button* Button(engine::World& world, engine::GameObject* parent, const std::string& name, Anchor anchor,
                       glm::vec2 position, glm::vec2 size, const std::string& text, glm::vec4 color,
                       float fontSize = 30.0f);
// A label floating in the world (a tunnel's count, a ship's count, "Bench full"): `holder` becomes a
// world-space canvas of `size` reference pixels at `scale` world units each, with one bold centred
// text named `textName` filling it. The caller places and turns the holder.
engine::Text* WorldLabel(engine::World& world, engine::GameObject* holder, const std::string& textName, glm::vec2 size,
                         float scale);

}  // namespace ui

}  // namespace game
