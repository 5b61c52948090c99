// Compares two UI rectangles within a small tolerance, naming the side that differs.
#pragma once

#include <gtest/gtest.h>

#include "engine/ui/Rect.h"

namespace testing_support {

inline void ExpectRect(const engine::Rect& actual, const engine::Rect& expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.width, expected.width, eps);
    EXPECT_NEAR(actual.height, expected.height, eps);
}

}  // namespace testing_support
