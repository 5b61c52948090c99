// CoinsRewardsSystem: the ledger of the coin economy and the keeper of the one saved progress
// record, GameProgress.
//
// Contract:
//  - A scene component, not a singleton: every scene that shows or spends coins carries one, and the
//    others find it as the first CoinsRewardsSystem in the scene. Each instance loads the record
//    afresh at creation, so the settings store is what links the scenes.
//  - Creation: loads "GameProgress". Before the first frame: finds the first PortalController and
//    hears its OnSequenceCompleted; the level coins count from 0. Destruction: stops hearing the
//    portal. The record is never saved at destruction: a level left by the pause screen or by closing
//    the window calls KeepLevelCoins first.
//  - A replay of a won level (SetReplay) pays no coins at all; a pack the balance cannot hold in
//    full is refused whole.
//  - Rewards (a boarded dinosaur, a colour match, the developer's coins) wait in memory for the next
//    save; a win, a loss, a level start, every spend, purchase and outside grant save at once, with
//    a flush of the store.
//  - The sequence bonus goes with the win: OnLevelCompleted pays it first, before the save, when the
//    portal's sequence has finished. A sequence that finishes while the level is not being won (lost,
//    or paused at the extra-time offer) pays nothing, and a sequence pays at most once per scene.
//  - Coins and tokens stop at the largest 32-bit value; a negative price is refused.
//  - The four events are class-wide: subscribe on the class, unsubscribe when the subscriber goes.
//    Every operation has updated its state (and saved) before it raises one, so a handler may come
//    back in and spend or add.
// Callers: the level controller (level start, boardings, win, loss), the purchase popup, the
// power-ups, the shops and the coin bar.
#pragma once

#include <string>
#include <vector>

#include "engine/World.h"

namespace game {

class PortalController;

// An icon by the name the renderer knows it under (as engine::Image::sprite); empty: none.
struct SpriteRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
};

// One purchasable look for the dinosaurs. A fresh one is all zero, empty and false.
struct DinosaurAppearance {
    int id = 0;                     // shop entries match on it
    std::string name;               // shown, and named in log lines
    SpriteRef sprite;               // the shop entry's icon
    engine::Prefab dinosaurPrefab;  // a dinosaur template of this look (the board's looks come elsewhere)
    int cost = 0;                   // price in coins
    bool isUnlocked = false;        // bought
};

// The saved record; members in the order of the saved text.
struct GameProgress {
    int totalCoins = 0;                                  // the balance
    int currentLevel = 1;                                // the level last started (a copy of "CurrentLevel")
    int highestUnlockedLevel = 1;                        // raised to currentLevel on a win
    std::vector<DinosaurAppearance> unlockedAppearances; // bought, in purchase order
    int retryTokens = 3;                                 // tokens held
};

// The record's saved text, and back. The text is a JSON object indented by 4 spaces; the two asset
// references are written as {"instanceID": n}, a handle that means nothing in a later run, and are
// never read back. Reading keeps the fresh value of a missing member and ignores unknown ones.
class GameProgressJson {
public:
    static std::string ToJson(const GameProgress& progress);
    // The record, or false with the reader's own words for what is wrong in `error`. A bad member
    // costs only itself: when the text is an object, `out` gets every member that could be read.
    static bool FromJson(const std::string& text, GameProgress& out, std::string& error);
    // Values a hand-edited file can hold but play cannot: negative coins or tokens become 0, levels
    // below 1 become 1, and the bought looks keep one entry per look that exists (ids 0 .. lookCount-1).
    static void BringIntoRange(GameProgress& progress, int lookCount);
    // The saved record as the ledger would load it, without a ledger (nothing is reported or kept).
    static GameProgress Saved(int lookCount);

    // The run-time handle of an asset reference: 0 for none, else a number handed out on first use
    // of that asset in this run and kept for the rest of it.
    static int InstanceIdOf(const SpriteRef& sprite);
    static int InstanceIdOf(const engine::Prefab& prefab);
};

class CoinsRewardsSystem : public engine::Component {
public:
    ENGINE_TYPE(CoinsRewardsSystem)

    static constexpr const char* PROGRESS_KEY = "GameProgress";
    // Where an unreadable record is put before the first save writes over it, for recovery by hand.
    static constexpr const char* UNREADABLE_PROGRESS_KEY = "GameProgress.unreadable";
    static constexpr int COLOR_MATCH_BONUS = 5;
    static constexpr int DEBUG_COINS = 100;

    // ---- per-scene settings
    int coinsPerDinosaur = 10;                            // per dinosaur boarded in the right colour
    int bonusCoinsPerSecondLeft = 5;                      // per second left at a win
    int perfectLevelBonus = 100;                          // for a perfect win
    int sequenceCompletionBonus = 50;                     // when the portal sequence finishes
    std::vector<DinosaurAppearance> availableAppearances; // what the shop panel offers
    int retryTokenCost = 100;                             // price of one retry token

