/*
 * Builds the screen that explains why a level cannot be played and leads back to the menu. The
 * template returns a named builder; when it is run, it fills the popup component, lays the card
 * over a full-screen shade and ties the button to GoToMainMenu.
 */
#include "game/ui/LevelErrorPopup.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/templates/PlayTemplates.h"

namespace game {

void LevelErrorPopup::GoToMainMenu() {
    // Without a game manager the button does nothing.
    if (GameManager* manager = Game::Manager()) manager->OpenMainMenu();
}

engine::Prefab LevelErrorPopupTemplate(int levelNumber, const std::string& reason) {
    // The number and the reason are captured by copy, because the builder may run after the
    // caller's string is gone.
    return {"LevelErrorPopup", [levelNumber, reason](engine::World& w) {
                engine::GameObject* root = w.CreateObject("LevelErrorPopup");
                auto* rt = root->AddComponent<engine::RectTransform>();
                // Anchors in opposite corners with no extra size make the root fill its parent.
                rt->anchorMin = {0, 0};
                rt->anchorMax = {1, 1};
                rt->sizeDelta = {0, 0};
                auto* shade = root->AddComponent<engine::Image>();
                shade->color = {0.05f, 0.08f, 0.15f, 0.7f};
                auto* popup = root->AddComponent<LevelErrorPopup>();
                popup->levelNumber = levelNumber;
                popup->reason = reason;

                engine::GameObject* card =
                    ui::Panel(w, root, "Card", ui::kCentre, {0, 20}, {460, 400}, {0.98f, 0.92f, 0.92f, 1.0f});
                ui::Label(w, card, "Title", ui::kTop, {0, -30}, {420, 60},
                          "Level " + std::to_string(levelNumber) + " can't be played", 34.0f,
                          glm::vec4(0.85f, 0.25f, 0.3f, 1), true);
                engine::Text* text = ui::Label(w, card, "Reason", ui::kTop, {0, -105}, {410, 180}, reason, 22.0f,
                                               glm::vec4(0.3f, 0.25f, 0.25f, 1), false, engine::TextAnchor::UpperCenter);
                text->wrap = true;
                engine::Button* menu = ui::Button(w, card, "MainMenuButton", ui::kBottom, {0, 36}, {200, 70}, "Menu",
                                                  glm::vec4(0.55f, 0.6f, 0.7f, 1));
                // A Ref, so a click that arrives after the popup is destroyed is ignored.
                engine::Ref<LevelErrorPopup> ref(popup);
                menu->onClick.Add([ref] {
                    if (ref) ref->GoToMainMenu();
                });
                return root;
            }};
}

}  // namespace game
