// Bench: the rows of slots where dinosaurs wait when the portal cannot take them.
// It knows nothing of colours or the portal; it keeps the slots and answers questions about them.
//
// Layout: one row at slotSpacing, centred on the parent's origin, while it is no wider than
// maxRowWidth (0: no limit). A longer bench takes more rows, each rowSpacing further from the board
// (+z), with its seats never closer than minSlotSpacing; when even that is too wide the seats close
// up to fit and shrink with the spacing. Slot ids run row by row, left to right, so the seats fill
// from the left of the front row.
#pragma once

#include <vector>

#include "engine/World.h"
#include "game/gameplay/bench/BenchSlot.h"

namespace game {

class Bench : public engine::Component {
public:
    ENGINE_TYPE(Bench)

    float slotSpacing = 1.5f;                 // between neighbouring slot centres, along local x
    float maxRowWidth = 0.0f;                 // widest row, first to last centre; 0: one row, any width
    float minSlotSpacing = 1.0f;              // seats come no closer while more rows can be added
    float rowSpacing = 1.5f;                  // between rows, along local z
    int maxRows = 4;
    engine::Prefab benchSlotPrefab;           // must carry a BenchSlot
    engine::Ref<engine::GameObject> slotsParent;
    std::vector<engine::Ref<BenchSlot>> slots;  // creation order; index = slot id

    // How a number of seats is laid out with the settings above.
    struct Layout {
        int rows = 0;
        int perRow = 0;          // seats in a full row
        float spacing = 0.0f;    // between seat centres in a row
        float seatScale = 1.0f;  // below 1 when the seats had to close up past minSlotSpacing
    };
    Layout LayoutFor(int maxSlots) const;

    void Awake() override { slots.clear(); }

    // Lays out maxSlots slots, the front row centred on the parent's origin; a second call adds a
    // second bench over the first.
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
