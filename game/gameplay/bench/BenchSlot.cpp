/*
 * Moves a seat from free to reserved to arrived and back, using two flags and a dinosaur
 * reference.
 */
#include "game/gameplay/bench/BenchSlot.h"

#include "game/gameplay/grid/objects/Dinosaur.h"

namespace game {

void BenchSlot::AssignDinosaur(Dinosaur* d) {
    dinosaur = d;
    isOccupied = true;
}

void BenchSlot::DinosaurArrived(Dinosaur*) { isFull = true; }

void BenchSlot::ClearSlot() {
    dinosaur.reset();
    isOccupied = false;
    isFull = false;
}

}  // namespace game
