// LevelController: runs one level from the tap-to-start overlay to a win or a loss.
//
// It loads the level file, hands its parts to the board, the portal and the bench, holds the
// level's GameState, runs the one-second countdown, decides win and loss, and runs the boarding of
// dinosaurs into the portal (run to the approach point, jump, count, remove).
//
// Creation: subscribes to the portal's OnSequenceCompleted, draws the colour shift (0..19) and hands
// it to the board and the portal, finds the coins ledger, the power-ups and the extra-time offer.
// First frame: reads CurrentLevel, loads the level, subscribes to the portal's boarding and capacity
// events, tells the ledger the level. The state stays Paused until StartPlaying.
//
// A loss with the offer present pauses the level and waits for the answer: bought time resumes the
// countdown, a decline ends the level (ProceedWithGameOver). A sequence that finishes while the offer
// waits wins as soon as time is bought, and never after a decline.
//
// A level whose file is missing or broken, or that breaks a rule the game cannot play (LevelRules),
// builds nothing: the HUD then shows a popup that names the level and the reason, with a way back to
// the menu, and the level never starts playing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "game/data/Data.h"

namespace game {

class GridController;
class Bench;
class BenchSlot;
class PortalController;
class UIController;
class Dinosaur;
class PowerupController;
class CoinsRewardsSystem;
class AddTimeOnLoseUI;
class WinCelebration;
class CapacityProgressUI;
class ColorMatchFeedback;
class Ship;

class LevelController : public engine::Component {
public:
    ENGINE_TYPE(LevelController)

    // Per-scene settings (required).
    engine::Ref<GridController> grid;
    engine::Ref<Bench> bench;
    engine::Ref<PortalController> portalController;
    engine::Ref<UIController> uiController;
    float boardingXOffsetRange = 5.0f;
    engine::Ref<engine::GameObject> boardAnchor;
    // Found at creation (optional): while it reports the timer frozen, the countdown takes no second.
    engine::Ref<PowerupController> powerupController;
    // Found at creation (optional): the ledger told of the level, its boardings, the win and the loss.
    engine::Ref<CoinsRewardsSystem> coinsSystem;
    // Found at creation (optional): with it a loss first pauses the level and offers extra time.
    engine::Ref<AddTimeOnLoseUI> addTimeUI;
    // Found at creation (optional): a won level's celebration runs before the win popup.
    engine::Ref<WinCelebration> celebration;
    // Found at creation (optional): the stage's count by the portal, and the texts rising over it.
    engine::Ref<CapacityProgressUI> capacityUI;
    engine::Ref<ColorMatchFeedback> visualFeedback;
    // Stars of the last win (1..3), 0 before one.
    int earnedStars = 0;

    int currentLevel = 0;
    GameState gameState = GameState::Paused;
    float currentTime = 0.0f;
    engine::TaskHandle timerCoroutine;

    // Raised for observers (scripted runs, bots) when a dinosaur sits down on the bench.
    engine::Event<Dinosaur*, BenchSlot*> OnDinosaurSeated;

    GameState CurrentState() const { return gameState; }
    int ColorShift() const { return colorShift; }
    Bench* GetBench() const;
    PortalController* GetPortalController() const;
    const LevelData* GetLevelData() const { return levelData; }
    // Why the last LoadLevel built nothing ("gridSize 0 x 3 is outside ..."); empty after a good load.
    const std::string& LoadError() const { return loadError; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void LoadLevel(int levelNumber);
    // Builds the board, portal and bench of a level already read (LoadLevel, or the editor's trial);
    // a level LevelRules refuses builds nothing and shows its reason, as a broken file does.
    void PlayLevelData(const LevelData& level, int levelNumber);
    void StartPlaying();
    void StartTimer();
    void StopTimer();
    void AddTime(float timeToAdd);
    void ResumeAfterAddTime();
    void ProceedWithGameOver();
    // No tap can change the level any more (NoMovesRule): it ends now, without the extra-time
    // offer, since more time cannot help.
    void NoMovesLeft();
    bool EndedWithNoMoves() const { return endedWithNoMoves; }
    bool IsReplay() const { return replay; }
    void OnPortalReady();
    void EvaluateLoseCondition();

    // Boarding.
    // True exactly when the portal is ready, its stage runs, the stage has room for one more sent
    // dinosaur, and the stage's colour is the dinosaur's. It reserves nothing: the sender calls
    // NoteSentToPortal once it commits the dinosaur to the portal.
    bool TryAssignToPortal(const Dinosaur* dinosaur) const;
    bool TryAssignToShip(const Dinosaur* dinosaur) const { return TryAssignToPortal(dinosaur); }
    // Ship variant: room on the ship and the ship's colour.
    bool CheckCanBoardDinosaur(const Dinosaur* dinosaur, const Ship* ship) const;
    // Ship variant: a docked ship takes from the bench; the last stage's ship leaving wins.
    void NewShipDocked(Ship* ship);
    void ShipDeparted(Ship* ship);
    void NoteSentToPortal();
    BenchSlot* TryAssignToBenchSlot(Dinosaur* dinosaur);
    engine::Task BoardDinosaurToPortal(engine::Ref<Dinosaur> dinosaur);
    engine::Task BoardDinosaur(engine::Ref<Dinosaur> dinosaur) { return BoardDinosaurToPortal(dinosaur); }
    void DinosaurArrivedToBench(Dinosaur* dinosaur, BenchSlot* slot);
    void TryBoardBenchDinosaurs();

    // Nothing is under way: no dinosaur moves or boards, no tunnel releases, no stage change waits.
    // A careful player waits for this before the next tap.
    bool IsIdle() const;

    // Boardings under way (run by this controller or by dinosaurs).
    int ActiveBoardings() const { return activeBoardings; }
    int activeBoardings = 0;

private:
    void LevelWon();
    void LevelFailed();
    void PortalSequenceCompleted();
    void OnDinosaurBoarded(bool isCorrectColor, DinosaurColor dinosaurColor, DinosaurColor portalColor);
    void OnCapacityUpdated(int current, int max);
    void TryBoardBenchDinosaurAtSlot(BenchSlot* slot);
    engine::GameObject* CreateAnchorOnRadius(engine::GameObject* base, float radius, const glm::vec3& dinosaurPosition);
    engine::Task Countdown();
    void ShowLoadError(int levelNumber);

    int colorShift = 0;
    // The sequence finished while the level waited at the extra-time offer (dinosaurs already on
    // their way arrived): bought time wins at once; a declined offer leaves the loss.
    bool sequenceDoneDuringOffer = false;
    bool noTimeBonus_ = false;  // won while the extra-time offer waited
    std::string loseReason_;    // what ended the level, for the lose popup
    int boardedCount_ = 0;      // dinosaurs home so far
    void TellHowFar();
    bool awaitingExtraTime = false;  // paused at the offer, until its answer
    bool endedWithNoMoves = false;
    // A level won before, played again: no coins, no coin texts.
    bool replay = false;
    // What the clock would show at its normal speed, and which half of a relaxed second this is.
    float normalTimeLeft = 0.0f;
    bool relaxedHalfTick = false;
    bool ownsQuitGuard = false;  // the window's close asks this level first (its coins are kept)
    const LevelData* levelData = nullptr;
    std::string loadError;
    // Every level loaded in this scene stays alive: the portal and tunnels keep its records.
    std::vector<std::unique_ptr<LevelData>> loadedLevels;
};

}  // namespace game
