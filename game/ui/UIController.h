// UIController: the level screen's fixed parts — level label, countdown, the coin balance, bottom
// bar, tap-to-start overlay and the end-of-level popup. Passive: the level controller tells it what
// to show; the balance follows the ledger's OnCoinsChanged.
// Popup: the end-of-level popup's sounds and its two actions (main menu, play again).
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/Audio.h"
#include "engine/World.h"

namespace engine {
class Text;
class Canvas;
}  // namespace engine

namespace game {

class UIController : public engine::Component {
public:
    ENGINE_TYPE(UIController)

    // Per-scene settings.
    engine::Ref<engine::Canvas> gameCanvas;
    engine::Ref<engine::Canvas> popupCanvas;  // over the HUD's; the end-of-level popups open there
    engine::Prefab winPopupPrefab;
    engine::Prefab losePopupPrefab;
    engine::Ref<engine::GameObject> tapToStart;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::GameObject> BottomBar;
    engine::Ref<engine::Text> coinsText;  // the balance beside the coin icon
    float minScaleMultiplier = 1.0f;
    float maxScaleMultiplier = 2.0f;

    engine::Ref<engine::GameObject> activePopup;
    glm::vec3 originalScale{1.0f};
    bool isTimerColorOverridden = false;
    glm::vec4 timerColorOverride{1.0f};
    int stars = 0;  // of the win, shown on the win popup (0: none shown)
    bool replayEarnsNoCoins = false;  // a won level played again: the win popup says so
    std::string starRule;             // which rule gave the stars, under them
    std::vector<std::string> earnedLines;  // the coins the level paid, one kind a line
    std::string loseReason;           // "Time's up", "Bench full", "No moves left"
    int boarded = 0, toBoard = 0;     // how far the lost level got

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SetCoinsText(int totalCoins);
    void SetLevelText(int currentLevel);
    void SetTimerText(float timeLeft);
    void SetTimerColorOverride(const glm::vec4& color);
    void ClearTimerColorOverride();
    void LevelWon();
    void LevelFailed();
    // The lose popup, titled "No moves left": no tap can change the level any more.
    void LevelFailedNoMoves();
    void ExplainLoss();
    void HideHUD();
    void ShowHUD();
    void RemoveTapToStart();

private:
    void ShowPopup(const engine::Prefab& prefab);
    // At a loss with coins earned, a player holding a retry token may keep them for the retry.
    void OfferRetryToken(engine::GameObject* card);
    void OfferBackToEditor(bool won);
};

class Popup : public engine::Component {
public:
    ENGINE_TYPE(Popup)
    ENGINE_METHODS(engine::Component, engine::Method("PlayThud", &Popup::PlayThud),
                   engine::Method("PlayLose", &Popup::PlayLose), engine::Method("GoToMainMenu", &Popup::GoToMainMenu),
                   engine::Method("RestartLevel", &Popup::RestartLevel),
                   engine::Method("RetryWithToken", &Popup::RetryWithToken))

    std::shared_ptr<engine::AudioClip> thudClip;
    std::shared_ptr<engine::AudioClip> loseClip;
    std::shared_ptr<engine::AudioClip> tapClip;
    engine::Ref<engine::AudioSource> audioSource;
    // What the popup plays as it appears (the win popup's thud, the lose popup's sting).
    enum class ShowSound { None, Thud, Lose };
    ShowSound showSound = ShowSound::None;

    void Awake() override;
    void Start() override;
    void PlayThud();
    void PlayLose();
    void GoToMainMenu();
    void RestartLevel();
    // The lose popup's token offer: spends a token, then plays the level again keeping its coins.
    void RetryWithToken();

private:
    bool leaving_ = false;  // one press leaves; a quick second one spends nothing more
};

}  // namespace game
