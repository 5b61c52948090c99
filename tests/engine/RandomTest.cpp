// Random: bounds of the ranges and sequences that replay from a seed on any standard library.
#include "engine/Random.h"

#include <climits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

std::vector<double> Draws(std::uint32_t seed) {
    Random::InitState(seed);
    std::vector<double> out;
    for (int i = 0; i < 200; ++i) {
        out.push_back(Random::Range(0, 20));
        out.push_back(Random::Range(-1000000, 1000000));
        out.push_back(Random::Range(0.5f, 2.5f));
        out.push_back(Random::Value());
    }
    return out;
}

TEST(RandomTest, SameSeedReplaysTheSameSequence) {
    EXPECT_EQ(Draws(42), Draws(42));
    EXPECT_NE(Draws(42), Draws(43));
}

// mt19937's 10000th output from seed 5489 is fixed by the C++ standard (4123659995). With a span of
// 2^31 no draw is ever thrown away, so the engine's own reduction must turn exactly that output into
// min + output % 2^31, whatever standard library the game was built with.
TEST(RandomTest, SequenceDependsOnlyOnTheStandardGenerator) {
    Random::InitState(5489u);
    const int min = -(1 << 30);
    const int max = 1 << 30;
    int last = 0;
    for (int i = 0; i < 10000; ++i) last = Random::Range(min, max);
    EXPECT_EQ(last, min + static_cast<int>(4123659995u % (1u << 31)));
}

TEST(RandomTest, IntRangeStaysInHalfOpenBoundsAndReachesEveryValue) {
    struct Case {
        int min;
        int max;
    };
    Random::InitState(7);
    for (const Case c : {Case{0, 1}, Case{0, 20}, Case{-3, 3}, Case{100, 105}}) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        std::map<int, int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            ++seen[v];
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min));
    }
    for (int i = 0; i < 1000; ++i) {
        int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(RandomTest, EmptyOrReversedIntRangeGivesMin) {
    Random::InitState(1);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 3), 5);
    EXPECT_EQ(Random::Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(RandomTest, FloatRangeStaysInClosedBounds) {
    Random::InitState(3);
    double sum = 0;
    for (int i = 0; i < 5000; ++i) {
        float v = Random::Range(-2.0f, 6.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 6.0f);
        float swapped = Random::Range(6.0f, -2.0f);
        ASSERT_GE(swapped, -2.0f);
        ASSERT_LE(swapped, 6.0f);
        float unit = Random::Value();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
        sum += unit;
    }
    EXPECT_NEAR(sum / 5000, 0.5, 0.03);   // spread over the range, not stuck at one end
    EXPECT_EQ(Random::Range(1.25f, 1.25f), 1.25f);
}

}  // namespace
}  // namespace engine
