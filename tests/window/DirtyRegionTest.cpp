// The changed parts of a frame as a few rectangles, and the idle breathing's steps.
#include <gtest/gtest.h>

#include "platform/assets/Animation.h"
#include "platform/sdl/DirtyRegion.h"

namespace {

using platform::DirtyRegion;
using platform::PixelRect;

// Marks rectangles in a DirtyRegion, asks for a limited number of covering rectangles and checks
// that no marked pixel tested is left out. The table cases also check that the results stay inside
// the frame and don't overlap. A region is used in a fixed order: Reset with the frame size, then
// the marks, then Rects. The last test turns to CreatureAnimation and when its idle pose may
// change.
bool Covered(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects)
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
    return false;
}

struct RegionCase {
    const char* name;
    std::vector<PixelRect> marks;
    int maxRects;
    size_t expectRects;  // 0: any number up to maxRects
};

class DirtyRegionCases : public ::testing::TestWithParam<RegionCase> {};

TEST_P(DirtyRegionCases, EveryMarkedPixelIsInARectangleAndNoMoreThanAskedFor) {
    const RegionCase& c = GetParam();
    DirtyRegion region;
    region.Reset(540, 960);
    for (const PixelRect& r : c.marks) region.Add(r);
    const std::vector<PixelRect> rects = region.Rects(c.maxRects);
    // The limit is taken as at least one, since marks can't be covered by zero rectangles.
    EXPECT_LE(rects.size(), static_cast<size_t>(std::max(c.maxRects, 1)));
    if (c.expectRects) {
        EXPECT_EQ(rects.size(), c.expectRects);
    }
    for (const PixelRect& r : rects) {
        EXPECT_FALSE(r.empty());
        EXPECT_GE(r.x0, 0);
        EXPECT_GE(r.y0, 0);
        EXPECT_LE(r.x1, 540);
        EXPECT_LE(r.y1, 960);
    }
    for (const PixelRect& m : c.marks) {
        // Only the part inside the frame must be covered: {530, 950, 600, 1000} becomes {530, 950,
        // 540, 960}. A mark wholly outside is skipped.
        const PixelRect in = m.Intersect({0, 0, 540, 960});
        if (in.empty()) continue;
        for (int y = in.y0; y < in.y1; y += 3)
            for (int x = in.x0; x < in.x1; x += 3) ASSERT_TRUE(Covered(rects, x, y)) << "(" << x << ", " << y << ")";
        // Steps of three can miss the last row or column. For {100, 100, 110, 105} the rows tried
        // are 100 and 103, so the corner (109, 104) is checked separately.
        EXPECT_TRUE(Covered(rects, in.x1 - 1, in.y1 - 1));
    }
    for (size_t a = 0; a < rects.size(); ++a)
        for (size_t b = a + 1; b < rects.size(); ++b) EXPECT_FALSE(rects[a].Overlaps(rects[b])) << "drawn twice";
}

INSTANTIATE_TEST_SUITE_P(
    Marks, DirtyRegionCases,
    ::testing::Values(
        RegionCase{"nothing", {}, 4, 0},
        RegionCase{"one small", {{100, 100, 110, 105}}, 4, 1},
        RegionCase{"two far apart stay two", {{10, 10, 40, 40}, {400, 800, 440, 840}}, 4, 2},
        RegionCase{"overlapping become one", {{10, 10, 60, 60}, {30, 30, 90, 90}}, 4, 1},
        RegionCase{"scattered sparks fit in four", {{5, 5, 9, 9}, {200, 40, 204, 44}, {500, 500, 504, 504},
                                                    {100, 900, 104, 904}, {300, 300, 304, 304}, {520, 10, 530, 20}},
                   4, 4},
        RegionCase{"one rectangle asked for", {{5, 5, 9, 9}, {500, 900, 504, 904}}, 1, 1},
        RegionCase{"off the frame is clipped", {{-50, -50, 20, 20}, {530, 950, 600, 1000}}, 4, 2},
        RegionCase{"most of the frame is drawn whole", {{0, 0, 540, 700}}, 4, 1}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest allows only letters, digits and underscores here, so "one small" becomes
        // "one_small". Names must still differ after this. The cast is needed because isalnum is
        // undefined for negative values.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(DirtyRegion, ManyScatteredMarksStayQuickAndCovered) {
    DirtyRegion region;
    region.Reset(1080, 1920);
    std::vector<PixelRect> marks;
    for (int i = 0; i < 400; ++i) {
        // Scatters the marks in a repeatable way: i = 11 gives x = 1067 % 1060 = 7 and y = 4279 %
        // 1900 = 479. The largest far edges are 1065 and 1905, so no mark leaves the frame.
        const int x = (i * 97) % 1060, y = (i * 389) % 1900;
        marks.push_back({x, y, x + 6, y + 6});
        region.Add(marks.back());
    }
    const auto rects = region.Rects(4);
    ASSERT_LE(rects.size(), 4u);
    for (const PixelRect& m : marks) EXPECT_TRUE(Covered(rects, m.x0, m.y0));
}

TEST(DirtyRegion, AMostlyMarkedFrameIsOneWholeRectangle) {
    DirtyRegion region;
    region.Reset(540, 960);
    region.AddAll();
    const auto rects = region.Rects(4);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (PixelRect{0, 0, 540, 960}));
}

// The breathing of an idle dinosaur moves only on the frames given a step; one that walks moves on
// every frame whatever the steps.
TEST(Animation, IdleBreathingTakesItsPoseOnlyOnSteps) {
    auto head = [](const assets::CreatureAnimation& a) {
        return glm::vec3(a.PartMatrix(assets::PartRole::Head, glm::vec3(0.0f, 0.3f, 0.0f)) * glm::vec4(0, 0.5f, 0.3f, 1));
    };
    assets::CreatureAnimation idle;
    assets::AnimatorFrame rest;
    idle.Update(rest, 0.2f, true);
    const glm::vec3 before = head(idle);
    idle.Update(rest, 1.0f / 60.0f, false);
    idle.Update(rest, 1.0f / 60.0f, false);
    // Exact equality is meant: even a tiny drift would be a new pose.
    EXPECT_EQ(head(idle), before) << "no step, no new pose";
    idle.Update(rest, 1.0f / 60.0f, true);
    EXPECT_NE(head(idle), before) << "a step shows the breathing as it is now";

    assets::CreatureAnimation walker;
    assets::AnimatorFrame walk;
    walk.isRunning = true;
    walker.Update(walk, 0.2f, true);
    for (int i = 0; i < 3; ++i) {
        // Taken anew each round, so each frame must differ from the one just before it.
        const glm::vec3 was = head(walker);
        walker.Update(walk, 1.0f / 60.0f, false);
        EXPECT_NE(head(walker), was) << "a walking dinosaur moves on every frame";
    }
}

}  // namespace
