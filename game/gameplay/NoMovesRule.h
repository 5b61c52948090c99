// NoMovesRule: ends a level at once when no tap on the board or the bench can ever change it.
//
// Contract:
//  - HasUsefulTap answers from the board as it stands: a dinosaur on the board with a way out while
//    a bench seat is free or the portal takes its colour now, or a seated dinosaur whose colour the
//    portal takes now. Those are exactly the taps a dinosaur would accept.
//  - The question is asked only once nothing is under way (no walk, boarding, release or stage
//    change: LevelController::IsIdle) and the level is Playing, and only after something changed
//    since the last answer: a board change, a stage colour, an arrival, a seat taken, or play
//    (re)starting. With nothing under way and no useful tap, nothing can change again but the clock,
//    so waiting it out helps nobody: the level ends with "No moves left" (LevelController::NoMovesLeft).
// Callers: the level controller adds it to its own object at creation.
#pragma once

#include "engine/World.h"
#include "game/data/Data.h"

namespace game {

class LevelController;
class Dinosaur;
class BenchSlot;

class NoMovesRule : public engine::Component {
public:
    ENGINE_TYPE(NoMovesRule)

    // True when some tap would be accepted right now.
    static bool HasUsefulTap(const LevelController& level);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Something changed: ask again once the level is idle.
    void MarkChanged() { changed = true; }

private:
    void Subscribe();
    void OnBoardChanged() { changed = true; }
    void OnStageColor(DinosaurColor) { changed = true; }
    void OnCapacity(int, int) { changed = true; }
    void OnSeated(Dinosaur*, BenchSlot*) { changed = true; }

    engine::Ref<LevelController> level;
    bool subscribed = false;
    bool changed = true;
    GameState lastState = GameState::Paused;
};

}  // namespace game
