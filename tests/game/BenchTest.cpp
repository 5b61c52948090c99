// The bench: layout of the row, reservation order, fullness.
#include <gtest/gtest.h>

#include "game/gameplay/bench/Bench.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace game;

namespace {

engine::Prefab SlotTemplate() {
    return {"BenchSlot", [](engine::World& w) {
                engine::GameObject* o = w.CreateObject("BenchSlot");
                o->AddComponent<BenchSlot>();
                return o;
            }};
}

class BenchTest : public ::testing::Test {
protected:
    Bench* MakeBench(int slots) {
        Bench* b = nullptr;
        {
            engine::World::BuildScope build(world);
            engine::GameObject* parent = world.CreateObject("Slots");
            parent->transform().localPosition = {0, 0, 6};
            b = world.CreateObject("Bench")->AddComponent<Bench>();
            b->benchSlotPrefab = SlotTemplate();
            b->slotsParent = parent;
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

TEST_F(BenchTest, NoSlotsMeansFullAndNothingCanBeReserved) {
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
    EXPECT_EQ(b->AssignDinosaurToSlot(nullptr), b->slots[1].get());
}
