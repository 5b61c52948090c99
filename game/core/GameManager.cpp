#include "game/core/GameManager.h"

#include <algorithm>
#include <limits>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/core/SoundController.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace game {

engine::Ref<GameManager>& GameManager::InstanceRef() {
    static engine::Ref<GameManager> instance;
    return instance;
}

GameManager* GameManager::Instance() { return InstanceRef().get(); }

void GameManager::Awake() {
    if (InstanceRef()) {
        world().Destroy(&gameObject());
        return;
    }
    InstanceRef() = this;
    world().DontDestroyOnLoad(&gameObject());
}

void GameManager::OnDestroy() {
    if (InstanceRef().get() == this) InstanceRef().reset();
}

int GameManager::CurrentLevel() const { return SavedCurrentLevel(); }

int GameManager::SavedCurrentLevel() {
    const int saved = engine::Settings::GetInt(LEVEL_KEY, 1);
    if (saved >= 1) return saved;
    // Below 1 nothing on the map is open and Play has nowhere to go: back to the furthest level won.
    return std::max(1, GameProgressJson::Saved(AppearanceManager::LOOK_COUNT).highestUnlockedLevel);
}

void GameManager::StartGame() {
    if (trialLevel) {
        world().LoadScene(gameplaySceneName);
        return;
    }
    if (!DoesLevelExist(LevelToPlay())) {
        OpenMainMenu();
        return;
    }
    SoundController* sound = Game::Sound();
    if (!sound) return;
    sound->PlayLevelBGM();
    world().LoadScene(gameplaySceneName);
}

bool GameManager::DoesLevelExist(int levelNumber) const {
    return engine::Resources::Load("Levels/level_" + std::to_string(levelNumber)).has_value();
}

void GameManager::ReplayLevel(int levelNumber) {
    if (levelNumber < 1 || !DoesLevelExist(levelNumber)) return;
    replayLevel = levelNumber;
    if (SoundController* sound = Game::Sound()) sound->PlayLevelBGM();
    world().LoadScene(gameplaySceneName);
}

void GameManager::OpenMainMenu() {
    replayLevel = 0;
    if (trialLevel) {
        trialLevel.reset();
        world().LoadScene(trialReturnScene);
        return;
    }
    world().LoadScene(mainMenuSceneName);
}

void GameManager::StartTrial(const LevelData& level, const std::string& returnScene) {
    trialLevel = level;
    trialReturnScene = returnScene;
    world().LoadScene(gameplaySceneName);
}

void GameManager::CompleteLevel(int levelNumber) {
    if (trialLevel) return;  // a level tried out in the editor is no step in the player's progress
    // The largest level number has no next one; it stays the current level rather than wrapping
    // round to a negative number.
    int next = levelNumber;
    if (levelNumber < std::numeric_limits<int>::max()) {
        next = levelNumber + 1;
    } else {
        engine::Log::Warning("GameManager: level " + std::to_string(levelNumber) +
                             " is the last level number there can be; it stays the current level");
    }
    engine::Settings::SetInt(LEVEL_KEY, next);
    engine::Settings::Save();
}

void GameManager::ResetProgress() { CompleteLevel(0); }

GameManager* Game::Manager() {
    GameManager* manager = GameManager::Instance();
    if (!manager) engine::Log::Error("GameManager.Instance is null! Make sure there's a GameManager in the scene.");
    return manager;
}

SoundController* Game::Sound() {
    SoundController* sound = SoundController::Instance();
    if (!sound) engine::Log::Error("SoundController.Instance is null! Make sure there's a SoundController in the scene.");
    return sound;
}

}  // namespace game
