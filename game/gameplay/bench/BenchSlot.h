// BenchSlot: one seat of the bench. Free, Reserved (a dinosaur walks to it) or Arrived (it sits).
#pragma once

#include "engine/World.h"

namespace game {

class Dinosaur;

class BenchSlot : public engine::Component {
public:
    ENGINE_TYPE(BenchSlot)

    int slotId = -1;
    bool isOccupied = false;              // reserved: a dinosaur has been assigned
    bool isFull = false;                  // the assigned dinosaur has arrived and sits here
    engine::Ref<game::Dinosaur> dinosaur;  // the assigned dinosaur, or none

    int SlotId() const { return slotId; }
    bool IsFull() const { return isFull; }
    bool IsOccupied() const { return isOccupied; }
    Dinosaur* GetDinosaur() const { return dinosaur.get(); }

    void Initialize(int id) { slotId = id; }
    void AssignDinosaur(Dinosaur* d);
    // Marks the seat taken by its dinosaur; the argument is not stored.
    void DinosaurArrived(Dinosaur* d);
    void ClearSlot();
};

}  // namespace game
