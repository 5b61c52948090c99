/*
 * Looks up the GameManager once at start; StartGame passes the press on to it, or does nothing if
 * none was found.
 */
#include "game/ui/StartScreen.h"

#include "engine/Log.h"
#include "game/core/GameManager.h"

namespace game {

void StartScreen::Start() {
    gameManager = world().FindFirstObjectOfType<GameManager>();
    if (!gameManager) engine::Log::Error("GameManager not found in the scene. Please ensure it is present.");
}

void StartScreen::StartGame() {
    if (gameManager) gameManager->StartGame();
}

}  // namespace game
