// GameManager: the single persistent keeper of the current level, and the moves between scenes.
// Game: short access to the game manager and the sound controller, with an error when missing.
#pragma once

#include <string>

#include "engine/World.h"

namespace game {

class SoundController;

class GameManager : public engine::Component {
public:
    ENGINE_TYPE(GameManager)
    ENGINE_METHODS(engine::Component, engine::Method("StartGame", &GameManager::StartGame),
                   engine::Method("OpenMainMenu", &GameManager::OpenMainMenu),
                   engine::Method("ResetProgress", &GameManager::ResetProgress))

    static GameManager* Instance();
    static constexpr const char* LEVEL_KEY = "CurrentLevel";

    std::string gameplaySceneName = "Gameplay";
    std::string mainMenuSceneName = "MainMenu";

    // The saved current level, read afresh each time; 1 on a fresh install.
    int CurrentLevel() const;
    void StartGame();
    bool DoesLevelExist(int levelNumber) const;
    void OpenMainMenu();
    void CompleteLevel(int levelNumber);
    void ResetProgress();

    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Ref<GameManager>& InstanceRef();
};

struct Game {
    static GameManager* Manager();
    static SoundController* Sound();
};

}  // namespace game
