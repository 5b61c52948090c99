// The bench: layout of the row, reservation order, fullness.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/gameplay/bench/Bench.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace game;

namespace {

// Builds benches in a world of the test's own and reads back the seats they made: positions,
// scales and ids first, then which seats are reserved or have arrived. The template here supplies
// one bare BenchSlot per seat, and the fixture hands it to the bench before asking for the seats.
// Reservation and arrival are separate states: AssignDinosaurToSlot and GetOccupiedSlots follow
// the first, IsFull the second. Null stands in for the dinosaur in every call, and no frame is
// stepped, so results must hold as soon as a call returns.
engine::Prefab SlotTemplate() {
    return {"BenchSlot", [](engine::World& w) {
                engine::GameObject* o = w.CreateObject("BenchSlot");
                o->AddComponent<BenchSlot>();
                return o;
            }};
}

class BenchTest : public ::testing::Test {
protected:
    // Each call adds another bench and another parent to the same world, so a test must work
    // through the pointer returned here. A maxRowWidth of 0 means no limit.
    Bench* MakeBench(int slots, float maxRowWidth = 0.0f) {
        Bench* b = nullptr;
        {
            engine::World::BuildScope build(world);
            engine::GameObject* parent = world.CreateObject("Slots");
            // A depth other than zero shows that slots really hang under this object: a front-row
            // slot has local z 0 but world z 6.
            parent->transform().localPosition = {0, 0, 6};
            b = world.CreateObject("Bench")->AddComponent<Bench>();
            b->benchSlotPrefab = SlotTemplate();
            b->slotsParent = parent;
            b->maxRowWidth = maxRowWidth;
        }
        b->InitializeSlots(slots);
        return b;
    }
    engine::World world;
};

}  // namespace

TEST_F(BenchTest, RowIsCentredOnTheParent) {
    struct Case {
        int count;
        std::vector<float> xs;
    };
    // Seat i of n stands at (i - (n - 1) / 2) * 1.5. With 4 seats the first is at -1.5 * 1.5 =
    // -2.25, and an even count leaves no seat at 0.
    for (const Case& c : {Case{1, {0}}, Case{3, {-1.5f, 0, 1.5f}}, Case{4, {-2.25f, -0.75f, 0.75f, 2.25f}}}) {
        Bench* b = MakeBench(c.count);
        ASSERT_EQ(b->slots.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_FLOAT_EQ(b->slots[i]->transform().localPosition.x, c.xs[i]);
            EXPECT_FLOAT_EQ(b->slots[i]->transform().position().z, 6.0f);
            EXPECT_EQ(b->slots[i]->SlotId(), static_cast<int>(i));
        }
    }
}