    // ---- class-wide events
    static engine::Event<int>& OnCoinsChanged();                               // new totalCoins
    static engine::Event<int>& OnLevelCompletedEvent();                        // currentLevelCoins
    static engine::Event<const DinosaurAppearance&>& OnAppearanceUnlocked();   // the bought one
    static engine::Event<int>& OnRetryTokensChanged();                         // new retryTokens

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // ---- gameplay notifications (the level controller; the portal's event)
    void OnDinosaurRescued();
    void OnColorMatched();
    // Handler of the portal's OnSequenceCompleted. It pays nothing itself: the bonus belongs to the
    // win, and the level controller's handler (heard first) has already passed it to OnLevelCompleted.
    // It only notes that the sequence has finished, for a win reported later in the scene.
    void OnPortalSequenceCompleted();
    void OnLevelCompleted(float timeRemaining, bool isPerfect);
    void OnLevelFailed();
    void SetCurrentLevel(int level);
    // A level already won, played again: it pays no coins (boardings, sequence, time and perfect
    // bonus), so a replay cannot mint them. Set before play starts.
    void SetReplay(bool replay) { paysNoCoins = replay; }
    bool PaysCoins() const { return !paysNoCoins; }
    // The player leaves the level (the pause screen, the window closing): the coins it earned so far
    // are kept. Saves only when rewards wait unsaved.
    void KeepLevelCoins();
    bool HasUnsavedCoins() const { return unsavedCoins; }

    // ---- spending and buying
    bool SpendCoins(int amount);
    // False (and nothing added) for coins <= 0 or coins the balance cannot hold in full.
    bool AddCoinsPublic(int coins);
    // True when `coins` more fit under the largest balance there can be.
    bool CanHold(int coins) const;
    bool CanPurchaseAppearance(const DinosaurAppearance& appearance) const;
    // Marks the caller's record unlocked and keeps a copy of it last in unlockedAppearances.
    bool PurchaseAppearance(DinosaurAppearance& appearance);
    bool CanPurchaseRetryToken() const;
    bool PurchaseRetryToken();
    bool UseRetryToken();
    // At a loss: spends a token so the retried level goes on counting the coins this try earned
    // (the win's earnings list them as kept). False, changing nothing, without a token.
    bool RetryKeepingLevelCoins();

    // ---- queries
    int GetTotalCoins() const { return gameProgress.totalCoins; }
    int GetCurrentLevelCoins() const { return currentLevelCoins; }
    // What this level paid so far, by kind, for the win popup's lines.
    struct Earnings {
        int boardings = 0;   // the dinosaurs boarded in the right colour, colour bonus included
        int sequence = 0;
        int time = 0;
        int perfect = 0;
        int kept = 0;        // what the lost try earned, carried into this one by a retry token
    };
    const Earnings& LevelEarnings() const { return earnings_; }
    int GetRetryTokens() const { return gameProgress.retryTokens; }
    int GetCurrentLevel() const { return gameProgress.currentLevel; }
    int GetHighestUnlockedLevel() const { return gameProgress.highestUnlockedLevel; }
    const std::vector<DinosaurAppearance>& GetUnlockedAppearances() const { return gameProgress.unlockedAppearances; }
    std::vector<DinosaurAppearance>& GetAvailableAppearances() { return availableAppearances; }
    const GameProgress& Progress() const { return gameProgress; }
    PortalController* GetPortalController() const { return portalController.get(); }
    bool SequenceBonusPaid() const { return sequenceBonusPaid; }

    // ---- developer commands ("Add 100 Coins", "Reset Progress")
    void DebugAddCoins();
    void DebugResetProgress();

    ENGINE_METHODS(engine::Component, engine::Method("DebugAddCoins", &CoinsRewardsSystem::DebugAddCoins),
                   engine::Method("DebugResetProgress", &CoinsRewardsSystem::DebugResetProgress))

private:
    void LoadGameProgress();
    void SaveGameProgress();
    void AddCoins(int coins);
    // True when the portal has no stage left to start and its last stage is full, or it has said so.
    bool PortalSequenceFinished() const;
    void PaySequenceBonus();

    GameProgress gameProgress;
    engine::Ref<PortalController> portalController;
    int currentLevelCoins = 0;
    bool sequenceFinished = false;   // the portal's OnSequenceCompleted has been heard in this scene
    bool sequenceBonusPaid = false;  // the bonus of this scene's sequence is in the ledger
    bool paysNoCoins = false;        // a replay of a won level
    bool unsavedCoins = false;       // rewards in the balance that no save has written yet
    Earnings earnings_;
    static inline int carriedLevelCoins_ = 0;  // from a token retry to the reloaded level
};

}  // namespace game
