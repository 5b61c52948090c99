// StartScreen: the main menu's start button handler.
#pragma once

#include "engine/World.h"

namespace game {

class GameManager;

class StartScreen : public engine::Component {
public:
    ENGINE_TYPE(StartScreen)
    ENGINE_METHODS(engine::Component, engine::Method("StartGame", &StartScreen::StartGame))

    engine::Ref<GameManager> gameManager;

    void Start() override;
    void StartGame();
};

}  // namespace game
