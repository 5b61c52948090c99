/*
 * Lays the seats out in centred rows and hands them to dinosaurs. LayoutFor tries one row at full
 * spacing, then more rows, then closer and finally smaller seats; InitializeSlots places the seats
 * from that result, and the other methods search the slots list in seat order.
 */
#include "game/gameplay/bench/Bench.h"

#include <algorithm>

namespace game {

Bench::Layout Bench::LayoutFor(int maxSlots) const {
    Layout layout;
    if (maxSlots <= 0) return layout;
    const auto widthOf = [](int perRow, float spacing) { return spacing * static_cast<float>(perRow - 1); };
    layout.rows = 1;
    layout.perRow = maxSlots;
    layout.spacing = slotSpacing;
    if (maxRowWidth <= 0.0f || widthOf(maxSlots, slotSpacing) <= maxRowWidth) return layout;
    // More rows until the seats fit at no less than the closest spacing.
    const float closest = std::min(minSlotSpacing, slotSpacing);
    const int rowsAllowed = std::max(1, maxRows);
    for (int rows = 2; rows <= rowsAllowed; ++rows) {
        layout.rows = rows;
        // Rounded up so that no seat is lost: 7 seats in 2 rows give 4 per row, and the last row
        // holds 3.
        layout.perRow = (maxSlots + rows - 1) / rows;
        if (widthOf(layout.perRow, closest) <= maxRowWidth) break;
    }
    layout.spacing = std::min(slotSpacing, maxRowWidth / static_cast<float>(std::max(1, layout.perRow - 1)));
    // Reached when even the last allowed row count is too wide: a closest spacing of 1.0 and a
    // fitted one of 0.8 shrink the seats to 0.8, in step with the gaps.
    if (layout.spacing < closest) layout.seatScale = layout.spacing / closest;
    return layout;
}

void Bench::InitializeSlots(int maxSlots) {
    const Layout layout = LayoutFor(maxSlots);
    for (int i = 0; i < maxSlots; ++i) {
        const int row = i / layout.perRow;
        const int inRow = std::min(layout.perRow, maxSlots - row * layout.perRow);  // the last row may be short
        // Half the row's width, which centres it: 3 seats at spacing 2 sit at -2, 0 and 2.
        const float offset = layout.spacing * static_cast<float>(inRow - 1) * 0.5f;
        engine::GameObject* object = world().Instantiate(benchSlotPrefab, slotsParent.get());
        if (!object) continue;
        object->transform().localPosition = {layout.spacing * static_cast<float>(i % layout.perRow) - offset, 0.0f,
                                             rowSpacing * static_cast<float>(row)};
        if (layout.seatScale < 1.0f) object->transform().localScale *= layout.seatScale;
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

// A bench without slots counts as full, since the loop finds none that is not.
bool Bench::IsFull() const {
    for (const auto& slot : slots)
        if (slot && !slot->isFull) return false;
    return true;
}

void Bench::ClearSlotForDinosaur(const Dinosaur* dinosaur) {
    for (auto& slot : slots) {
        // The check of the argument itself matters: a null dinosaur would otherwise match a slot
        // whose reference is empty.
        if (slot && slot->dinosaur.get() == dinosaur && dinosaur) {
            slot->ClearSlot();
            return;
        }
    }
}

}  // namespace game
