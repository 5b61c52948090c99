// The stats overlay's frame times: a fixed ring whatever the length of the session.
#include <gtest/gtest.h>

#include "platform/sdl/FrameTimes.h"

namespace {

TEST(FrameTimes, AnHourOfFramesKeepsOnlyTheLastOnesAndCountsThemAll) {
    platform::FrameTimes times;
    EXPECT_TRUE(times.empty());
    EXPECT_EQ(times.MedianCpu(), 0.0);
    // An hour at 60 frames a second of slow frames, then one ring's worth of 1, 2, ... ms.
    constexpr size_t kHour = 60 * 60 * 60;
    for (size_t i = 0; i < kHour; ++i) times.Add(100.0, 200.0);
    for (size_t i = 1; i <= platform::FrameTimes::kFrames; ++i) times.Add(static_cast<double>(i), 2.0 * static_cast<double>(i));
    EXPECT_EQ(times.count(), kHour + platform::FrameTimes::kFrames);
    EXPECT_EQ(times.kept(), platform::FrameTimes::kFrames);
    EXPECT_EQ(times.MedianCpu(), platform::FrameTimes::kFrames / 2 + 1.0) << "only the last frames count";
    EXPECT_EQ(times.MedianWall(), 2.0 * (platform::FrameTimes::kFrames / 2 + 1.0));
    static_assert(sizeof(platform::FrameTimes) < 20 * 1024, "a fixed ring, not a growing list");

    // A short session: the median of what there is.
    platform::FrameTimes few;
    for (double ms : {5.0, 1.0, 3.0}) few.Add(ms, ms);
    EXPECT_EQ(few.kept(), 3u);
    EXPECT_EQ(few.MedianCpu(), 3.0);
}

}  // namespace
