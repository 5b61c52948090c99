#include "game/gameplay/LevelController.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "engine/Settings.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "game/data/LevelJson.h"
#include "game/data/LevelRules.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/NoMovesRule.h"
#include "game/gameplay/PaletteFollower.h"
#include "game/gameplay/PortalSymbol.h"
#include "game/gameplay/PowerupController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/grid/objects/Tunnel.h"
#include "game/gameplay/portals/Portal.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/systems/Stars.h"
#include "game/gameplay/ships/Ship.h"
#include "game/ui/AddTimeOnLoseUI.h"
#include "game/ui/CapacityProgressUI.h"
#include "game/ui/ColorMatchFeedback.h"
#include "game/ui/LevelErrorPopup.h"
#include "game/ui/UIController.h"
#include "game/ui/WinCelebration.h"

namespace game {

using engine::Log;

Bench* LevelController::GetBench() const { return bench.get(); }
PortalController* LevelController::GetPortalController() const { return portalController.get(); }

void LevelController::Awake() {
    if (portalController) portalController->OnSequenceCompleted.Add(this, &LevelController::PortalSequenceCompleted);
    colorShift = ColorUtility::LevelColorShift(engine::Random::Range(0, 20));  // drawn even when unused: runs stay repeatable
    if (portalController) portalController->SetColorShift(colorShift);
    if (grid) grid->SetColorShift(colorShift);
    powerupController = world().FindFirstObjectOfType<PowerupController>();
    coinsSystem = world().FindFirstObjectOfType<CoinsRewardsSystem>();
    addTimeUI = world().FindFirstObjectOfType<AddTimeOnLoseUI>();
    capacityUI = world().FindFirstObjectOfType<CapacityProgressUI>();
    visualFeedback = world().FindFirstObjectOfType<ColorMatchFeedback>();
    celebration = world().FindFirstObjectOfType<WinCelebration>();
    if (!GetComponent<NoMovesRule>()) gameObject().AddComponent<NoMovesRule>();
    if (!GetComponent<PortalSymbol>()) gameObject().AddComponent<PortalSymbol>();
    if (!GetComponent<PaletteFollower>()) gameObject().AddComponent<PaletteFollower>();
}

void LevelController::Start() {
    GameManager* manager = Game::Manager();
    if (const LevelData* trial = manager ? manager->TrialLevel() : nullptr) {
        // A level tried out from the editor: played as it stands, and no coins come of it.
        if (coinsSystem) coinsSystem->gameObject().SetActive(false);
        coinsSystem.reset();
        replay = false;
        addTimeUI.reset();
        currentLevel = 0;
        PlayLevelData(*trial, currentLevel);
    } else {
        currentLevel = manager ? manager->LevelToPlay() : 1;
        // A level won before pays its coins once: played again, it earns none.
        replay = Stars::Best(currentLevel) > 0 || (manager && manager->ReplayingLevel() > 0);
        if (coinsSystem) coinsSystem->SetReplay(replay);
        LoadLevel(currentLevel);
    }
    if (portalController) {
        portalController->OnDinosaurBoarded.Add(this, &LevelController::OnDinosaurBoarded);
        portalController->OnCapacityUpdated.Add(this, &LevelController::OnCapacityUpdated);
    }
    if (coinsSystem) coinsSystem->SetCurrentLevel(currentLevel);
    if (coinsSystem) {
        // Closing the window in the middle of the level keeps what it has earned, as one action.
        engine::Ref<CoinsRewardsSystem> ledger(coinsSystem);
        world().SetQuitGuard([ledger] {
            engine::Settings::Action action;
            if (ledger) ledger->KeepLevelCoins();
            return true;
        });
        ownsQuitGuard = true;
    }
}

void LevelController::OnDestroy() {
    if (ownsQuitGuard) world().SetQuitGuard(nullptr);
    ownsQuitGuard = false;
    if (!portalController) return;
    portalController->OnSequenceCompleted.Remove(this, &LevelController::PortalSequenceCompleted);
    portalController->OnDinosaurBoarded.Remove(this, &LevelController::OnDinosaurBoarded);
    portalController->OnCapacityUpdated.Remove(this, &LevelController::OnCapacityUpdated);
}

namespace {

// Keeps the first error line logged while it is attached: the reader's own words for what is wrong
// with a level file, shown to the player as they are.
class FirstErrorSink : public engine::LogSink {
public:
    void Write(engine::LogLevel level, std::string_view text) override {
        if (level == engine::LogLevel::Error && first.empty()) first = text;
    }
    std::string first;
};

// Attaches the sink for one scope, so each return from LoadLevel detaches it. Copying is deleted
// because a copy's destructor would remove the sink while the original still needs it.
struct ScopedFirstError {
    std::shared_ptr<FirstErrorSink> sink = std::make_shared<FirstErrorSink>();
    ScopedFirstError() { Log::AddSink(sink); }
    ~ScopedFirstError() { Log::RemoveSink(sink); }
    ScopedFirstError(const ScopedFirstError&) = delete;
    ScopedFirstError& operator=(const ScopedFirstError&) = delete;
};

// "Level file Levels/level_5: gridSize 0 x 3 is ..." -> "gridSize 0 x 3 is ...": the popup and the
// error line name the level already.
std::string WithoutFileLabel(std::string line, const std::string& path) {
    const std::string label = "Level file " + path + ": ";
    if (line.rfind(label, 0) == 0) line.erase(0, label.size());
    return line;
}

}  // namespace

void LevelController::LoadLevel(int levelNumber) {
    const std::string path = "Levels/level_" + std::to_string(levelNumber);
    loadError.clear();
    // Attached before the load, so errors from both the loader and the reader are caught.
    // loadError is filled before Log::Error below adds its own line, which therefore cannot become
    // the reason.
    ScopedFirstError firstError;
    const auto asset = engine::Resources::Load(path);
    if (!asset) {
        // A file too large to read has been reported by the loader; that report is the reason.
        loadError = firstError.sink->first.empty() ? "there is no level file" : firstError.sink->first;
        Log::Error("Level " + std::to_string(levelNumber) + " file not found in Resources/Levels folder");
        ShowLoadError(levelNumber);
        return;
    }
    auto parsed = LevelJson::FromJson(asset->text, path);
    if (!parsed) {
        // The reader has said what is wrong; nothing is built from a broken file.
        loadError = firstError.sink->first.empty() ? "the level file cannot be read"
                                                   : WithoutFileLabel(firstError.sink->first, path);
        ShowLoadError(levelNumber);
        return;
    }
    PlayLevelData(*parsed, levelNumber);
}

void LevelController::PlayLevelData(const LevelData& level, int levelNumber) {
    // A level the game cannot play soundly (no clock, a stage never filled, a dinosaur off the
    // board...) builds nothing; the player reads the validator's own line for it.
    if (std::string reason = LevelRules::RefusalReason(level); !reason.empty()) {
        loadError = std::move(reason);
        Log::Error("Level " + std::to_string(levelNumber) + " can't be played: " + loadError);
        ShowLoadError(levelNumber);
        return;
    }
    loadedLevels.push_back(std::make_unique<LevelData>(level));
    levelData = loadedLevels.back().get();

    currentTime = levelData->timeLimit;
    normalTimeLeft = currentTime;
    if (uiController) {
        uiController->SetLevelText(levelNumber);
        uiController->SetTimerText(currentTime);
    }
    if (grid) grid->InitializeGrid(*levelData, this);
    if (portalController) portalController->InitializePortalSystem(*levelData);
    if (bench) bench->InitializeSlots(levelData->benchSlots);
}

void LevelController::ShowLoadError(int levelNumber) {
    if (!uiController) return;
    uiController->SetLevelText(levelNumber);
    if (uiController->timerText) uiController->timerText->SetText("");  // no countdown for a level not there
    // The overlay would start a level that is not there; the popup takes its place.
    if (uiController->tapToStart) uiController->tapToStart->SetActive(false);
    uiController->HideHUD();
    engine::GameObject* canvas = uiController->gameCanvas ? &uiController->gameCanvas->gameObject() : nullptr;
    if (!canvas)
        if (auto* any = world().FindFirstObjectOfType<engine::Canvas>()) canvas = &any->gameObject();
    world().Instantiate(LevelErrorPopupTemplate(levelNumber, loadError), canvas);
}

void LevelController::StartPlaying() {
    // levelData stays null after a failed first load, so the state never becomes Playing and no
    // countdown starts.
    if (!loadError.empty() && !levelData) return;  // nothing was built: there is nothing to play
    gameState = GameState::Playing;
    StartTimer();
    if (uiController) {
        uiController->RemoveTapToStart();
        uiController->ShowHUD();
    }
}

void LevelController::StartTimer() {
    // Stops a running countdown first: two tasks sharing currentTime would take two seconds at
    // each tick.
    StopTimer();
    timerCoroutine = StartTask(Countdown());
}

void LevelController::StopTimer() {
    if (timerCoroutine.state) {
        StopTask(timerCoroutine);
        timerCoroutine = {};
    }
}

engine::Task LevelController::Countdown() {
    while (currentTime > 0.0f && gameState == GameState::Playing) {
        co_await engine::Seconds(1.0f);
        if (gameState != GameState::Playing) break;  // won or lost during the second: the clock is done
        if (powerupController && powerupController->IsTimerFrozen()) continue;  // a tick inside a freeze takes nothing
        // The normal clock goes on counting under a relaxed one: the time bonus pays its seconds.
        normalTimeLeft -= 1.0f;
        // A relaxed timer takes a second of the clock every two seconds.
        if (Stars::RelaxedTimer() && (relaxedHalfTick = !relaxedHalfTick)) continue;
        currentTime -= 1.0f;
        if (uiController) uiController->SetTimerText(currentTime);
        if (currentTime > 0.0f && currentTime <= 5.0f && gameState == GameState::Playing)
            if (SoundController* sound = Game::Sound()) sound->PlaySound("tick", false);  // the last seconds tick
        if (currentTime <= 0.0f) {
            loseReason_ = "Time's up";
            LevelFailed();
        }
    }
}

void LevelController::AddTime(float timeToAdd) {
    currentTime += timeToAdd;
    normalTimeLeft += timeToAdd;
    if (uiController) uiController->SetTimerText(currentTime);
}

void LevelController::ResumeAfterAddTime() {
    if (gameState != GameState::Paused) return;
    // Has to be set before LevelWon below, which ignores calls in other states.
    gameState = GameState::Playing;
    awaitingExtraTime = false;
    if (sequenceDoneDuringOffer) {
        // Every stage filled while the offer waited: the bought time goes to the win.
        sequenceDoneDuringOffer = false;
        LevelWon();
        return;
    }
    StartTimer();
}

void LevelController::LevelWon() {
    if (gameState != GameState::Playing) return;
    // Coins, stars and the next level: one write, so a crash keeps the whole win or none of it.
    engine::Settings::Action action;
    gameState = GameState::Won;
    // The seconds the normal clock would show: a relaxed timer is no way to a bigger bonus.
    const float secondsForBonus = noTimeBonus_ ? 0.0f : std::max(0.0f, std::min(currentTime, normalTimeLeft));
    if (coinsSystem) coinsSystem->OnLevelCompleted(secondsForBonus, true);
    const float limit = levelData ? levelData->timeLimit : 0.0f;
    earnedStars = Stars::ForTimeLeft(currentTime, limit, Stars::RelaxedTimer());
    if (currentLevel > 0) Stars::Record(currentLevel, earnedStars);
    if (GameManager* manager = Game::Manager()) {
        // A replayed level keeps the player where they were: Next goes on from there.
        if (manager->ReplayingLevel() > 0) manager->EndReplay();
        else manager->CompleteLevel(currentLevel);
    }
    if (uiController) {
        uiController->stars = earnedStars;
        uiController->replayEarnsNoCoins = replay;
        uiController->starRule = Stars::RuleFor(earnedStars, Stars::RelaxedTimer());
        uiController->earnedLines.clear();
        if (coinsSystem && !replay) {
            const CoinsRewardsSystem::Earnings& e = coinsSystem->LevelEarnings();
            for (const auto& [what, coins] : {std::pair<const char*, int>{"Boardings", e.boardings}, {"Sequence", e.sequence},
                                              {"Time", e.time}, {"Perfect", e.perfect}})
                uiController->earnedLines.push_back(std::string(what) + " +" + std::to_string(coins));
            if (e.kept > 0) uiController->earnedLines.push_back("Kept from the last try +" + std::to_string(e.kept));
        }
    }
    if (celebration) {
        // Sparks over the portal and a rising chime, then the popup.
        engine::Ref<UIController> ui(uiController);
        const Portal* p = portalController ? portalController->GetActivePortal() : nullptr;
        celebration->Play(p ? p->transform().position() : glm::vec3(0.0f), [ui] {
            if (ui) ui->LevelWon();
        });
        return;
    }
    if (uiController) uiController->LevelWon();
}

// Reached from the clock and from a full bench. Pausing for the offer also makes Countdown end;
// with no addTimeUI there is no offer to wait for, so game over follows at once.
void LevelController::LevelFailed() {
    if (gameState != GameState::Playing) return;
    if (!addTimeUI) {
        ProceedWithGameOver();
        return;
    }
    gameState = GameState::Paused;
    awaitingExtraTime = true;
    addTimeUI->ShowAddTimeOption();
}

void LevelController::ProceedWithGameOver() {
    engine::Settings::Action action;
    gameState = GameState::Failed;
    awaitingExtraTime = false;
    sequenceDoneDuringOffer = false;
    if (coinsSystem) coinsSystem->OnLevelFailed();
    if (uiController) {
        TellHowFar();
        uiController->loseReason = loseReason_.empty() ? "Time's up" : loseReason_;
        uiController->LevelFailed();
    }
}

void LevelController::NoMovesLeft() {
    if (gameState != GameState::Playing) return;
    engine::Settings::Action action;
    endedWithNoMoves = true;
    gameState = GameState::Failed;
    if (coinsSystem) coinsSystem->OnLevelFailed();
    if (uiController) {
        TellHowFar();
        uiController->LevelFailedNoMoves();
    }
}

// False while a boarding, celebration, stage change, dinosaur move or tunnel spawn is still under
// way. The two searches through the world come last, after the cheaper tests.
bool LevelController::IsIdle() const {
    if (activeBoardings > 0) return false;
    if (celebration && celebration->IsPlaying()) return false;
    if (portalController && portalController->IsStageChangePending()) return false;
    for (const Dinosaur* d : world().FindObjectsOfType<Dinosaur>())
        if (d->IsMoving()) return false;
    for (const Tunnel* t : world().FindObjectsOfType<Tunnel>())
        if (t->IsSpawning()) return false;
    return true;
}

// Boards waiting dinosaurs first: each one that leaves frees its seat, and a bench that is no
// longer full cannot lose the level.
void LevelController::OnPortalReady() {
    TryBoardBenchDinosaurs();
    EvaluateLoseCondition();
}

void LevelController::EvaluateLoseCondition() {
    if (!bench || !bench->IsFull()) return;
    // While the portal changes colour a full bench is no loss yet: the rule is asked again when
    // the new colour is on, and a bench that stage cannot take still loses then.
    if (portalController && portalController->IsStageChangePending()) return;
    const bool portalCanTake = portalController && portalController->IsPortalReady() && portalController->HasRoomByArrivals();
    if (!portalCanTake) {
        loseReason_ = "Bench full";
        LevelFailed();
    }
}

void LevelController::PortalSequenceCompleted() {
    if (awaitingExtraTime) {
        // Dinosaurs already on their way finished the level while the offer waited: the offer goes,
        // nothing is charged, and the win pays no time bonus (the clock had stopped the level).
        awaitingExtraTime = false;
        sequenceDoneDuringOffer = false;
        if (addTimeUI) addTimeUI->WithdrawOffer();
        gameState = GameState::Playing;
        noTimeBonus_ = true;
    }
    LevelWon();
}

void LevelController::OnDinosaurBoarded(bool isCorrectColor, DinosaurColor dinosaurColor, DinosaurColor portalColor) {
    const Portal* portal = portalController ? portalController->GetActivePortal() : nullptr;
    const glm::vec3 at = portal ? portal->transform().position() : glm::vec3(0.0f);
    if (visualFeedback && portal) visualFeedback->ShowColorMatchFeedback(at, isCorrectColor, dinosaurColor, portalColor);
    if (isCorrectColor) ++boardedCount_;
    if (isCorrectColor && coinsSystem && !replay) {
        coinsSystem->OnDinosaurRescued();
        coinsSystem->OnColorMatched();
        // The coins this boarding paid, as the ledger counts them.
        if (visualFeedback && portal)
            visualFeedback->ShowCoinsFeedback(at + glm::vec3(0.0f, 2.0f, 0.0f),
                                              coinsSystem->coinsPerDinosaur + CoinsRewardsSystem::COLOR_MATCH_BONUS);
    }
}

void LevelController::TellHowFar() {
    int total = 0;
    if (levelData)
        for (const ShipData& stage : levelData->busSequence) total += std::max(0, stage.capacity);
    uiController->boarded = boardedCount_;
    uiController->toBoard = total;
}

void LevelController::OnCapacityUpdated(int current, int max) {
    if (capacityUI) capacityUI->UpdateCapacity(current, max);
}

// ---------------------------------------------------------------------------------------------
// Ship variant: nothing in the game's scenes calls these; a scene with ships would.

void LevelController::NewShipDocked(Ship*) {
    TryBoardBenchDinosaurs();
    EvaluateLoseCondition();
}

void LevelController::ShipDeparted(Ship* ship) {
    if (!ship || !levelData) return;
    // arrivalOrder is matched as counting from 0: with three ships in busSequence, the one of
    // order 2 wins, since 2 + 1 == 3.
    if (ship->Data().arrivalOrder + 1 == static_cast<int>(levelData->busSequence.size())) LevelWon();
}

bool LevelController::CheckCanBoardDinosaur(const Dinosaur* dinosaur, const Ship* ship) const {
    return dinosaur && ship && !ship->IsFull() && dinosaur->Color() == ship->Data().color;
}

// ---------------------------------------------------------------------------------------------
// Boarding

bool LevelController::TryAssignToPortal(const Dinosaur* dinosaur) const {
    // A test that reserves nothing: a caller that then sends the dinosaur has to call
    // NoteSentToPortal itself.
    if (!dinosaur || !portalController) return false;
    return portalController->IsPortalReady() && portalController->CanAcceptMoreDinosaurs() &&
           dinosaur->Color() == portalController->GetCurrentPortalColor();
}

void LevelController::NoteSentToPortal() {
    if (portalController) portalController->NoteDinosaurSent();
}

BenchSlot* LevelController::TryAssignToBenchSlot(Dinosaur* dinosaur) {
    return bench ? bench->AssignDinosaurToSlot(dinosaur) : nullptr;
}

// Finds where a dinosaur stops walking before its jump. From outside the radius it is pulled onto
// it: base at 0, radius 2 and dinosaur at x = 6 give x = 2. Inside, the point is its own position,
// so no walk follows. The caller has to destroy the anchor.
engine::GameObject* LevelController::CreateAnchorOnRadius(engine::GameObject* base, float radius,
                                                          const glm::vec3& dinosaurPosition) {
    const glm::vec3 c = base ? base->transform().position() : glm::vec3(0.0f);
    const glm::vec3 d = dinosaurPosition - c;
    const float length = glm::length(d);
    glm::vec3 target = dinosaurPosition;
    if (length > radius) target = length > 0.00001f ? c + (d / length) * radius : c;
    engine::GameObject* anchor = world().CreateObject("RadiusAnchor");
    anchor->transform().SetPosition(target);
    return anchor;
}

// Walks, jumps and hands over one dinosaur across several frames. Each way out reports to the
// portal controller while that exists: ProcessDinosaurBoarding on arrival, NoteDinosaurLost when
// the dinosaur cannot arrive.
engine::Task LevelController::BoardDinosaurToPortal(engine::Ref<Dinosaur> dinosaur) {
    if (!portalController || !portalController->IsPortalReady() || !dinosaur) {
        Log::Warning("Portal not ready or dinosaur is null");
        if (portalController) portalController->NoteDinosaurLost();
        co_return;
    }
    engine::Ref<Portal> portal(portalController->GetActivePortal());
    if (!portal) {
        Log::Warning("No active portal found");
        portalController->NoteDinosaurLost();
        co_return;
    }
    // Counts this boarding for as long as the task lives, however it ends.
    struct BoardingGuard {
        engine::Ref<LevelController> owner;
        explicit BoardingGuard(LevelController* c) : owner(c) { ++c->activeBoardings; }
        ~BoardingGuard() {
            if (owner) --owner->activeBoardings;
        }
    } guard(this);
    dinosaur->isBoarding = true;

    engine::Ref<engine::GameObject> approach(
        CreateAnchorOnRadius(boardAnchor.get(), boardingXOffsetRange, dinosaur->transform().position()));
    const glm::vec3 offset = approach->transform().position() - dinosaur->transform().position();
    if (glm::dot(offset, offset) >= 0.00001f * 0.00001f) co_await dinosaur->MoveTo(approach.get(), 0.5f);
    if (approach) world().Destroy(approach.get());

    engine::Ref<engine::GameObject> jump;
    if (dinosaur && portal) {
        jump = portalController->CreateJumpAnchor();
        if (!jump) {
            Log::Warning("Failed to create jump anchor, using portal position");
            // The fallback is the portal object itself, which is why the clean-up below destroys a
            // jump target only if it is not the portal.
            jump = &portal->gameObject();
        }
        if (SoundController* sound = Game::Sound()) sound->PlaySound("bloop2", false);
        co_await dinosaur->JumpTo(jump.get());
    }
    if (jump && portal && jump.get() != &portal->gameObject()) world().Destroy(jump.get());

    if (!dinosaur) {
        // It was removed on the way (the scene is ending): it will not arrive.
        if (portalController) portalController->NoteDinosaurLost();
        co_return;
    }
    if (portalController) portalController->ProcessDinosaurBoarding(dinosaur->Color());
    // Comes before the destroy, while the pointer still names a live dinosaur. One sent from the
    // bench already gave up its slot in TryBoardBenchDinosaurAtSlot.
    if (bench) bench->ClearSlotForDinosaur(dinosaur.get());
    world().Destroy(&dinosaur->gameObject());
    // Keeps the guard alive for one more frame, so IsIdle stays false until the frame after the
    // destroy call.
    co_await engine::NextFrame();
}

void LevelController::DinosaurArrivedToBench(Dinosaur* dinosaur, BenchSlot* slot) {
    // Listeners hear of the seating first, since the next call may empty the slot at once. The
    // bench is judged last, so a dinosaur that goes straight on does not count as filling it.
    OnDinosaurSeated.Invoke(dinosaur, slot);
    TryBoardBenchDinosaurAtSlot(slot);
    if (bench && bench->IsFull()) EvaluateLoseCondition();
}

void LevelController::TryBoardBenchDinosaurs() {
    if (!bench) return;
    // Boarding clears slots, so the loop walks its own copy of the list; the Refs let it skip a
    // slot destroyed meanwhile.
    std::vector<engine::Ref<BenchSlot>> snapshot;
    for (BenchSlot* slot : bench->GetOccupiedSlots()) snapshot.emplace_back(slot);
    for (auto& slot : snapshot) {
        if (!slot) continue;
        Dinosaur* d = slot->GetDinosaur();
        if (d && !d->IsMoving()) TryBoardBenchDinosaurAtSlot(slot.get());
    }
}

void LevelController::TryBoardBenchDinosaurAtSlot(BenchSlot* slot) {
    if (!slot) return;
    engine::Ref<Dinosaur> d(slot->GetDinosaur());
    if (!d) return;
    if (d->IsMoving() || !TryAssignToPortal(d.get())) return;
    d->isActivated = false;
    d->isBoarding = true;
    // Counted before the task starts, because the task can end at its first check and report the
    // dinosaur lost.
    NoteSentToPortal();
    StartTask(BoardDinosaurToPortal(d));
    // The seat is free from here on, not only once the dinosaur arrives, so EvaluateLoseCondition
    // sees the bench with room. The task keeps its own Ref to the dinosaur.
    slot->ClearSlot();
}

}  // namespace game
