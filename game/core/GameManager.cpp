#include "game/core/GameManager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "game/core/DailyPlay.h"
#include "game/core/SoundController.h"
#include "game/data/LevelJson.h"
#include "game/systems/Stars.h"
#include "game/gameplay/LevelController.h"
#include "game/ui/UIController.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace game {

namespace {
// Names the HUD's level ("Daily", "My level 3") once the level has numbered it, in the first frame of play.
class DailyHudLabel : public engine::Component {
public:
    ENGINE_TYPE(DailyHudLabel)
    std::string label = "Daily";
    void Update() override {
        if (auto* hud = world().FindFirstObjectOfType<UIController>(); hud && hud->levelText) hud->levelText->SetText(label);
        world().Destroy(&gameObject());
    }
};

// Keeps the first error line logged while it is attached: the reader's own words for a broken file.
class FirstErrorSink : public engine::LogSink {
public:
    void Write(engine::LogLevel level, std::string_view text) override {
        if (level == engine::LogLevel::Error && first.empty()) first = text;
    }
    std::string first;
};
}  // namespace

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
    // The daily level is played as a trial, numbered 0: its HUD names it instead.
    sceneLoadedId = world().sceneLoaded.Add([this](const std::string& scene) {
        if (scene != gameplaySceneName || !trialLevel) return;
        if (!dailyDate.empty()) world().CreateObject("DailyHudLabel")->AddComponent<DailyHudLabel>();
        if (myLevel > 0)
            world().CreateObject("DailyHudLabel")->AddComponent<DailyHudLabel>()->label = "My level " + std::to_string(myLevel);
    });
}

void GameManager::OnDestroy() {
    if (sceneLoadedId) world().sceneLoaded.Remove(sceneLoadedId);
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
    // After a daily win its popup's Next goes back to the menu, where the streak shows.
    if (trialLevel && !dailyDate.empty() && dailyWon) {
        OpenMainMenu();
        return;
    }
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
    // Numbers below 1 are refused because LevelToPlay reads a replayLevel of 0 as no replay.
    if (levelNumber < 1 || !DoesLevelExist(levelNumber)) return;
    replayLevel = levelNumber;
    if (SoundController* sound = Game::Sound()) sound->PlayLevelBGM();
    world().LoadScene(gameplaySceneName);
}

std::string GameManager::MyLevelsFolder() {
    return engine::Files::Combine(engine::Files::Combine(engine::Files::DataFolder(), "Resources"), "Levels");
}

