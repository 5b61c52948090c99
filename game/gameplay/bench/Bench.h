// Bench: the row of slots where dinosaurs wait when the portal cannot take them.
// It knows nothing of colours or the portal; it keeps the slots and answers questions about them.
#pragma once

#include <vector>

#include "engine/World.h"
#include "game/gameplay/bench/BenchSlot.h"

namespace game {

class Bench : public engine::Component {
public:
    ENGINE_TYPE(Bench)

    float slotSpacing = 1.5f;                 // between neighbouring slot centres, along local x
    engine::Prefab benchSlotPrefab;           // must carry a BenchSlot
    engine::Ref<engine::GameObject> slotsParent;
    std::vector<engine::Ref<BenchSlot>> slots;  // creation order; index = slot id

    void Awake() override { slots.clear(); }

    // Lays out maxSlots slots centred on the parent's origin; a second call adds a second row.
    void InitializeSlots(int maxSlots);
    // Reserves the first free slot for the dinosaur; none when every slot is taken.
    BenchSlot* AssignDinosaurToSlot(Dinosaur* dinosaur);
    // Reserved and arrived slots, in slot order.
    std::vector<BenchSlot*> GetOccupiedSlots() const;
    // Every slot holds an arrived dinosaur (a bench without slots counts as full).
    bool IsFull() const;
    void ClearSlotForDinosaur(const Dinosaur* dinosaur);
};

}  // namespace game
