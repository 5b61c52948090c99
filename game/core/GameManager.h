// GameManager: the single persistent keeper of the current level, and the moves between scenes.
// Game: short access to the game manager and the sound controller, with an error when missing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/World.h"
#include "game/data/Data.h"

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
    // "CurrentLevel" as play may use it: a value below 1 reads as the furthest level won (at least 1).
    static int SavedCurrentLevel();
    void StartGame();
    bool DoesLevelExist(int levelNumber) const;
    void OpenMainMenu();
    void CompleteLevel(int levelNumber);
    void ResetProgress();

    // A level played from the editor, unsaved: the gameplay scene plays it instead of the current
    // level, nothing of the play is kept (no progress, no coins), Play Again plays it again and
    // leaving for the menu goes back to returnScene.
    void StartTrial(const LevelData& level, const std::string& returnScene);
    const LevelData* TrialLevel() const { return trialLevel ? &*trialLevel : nullptr; }

    // Today's daily level, played as a trial (no progress, no coins) that records its own stars and
    // the streak when won. False, and nothing opens, when no level could be made for the day.
    bool StartDaily();
    // The day of the daily level being played; empty otherwise.
    const std::string& DailyDate() const { return dailyDate; }

    // The player's own levels, made in the editor of the installed game: <data folder>/Resources/Levels.
    // One is played as the daily level is (no coins, no step in the progress, CurrentLevel stays),
    // with its best stars kept under its own key. Play Again plays it again.
    static std::string MyLevelsFolder();
    static std::vector<int> MyLevelNumbers();                // the level_N files there, by number
    static std::string MyLevelStarsKey(int levelNumber) { return "MyLevelStars_" + std::to_string(levelNumber); }
    static int MyLevelBestStars(int levelNumber);            // 0 when never won
    // The stars follow their levels when the editor renumbers the folder (old number, new number),
    // and go with a deleted level, so a new level never starts with another one's stars. One write.
    static void MoveMyLevelStars(const std::vector<std::pair<int, int>>& moves);
    static void ForgetMyLevelStars(int levelNumber);
    // Opens the player's level N; empty when it opened, else the reason it cannot be played.
    std::string PlayMyLevel(int levelNumber);
    int MyLevel() const { return myLevel; }                  // the player's level being played, else 0

    // A won level played again from the level map: the gameplay scene plays it instead of the
    // current level, and the player's progress stays where it is. The menu, or a win of it, ends it.
    void ReplayLevel(int levelNumber);
    int ReplayingLevel() const { return replayLevel; }
    void EndReplay() { replayLevel = 0; }
    // The level the gameplay scene plays: the replayed one, else the current one.
    int LevelToPlay() const { return replayLevel > 0 ? replayLevel : CurrentLevel(); }

    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Ref<GameManager>& InstanceRef();
    std::optional<LevelData> trialLevel;
    std::string trialReturnScene;
    std::string dailyDate;
    bool dailyWon = false;
    engine::Event<const std::string&>::Id sceneLoadedId = 0;
    int replayLevel = 0;
    int myLevel = 0;
    bool myLevelWon = false;
};

struct Game {
    static GameManager* Manager();
    static SoundController* Sound();
};

}  // namespace game
