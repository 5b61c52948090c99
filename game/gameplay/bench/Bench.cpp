#include "game/gameplay/bench/Bench.h"

namespace game {

void Bench::InitializeSlots(int maxSlots) {
    if (maxSlots <= 0) return;
    const float offset = slotSpacing * static_cast<float>(maxSlots - 1) * 0.5f;
    for (int i = 0; i < maxSlots; ++i) {
        engine::GameObject* object = world().Instantiate(benchSlotPrefab, slotsParent.get());
        if (!object) continue;
        object->transform().localPosition = {slotSpacing * static_cast<float>(i) - offset, 0.0f, 0.0f};
        BenchSlot* slot = object->GetComponent<BenchSlot>();
        if (!slot) continue;
        slot->slotId = i;
        slots.emplace_back(slot);
    }
}

BenchSlot* Bench::AssignDinosaurToSlot(Dinosaur* dinosaur) {
    for (auto& slot : slots) {
        if (!slot || slot->isOccupied) continue;
        slot->AssignDinosaur(dinosaur);
        return slot.get();
    }
    return nullptr;
}

std::vector<BenchSlot*> Bench::GetOccupiedSlots() const {
    std::vector<BenchSlot*> out;
    for (const auto& slot : slots)
        if (slot && slot->isOccupied) out.push_back(slot.get());
    return out;
}

bool Bench::IsFull() const {
    for (const auto& slot : slots)
        if (slot && !slot->isFull) return false;
    return true;
}

void Bench::ClearSlotForDinosaur(const Dinosaur* dinosaur) {
    for (auto& slot : slots) {
        if (slot && slot->dinosaur.get() == dinosaur && dinosaur) {
            slot->ClearSlot();
            return;
        }
    }
}

}  // namespace game
