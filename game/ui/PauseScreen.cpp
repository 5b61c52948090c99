/*
 * Freezes the game by setting the world's time scale to 0 and showing an overlay, and undoes both
 * on the way out. open_ guards the pair: Pause sets it, and Resume and OnDestroy touch the clock
 * only while it is set. Restart and GoToMenu run Resume first, then keep the coins, then hand over
 * to the game manager. PauseScreenTemplate builds the canvas, the hidden overlay and the four
 * buttons that call these methods.
 */
#include "game/ui/PauseScreen.h"

#include "engine/Input.h"
#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/gameplay/LevelController.h"
#include "game/templates/PlayTemplates.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/PressGuard.h"
#include "game/ui/SettingsScreen.h"

namespace game {

bool PauseScreen::CanPause() const { return !open_ && level && level->CurrentState() == GameState::Playing; }

bool PauseScreen::Pause() {
    if (!CanPause()) return false;
    open_ = true;
    world().SetTimeScale(0.0f);
    if (overlay) overlay->SetActive(true);
    return true;
}

// Does nothing when the screen is closed, so Restart and GoToMenu can call it without asking.
// Settings close too, as they may have been opened from here and would otherwise stay up over the
// running level.
void PauseScreen::Resume() {
    if (!open_) return;
    open_ = false;
    if (auto* settings = world().FindFirstObjectOfType<SettingsScreen>()) settings->Close();
    if (overlay) overlay->SetActive(false);
    world().SetTimeScale(1.0f);
    PressGuard::AfterModalClosed(world());  // the Resume click stays off the board
}

void PauseScreen::KeepLevelCoins() {
    // The coins of the boardings so far are the player's, however the level is left.
    if (auto* coins = world().FindFirstObjectOfType<CoinsRewardsSystem>()) coins->KeepLevelCoins();
}

void PauseScreen::Restart() {
    // Declared first so that it lives to the end of the function and spans both the coin save and
    // the manager's call.
    engine::Settings::Action action;
    Resume();
    KeepLevelCoins();
    if (GameManager* manager = Game::Manager()) manager->StartGame();
}

void PauseScreen::GoToMenu() {
    engine::Settings::Action action;
    Resume();
    KeepLevelCoins();
    if (GameManager* manager = Game::Manager()) manager->OpenMainMenu();
}

void PauseScreen::OpenSettings() {
    if (open_) SettingsScreen::Open(world());
}

void PauseScreen::Update() {
    const engine::InputState& input = world().input();
    // Pause asks CanPause itself, so losing the focus outside play, or while already paused,
    // changes nothing.
    if (input.focusLost()) Pause();
    if (!input.GetKeyDown(engine::Key::Back)) return;
    if (!open_) {
        Pause();
    } else if (auto* settings = world().FindFirstObjectOfType<SettingsScreen>()) {
        settings->Close();
    } else {
        Resume();
    }
}

void PauseScreen::OnDestroy() {
    // The time scale belongs to the world, not to this component: destroying an open screen
    // without this would leave it at 0.
    if (open_) world().SetTimeScale(1.0f);
    open_ = false;
}

engine::Prefab PauseScreenTemplate() {
    return {"PauseScreen", [](engine::World& w) {
                // A canvas of its own, so the pause screen covers everything the HUD puts up.
                engine::GameObject* root = ui::Canvas(w, "PauseScreen", 10);
                root->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
                auto* screen = root->AddComponent<PauseScreen>();
                // The button callbacks hold this Ref and test it before use, so a click after the
                // screen is gone does nothing.
                engine::Ref<PauseScreen> ref(screen);

                engine::GameObject* shade = ui::Panel(w, root, "PauseOverlay", ui::kStretch, {0, 0}, {0, 0},
                                                      {0.04f, 0.06f, 0.12f, 0.62f}, "");  // swallows taps on the board
                screen->overlay = shade;
                engine::GameObject* card =
                    ui::Panel(w, shade, "PauseCard", ui::kCentre, {0, 20}, {400, 520}, {0.98f, 0.97f, 0.93f, 1.0f});
                ui::Label(w, card, "PauseTitle", ui::kTop, {0, -30}, {360, 70}, "Paused", 48.0f,
                          glm::vec4(0.95f, 0.55f, 0.1f, 1.0f), true);
                struct Entry {
                    const char* name;
                    const char* text;
                    glm::vec4 color;
                    void (PauseScreen::*action)();
                };
                const Entry entries[] = {
                    {"ResumeButton", "Resume", {0.3f, 0.75f, 0.35f, 1.0f}, &PauseScreen::Resume},
                    {"RestartButton", "Restart", {0.95f, 0.62f, 0.2f, 1.0f}, &PauseScreen::Restart},
                    {"PauseSettingsButton", "Settings", {0.35f, 0.55f, 0.85f, 1.0f}, &PauseScreen::OpenSettings},
                    {"PauseMenuButton", "Menu", {0.55f, 0.6f, 0.7f, 1.0f}, &PauseScreen::GoToMenu},
                };
                // The buttons land at -120, -216, -312 and -408: a step of 96 leaves 16 between
                // buttons 80 high.
                float y = -120.0f;
                for (const Entry& e : entries) {
                    engine::Button* b = ui::Button(w, card, e.name, ui::kTop, {0, y}, {280, 80}, e.text, e.color, 32.0f);
                    const auto action = e.action;
                    b->onClick.Add([ref, action] {
                        if (ref) (ref.get()->*action)();
                    });
                    y -= 96.0f;
                }
                // Only the overlay is switched off. The component sits on the root, so it can
                // still hear the back key and open the screen.
                shade->SetActive(false);
                return root;
            }};
}

}  // namespace game