std::vector<int> GameManager::MyLevelNumbers() {
    std::vector<int> numbers;
    for (const std::string& file : engine::Files::ListFiles(MyLevelsFolder())) {
        const std::filesystem::path p(file);
        const std::string stem = p.stem().string(), extension = p.extension().string();
        if ((extension != ".json" && extension != ".txt") || stem.rfind("level_", 0) != 0 || stem.size() > 15) continue;
        int n = 0;
        const char* first = stem.data() + 6;
        const char* last = stem.data() + stem.size();
        const auto [stop, ec] = std::from_chars(first, last, n);
        if (ec == std::errc() && stop == last && first != last && *first != '+' && n >= 1) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

int GameManager::MyLevelBestStars(int levelNumber) {
    return std::clamp(engine::Settings::GetInt(MyLevelStarsKey(levelNumber), 0), 0, Stars::MAX_STARS);
}

void GameManager::MoveMyLevelStars(const std::vector<std::pair<int, int>>& moves) {
    if (moves.empty()) return;
    engine::Settings::Action action;
    std::vector<std::pair<int, int>> stars;  // new number, stars: all read before any is written
    for (const auto& [from, to] : moves) {
        stars.emplace_back(to, MyLevelBestStars(from));
        engine::Settings::DeleteKey(MyLevelStarsKey(from));
    }
    for (const auto& [to, best] : stars)
        if (best > 0) engine::Settings::SetInt(MyLevelStarsKey(to), best);
    engine::Settings::Save();
}

void GameManager::ForgetMyLevelStars(int levelNumber) {
    if (!engine::Settings::HasKey(MyLevelStarsKey(levelNumber))) return;
    engine::Settings::DeleteKey(MyLevelStarsKey(levelNumber));
    engine::Settings::Save();
}

std::string GameManager::PlayMyLevel(int levelNumber) {
    const std::string name = "level_" + std::to_string(levelNumber);
    std::string file = engine::Files::Combine(MyLevelsFolder(), name + ".json");
    if (!engine::Files::Exists(file)) file = engine::Files::Combine(MyLevelsFolder(), name + ".txt");
    if (levelNumber < 1 || !engine::Files::Exists(file)) return "My level " + std::to_string(levelNumber) + " is not there";
    auto sink = std::make_shared<FirstErrorSink>();
    engine::Log::AddSink(sink);
    std::optional<LevelData> level;
    if (auto text = engine::Files::ReadAllText(file, LevelLimits::MAX_FILE_BYTES)) level = LevelJson::FromJson(*text, "My levels/" + name);
    engine::Log::RemoveSink(sink);
    if (!level) {
        // The reader's line names the file already; the player needs only what is wrong.
        std::string why = sink->first.empty() ? "it cannot be read" : sink->first;
        const std::string label = "Level file My levels/" + name + ": ";
        if (why.rfind(label, 0) == 0) why.erase(0, label.size());
        return "My level " + std::to_string(levelNumber) + " cannot be played: " + why;
    }
    StartTrial(*level, mainMenuSceneName);
    myLevel = levelNumber;
    if (SoundController* sound = SoundController::Instance()) sound->PlayLevelBGM();
    return {};
}

void GameManager::OpenMainMenu() {
    replayLevel = 0;
    myLevel = 0;
    dailyDate.clear();
    dailyWon = false;
    if (trialLevel) {
        trialLevel.reset();
        world().LoadScene(trialReturnScene);
        return;
    }
    world().LoadScene(mainMenuSceneName);
}

bool GameManager::StartDaily() {
    const std::string today = DailyPlay::Today();
    std::optional<LevelData> level = DailyPlay::Make(today, SavedCurrentLevel());
    if (!level) {
        engine::Log::Warning("Daily level: none could be made for " + today);
        return false;
    }
    StartTrial(*level, mainMenuSceneName);
    dailyDate = today;
    if (SoundController* sound = SoundController::Instance()) sound->PlayLevelBGM();
    return true;
}

void GameManager::StartTrial(const LevelData& level, const std::string& returnScene) {
    myLevel = 0;
    dailyDate.clear();
    dailyWon = false;
    trialLevel = level;
    trialReturnScene = returnScene;
    world().LoadScene(gameplaySceneName);
}

void GameManager::CompleteLevel(int levelNumber) {
    if (trialLevel) {
        // A trial (the editor's, or the daily level) is no step in the player's progress; a daily
        // win keeps its stars (already reckoned by the level) and the streak.
        if (!dailyDate.empty()) {
            const auto* level = world().FindFirstObjectOfType<LevelController>();
            DailyPlay::RecordWin(dailyDate, level ? level->earnedStars : 1);
            dailyWon = true;
        }
        // A player's own level keeps its best stars under its own key, in the win's one write.
        if (myLevel > 0) {
            const auto* level = world().FindFirstObjectOfType<LevelController>();
            const int stars = std::clamp(level ? level->earnedStars : 1, 1, Stars::MAX_STARS);
            if (stars > MyLevelBestStars(myLevel)) {
                engine::Settings::SetInt(MyLevelStarsKey(myLevel), stars);
                engine::Settings::Save();
            }
        }
        return;
    }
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

// CompleteLevel stores its number plus one without comparing it to the saved one, so 0 saves level
// 1. During a trial this does nothing.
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
