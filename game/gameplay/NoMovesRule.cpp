/*
 * Decides when a level has run out of moves. Board, stage, capacity and seating events only raise
 * a flag; Update reads it each frame and scans the dinosaurs once the level has data, is Playing
 * and is idle. A burst of events thus costs one scan, and a scan that finds no useful tap ends the
 * level through NoMovesLeft.
 */
#include "game/gameplay/NoMovesRule.h"

#include "game/gameplay/LevelController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"

namespace game {

bool NoMovesRule::HasUsefulTap(const LevelController& level) {
    const GridController* grid = level.grid.get();
    const Bench* bench = level.GetBench();
    bool freeSeat = false;
    if (bench)
        for (const auto& slot : bench->slots)
            if (slot && !slot->IsOccupied()) freeSeat = true;
    for (const Dinosaur* d : level.world().FindObjectsOfType<Dinosaur>()) {
        if (d->isBoarding) continue;  // already on its way in
        const BenchSlot* seat = d->assignedBenchSlot.get();
        if (seat) {
            // Seated: only the portal can take it.
            if (seat->IsFull() && level.TryAssignToPortal(d)) return true;
            // A seated dinosaur never reaches the board tests below, so a free seat elsewhere does
            // not count as a move for it.
            continue;
        }
        if (d->isActivated || !grid || !grid->HasDinosaur(d->GridPosition())) continue;
        if (!grid->IsConnectedToFirstRow(d->GridPosition())) continue;
        if (freeSeat || level.TryAssignToPortal(d)) return true;
    }
    return false;
}

void NoMovesRule::Start() {
    level = GetComponent<LevelController>();
    Subscribe();
}

void NoMovesRule::Subscribe() {
    // The guard keeps a second call from adding the handlers twice, and OnDestroy reads the same
    // flag to remove only what was added.
    if (subscribed || !level) return;
    subscribed = true;
    if (level->grid) level->grid->OnGridUpdated.Add(this, &NoMovesRule::OnBoardChanged);
    if (PortalController* portal = level->GetPortalController()) {
        portal->OnPortalColorChanged.Add(this, &NoMovesRule::OnStageColor);
        portal->OnCapacityUpdated.Add(this, &NoMovesRule::OnCapacity);
    }
    level->OnDinosaurSeated.Add(this, &NoMovesRule::OnSeated);
}

void NoMovesRule::OnDestroy() {
    if (!subscribed || !level) return;
    if (level->grid) level->grid->OnGridUpdated.Remove(this, &NoMovesRule::OnBoardChanged);
    if (PortalController* portal = level->GetPortalController()) {
        portal->OnPortalColorChanged.Remove(this, &NoMovesRule::OnStageColor);
        portal->OnCapacityUpdated.Remove(this, &NoMovesRule::OnCapacity);
    }
    level->OnDinosaurSeated.Remove(this, &NoMovesRule::OnSeated);
}

void NoMovesRule::Update() {
    if (!level) return;
    const GameState state = level->CurrentState();
    if (state != lastState) {
        lastState = state;
        if (state == GameState::Playing) changed = true;  // play began, or bought time resumed it
    }
    if (!changed || state != GameState::Playing || !level->GetLevelData()) return;
    // Returning here leaves changed set, so the question stays open and is asked on a later frame,
    // when the level is idle.
    if (!level->IsIdle()) return;
    changed = false;
    if (!HasUsefulTap(*level)) level->NoMovesLeft();
}

}  // namespace game
