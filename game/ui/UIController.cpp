/*
 * Writes the HUD's level, coin and timer texts and builds the popup that ends a level. LevelWon,
 * LevelFailed and LevelFailedNoMoves first call ShowPopup, which replaces activePopup and hides
 * the bottom bar, and then add labels and buttons to the new popup. The result fields (stars,
 * earnedLines, loseReason, boarded and toBoard) are read only at that moment, so they must be set
 * before the call. The Popup component handles the popup's own actions: its sounds, the way to the
 * menu, and a restart with or without a token.
 */
#include "game/ui/UIController.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/Trial.h"

namespace game {

void UIController::Awake() {
    if (levelText) originalScale = levelText->transform().localScale;
}

void UIController::Start() {
    CoinsRewardsSystem::OnCoinsChanged().Add(this, &UIController::SetCoinsText);
    // The event reports only later changes, so the current total is read once here.
    if (auto* coins = world().FindFirstObjectOfType<CoinsRewardsSystem>()) SetCoinsText(coins->GetTotalCoins());
}

// The event belongs to the class and can outlive this controller, so the handler must be taken
// off.
void UIController::OnDestroy() { CoinsRewardsSystem::OnCoinsChanged().Remove(this, &UIController::SetCoinsText); }

void UIController::SetCoinsText(int totalCoins) {
    if (coinsText) coinsText->SetText(std::to_string(totalCoins));
}

void UIController::SetLevelText(int currentLevel) {
    if (levelText) levelText->SetText(InEditorTestPlay() ? std::string("Trial") : "Level " + std::to_string(currentLevel));
}

// The editor's Play ends on a way back to the editor (its Menu goes there already); a won trial is
// played again rather than followed by a next level.
void UIController::OfferBackToEditor(bool won) {
    if (!activePopup || !InEditorTestPlay()) return;
    engine::GameObject* card = activePopup->FindChild("Card");
    // Labels and buttons normally sit under a child named "Card"; a popup without one is searched
    // from its root. The other popup methods use the same fallback.
    engine::GameObject* holder = card ? card : activePopup.get();
    // The buttons keep their names: scripts click them by name.
    const auto relabel = [holder](const char* name, const char* text) {
        engine::GameObject* button = holder->FindChild(name);
        if (!button) return;
        if (engine::GameObject* label = button->FindChild("Label"))
            if (auto* t = label->GetComponent<engine::Text>()) {
                t->SetText(text);
                t->fontSize = 22.0f;
            }
    };
    relabel("MainMenuButton", "Back to editor");
    if (won) relabel("PlayAgainButton", "Play again");
}

// The number is rounded but the warning threshold is not: 10.4 shows as 10 in white at normal
// size, while 10.0 is already in the warning range.
void UIController::SetTimerText(float timeLeft) {
    if (!timerText) return;
    // Whole seconds, half away from zero.
    timerText->SetText(std::to_string(static_cast<long long>(std::round(timeLeft))));
    // An override replaces the warning look altogether, growth included, even in the last ten
    // seconds.
    if (isTimerColorOverridden) {
        timerText->color = timerColorOverride;
        timerText->transform().localScale = originalScale;
        return;
    }
    if (timeLeft <= 10.0f) {
        // At 4 seconds left, t = 1 - 0.4 = 0.6: the scale lies 60% of the way from
        // minScaleMultiplier to maxScaleMultiplier and the colour is (1, 0.4, 0.4). The clamp
        // holds t at 1 if the time drops below zero.
        const float t = std::clamp(1.0f - timeLeft / 10.0f, 0.0f, 1.0f);
        const float factor = minScaleMultiplier + t * (maxScaleMultiplier - minScaleMultiplier);
        timerText->transform().localScale = originalScale * factor;
        timerText->color = glm::vec4(1.0f, 1.0f - t, 1.0f - t, 1.0f);
    } else {
        timerText->transform().localScale = originalScale;
        timerText->color = glm::vec4(1.0f);
    }
}

// Only stores the colour; the text takes it on at the next SetTimerText. Clearing the override
// works the same way.
void UIController::SetTimerColorOverride(const glm::vec4& color) {
    timerColorOverride = color;
    isTimerColorOverridden = true;
}

void UIController::ClearTimerColorOverride() { isTimerColorOverridden = false; }

void UIController::LevelWon() {
    ShowPopup(winPopupPrefab);
    OfferBackToEditor(true);
    // Instantiating may give no popup, and what follows needs one to attach to.
    if (!activePopup) return;
    engine::GameObject* card = activePopup->FindChild("Card");
    if (replayEarnsNoCoins) {
        engine::GameObject* holder = card ? card : activePopup.get();
        if (engine::GameObject* subtitle = holder->FindChild("Subtitle"))
            if (auto* text = subtitle->GetComponent<engine::Text>()) text->SetText("A replay earns no coins");
    }
    engine::GameObject* holder = card ? card : activePopup.get();
    std::string lines;
    // The line break goes before each line but the first, so two entries give "a\nb" with none at
    // the end.
    for (const std::string& line : earnedLines) lines += (lines.empty() ? "" : "\n") + line;
    if (!replayEarnsNoCoins && !lines.empty())
        ui::Label(world(), holder, "Earnings", ui::kTop, {0, -250}, {380, 92}, lines, 20.0f, glm::vec4(0.3f, 0.25f, 0.2f, 1.0f));
    // With no stars, both the star row and the rule under it are left out.
    if (stars <= 0) return;
    std::string row;
    // With stars at 2 the row is two filled and one hollow; a value above 3 still gives three
    // filled.
    for (int i = 0; i < 3; ++i) row += i < stars ? "\u2605" : "\u2606";  // filled, then hollow stars
    ui::Label(world(), holder, "Stars", ui::kTop, {0, -164}, {380, 64}, row, 56.0f, glm::vec4(1.0f, 0.72f, 0.1f, 1.0f), true);
    if (!starRule.empty())
        ui::Label(world(), holder, "StarRule", ui::kTop, {0, -214}, {380, 32}, starRule, 18.0f, glm::vec4(0.45f, 0.35f, 0.2f, 1.0f));
}

void UIController::LevelFailed() {
    ShowPopup(losePopupPrefab);
    OfferBackToEditor(false);
    ExplainLoss();
}

// Shared by both kinds of loss. An empty loseReason leaves the subtitle as it stands, and a
// toBoard of 0 leaves out the progress line, which otherwise reads like "7 of 12 dinosaurs home".
void UIController::ExplainLoss() {
    if (!activePopup) return;
    engine::GameObject* card = activePopup->FindChild("Card");
    engine::GameObject* holder = card ? card : activePopup.get();
    if (!loseReason.empty())
        if (engine::GameObject* subtitle = holder->FindChild("Subtitle"))
            if (auto* text = subtitle->GetComponent<engine::Text>()) text->SetText(loseReason);
    if (toBoard > 0)
        ui::Label(world(), holder, "Progress", ui::kTop, {0, -176}, {380, 40},
                  std::to_string(boarded) + " of " + std::to_string(toBoard) + " dinosaurs home", 22.0f,
                  glm::vec4(0.35f, 0.3f, 0.3f, 1.0f));
    OfferRetryToken(holder);
}

void UIController::OfferRetryToken(engine::GameObject* card) {
    auto* coins = world().FindFirstObjectOfType<CoinsRewardsSystem>();
    const GameManager* manager = GameManager::Instance();
    // A trial and the daily level pay nothing, a replay neither: there is nothing to keep.
    if (!coins || !coins->PaysCoins() || InEditorTrial() || (manager && !manager->DailyDate().empty())) return;
    const int earned = coins->GetCurrentLevelCoins(), tokens = coins->GetRetryTokens();
    // The offer needs both something to keep and a token to spend.
    if (earned <= 0 || tokens <= 0) return;
    ui::Label(world(), card, "RetryTokensLeft", ui::kBottom, {0, 192}, {380, 30},
              "Retry tokens: " + std::to_string(tokens), 20.0f, glm::vec4(0.35f, 0.3f, 0.3f, 1.0f));
    engine::Button* button = ui::Button(world(), card, "TokenRetryButton", ui::kBottom, {0, 128}, {360, 64},
                                        "Use a token: keep " + std::to_string(earned) + " coins",
                                        glm::vec4(0.95f, 0.65f, 0.15f, 1.0f), 24.0f);
    // The handler holds a Ref by value and tests it on the press, since the popup may have been
    // replaced by then. Without a Popup component the Ref is empty and the press does nothing.
    engine::Ref<Popup> popup(activePopup ? activePopup->GetComponent<Popup>() : nullptr);
    button->onClick.Add([popup] {
        if (popup) popup->RetryWithToken();
    });
}

void UIController::LevelFailedNoMoves() {
    ShowPopup(losePopupPrefab);
    OfferBackToEditor(false);
    if (!activePopup) return;
    engine::GameObject* card = activePopup->FindChild("Card");
    engine::GameObject* holder = card ? card : activePopup.get();
    if (engine::GameObject* title = holder->FindChild("Title"))
        if (auto* text = title->GetComponent<engine::Text>()) text->SetText("No moves left");
    if (engine::GameObject* subtitle = holder->FindChild("Subtitle"))
        if (auto* text = subtitle->GetComponent<engine::Text>()) text->SetText("No dinosaur can move now");
    // Must come before ExplainLoss, which would otherwise replace the subtitle just set with the
    // stored reason.
    loseReason.clear();  // the title says it already
    ExplainLoss();
}

// Destroys the previous popup first, so at most one is kept. The new one goes under popupCanvas if
// set, else under gameCanvas, else it has no parent.
void UIController::ShowPopup(const engine::Prefab& prefab) {
    if (activePopup) world().Destroy(activePopup.get());
    HideHUD();
    engine::GameObject* parent = popupCanvas ? &popupCanvas->gameObject() : gameCanvas ? &gameCanvas->gameObject() : nullptr;
    activePopup = world().Instantiate(prefab, parent);
}

void UIController::HideHUD() {
    if (BottomBar) BottomBar->SetActive(false);
}

void UIController::ShowHUD() {
    if (BottomBar) BottomBar->SetActive(true);
}

void UIController::RemoveTapToStart() {
    if (SoundController* sound = Game::Sound()) sound->PlaySound("bloop1", false);
    if (tapToStart) world().Destroy(tapToStart.get());
}

// Created in Awake because Start may already play a sound through it.
void Popup::Awake() { audioSource = gameObject().AddComponent<engine::AudioSource>(); }

void Popup::Start() {
    if (showSound == ShowSound::Thud) PlayThud();
    if (showSound == ShowSound::Lose) PlayLose();
}

void Popup::PlayThud() {
    if (audioSource && thudClip) audioSource->PlayOneShot(thudClip);
}

void Popup::PlayLose() {
    if (audioSource && loseClip) audioSource->PlayOneShot(loseClip);
}

void Popup::GoToMainMenu() {
    if (GameManager* manager = Game::Manager()) manager->OpenMainMenu();
}

// leaving_ is never cleared here, so a second press on the same popup cannot start the level
// twice.
void Popup::RestartLevel() {
    if (leaving_) return;
    leaving_ = true;
    if (audioSource && tapClip) audioSource->PlayOneShot(tapClip);
    if (GameManager* manager = Game::Manager()) manager->StartGame();
}

// The flag is checked before the coins system is asked, so a second press cannot use another
// token. It is not set here, because RestartLevel sets it and would return at once if it were
// already true. When the coins system refuses, the popup stays usable.
void Popup::RetryWithToken() {
    if (leaving_) return;
    auto* coins = world().FindFirstObjectOfType<CoinsRewardsSystem>();
    if (!coins || !coins->RetryKeepingLevelCoins()) return;
    RestartLevel();
}

}  // namespace game