// A bench wider than the room it has takes more rows, then closes its seats up; ids run row by row
// from the left of the front row.
TEST_F(BenchTest, ALongBenchTakesRowsAndClosesUpToFitItsWidth) {
    struct Case {
        int count;
        float maxWidth;
        int rows;
        float spacing;
        float seatScale;
    };
    // Spacing 1.5, no closer than 1.0 while rows can be added, rows 1.5 apart, at most 4 rows.
    for (const Case& c : {
             Case{6, 8.0f, 1, 1.5f, 1.0f},   // 7.5 wide: one row
             Case{7, 8.0f, 2, 1.5f, 1.0f},   // 9 wide: two rows of 4 and 3
             Case{12, 8.0f, 2, 1.5f, 1.0f},  // two rows of 6, 7.5 wide
             Case{20, 8.0f, 3, 8.0f / 6.0f, 1.0f},  // three rows of 7, closed up to fit
             Case{20, 2.0f, 4, 0.5f, 0.5f},  // four rows of 5 and still too wide: seats shrink
             Case{20, 0.0f, 1, 1.5f, 1.0f},  // no limit: one row
         }) {
        SCOPED_TRACE(std::to_string(c.count) + " seats in " + std::to_string(c.maxWidth));
        Bench* b = MakeBench(c.count, c.maxWidth);
        const Bench::Layout layout = b->LayoutFor(c.count);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_FLOAT_EQ(layout.spacing, c.spacing);
        ASSERT_EQ(b->slots.size(), static_cast<size_t>(c.count));
        // Rounds up, so the last row is the short one: 7 seats in 2 rows give 4 and 3, 20 in 3
        // give 7, 7 and 6.
        const int perRow = (c.count + c.rows - 1) / c.rows;
        std::vector<float> rowLeft(static_cast<size_t>(c.rows), INFINITY), rowRight(static_cast<size_t>(c.rows), -INFINITY);
        for (int i = 0; i < c.count; ++i) {
            const engine::Transform& t = b->slots[static_cast<size_t>(i)]->transform();
            const int row = i / perRow;
            EXPECT_EQ(b->slots[static_cast<size_t>(i)]->SlotId(), i);
            EXPECT_FLOAT_EQ(t.localPosition.z, 1.5f * static_cast<float>(row)) << "slot " << i;
            EXPECT_FLOAT_EQ(t.localScale.x, c.seatScale) << "slot " << i;
            // The first seat of a row has no left neighbour; seat i - 1 is then the right end of
            // the row in front.
            if (i % perRow > 0) {
                EXPECT_NEAR(t.localPosition.x - b->slots[static_cast<size_t>(i - 1)]->transform().localPosition.x, c.spacing, 1e-4f)
                    << "slot " << i << " sits right of the one before";
            }
            rowLeft[static_cast<size_t>(row)] = std::min(rowLeft[static_cast<size_t>(row)], t.localPosition.x);
            rowRight[static_cast<size_t>(row)] = std::max(rowRight[static_cast<size_t>(row)], t.localPosition.x);
        }
        for (int row = 0; row < c.rows; ++row) {
            // Holds for a short last row as well: 3 seats behind 4 must span -1.5 to 1.5, not line
            // up with the left end of the front row.
            EXPECT_NEAR(rowLeft[static_cast<size_t>(row)], -rowRight[static_cast<size_t>(row)], 1e-4f) << "row " << row << " centred";
            // Width is measured between the centres of the outer seats, which is why 6 seats count
            // as 7.5 wide.
            if (c.maxWidth > 0.0f) {
                EXPECT_LE(rowRight[static_cast<size_t>(row)] - rowLeft[static_cast<size_t>(row)], c.maxWidth + 1e-4f);
            }
        }
    }
}

TEST_F(BenchTest, NoSlotsMeansFullAndNothingCanBeReserved) {
    // A negative count has to act like zero rather than turn into a huge size.
    for (int n : {0, -3}) {
        Bench* b = MakeBench(n);
        EXPECT_TRUE(b->slots.empty());
        EXPECT_TRUE(b->IsFull());
        EXPECT_EQ(b->AssignDinosaurToSlot(nullptr), nullptr);
    }
}

TEST_F(BenchTest, SlotsFillFromTheLeftAndAFreedSlotIsReusedFirst) {
    Bench* b = MakeBench(3);
    BenchSlot* s0 = b->AssignDinosaurToSlot(nullptr);
    BenchSlot* s1 = b->AssignDinosaurToSlot(nullptr);
    EXPECT_EQ(s0->SlotId(), 0);
    EXPECT_EQ(s1->SlotId(), 1);
    // Slot 1 is still held and slot 2 has not been used yet, so the next reservation shows that
    // the leftmost free slot wins over the next unused one.
    s0->ClearSlot();
    EXPECT_EQ(b->AssignDinosaurToSlot(nullptr), s0);
    EXPECT_EQ(b->AssignDinosaurToSlot(nullptr)->SlotId(), 2);
    EXPECT_EQ(b->AssignDinosaurToSlot(nullptr), nullptr);  // all taken
    EXPECT_EQ(b->GetOccupiedSlots().size(), 3u);
    EXPECT_FALSE(b->IsFull());  // reserved is not arrived
}

TEST_F(BenchTest, FullOnlyWhenEverySlotHasArrived) {
    Bench* b = MakeBench(2);
    for (auto& s : b->slots) {
        s->AssignDinosaur(nullptr);
        s->DinosaurArrived(nullptr);
    }
    EXPECT_TRUE(b->IsFull());
    b->slots[1]->ClearSlot();
    EXPECT_FALSE(b->IsFull());
    // Arrived without a reservation: full but still free to reserve.
    b->slots[1]->DinosaurArrived(nullptr);
    EXPECT_TRUE(b->slots[1]->IsFull());
    EXPECT_FALSE(b->slots[1]->IsOccupied());
    // Slot 0 is still reserved, so slot 1 is the one seat left to hand out, although it already
    // reports full.
    EXPECT_EQ(b->AssignDinosaurToSlot(nullptr), b->slots[1].get());
}
