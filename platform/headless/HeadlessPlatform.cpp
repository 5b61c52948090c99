/*
 * Drives the world frame by frame with no window: input is queued first, then a step lets the
 * world take it in, so a press and its release fall in different frames.
 */
#include "platform/headless/HeadlessPlatform.h"

#include <cmath>

namespace platform {

void HeadlessPlatform::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

void HeadlessPlatform::RunSeconds(float seconds) {
    // The small slack absorbs rounding in the summed steps, which could otherwise cost one extra
    // frame.
    const double end = world_.time() + static_cast<double>(seconds) - 1e-6;
    while (world_.time() < end) Step();
}

bool HeadlessPlatform::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

void HeadlessPlatform::Tap(glm::vec2 screenPoint) {
    MouseDown(screenPoint);
    Step();
    MouseUp(screenPoint);
    Step();
}

void HeadlessPlatform::TouchTap(glm::vec2 screenPoint, int fingerId) {
    world_.input().QueueTouch(fingerId, screenPoint, engine::TouchPhase::Began);
    Step();
    world_.input().QueueTouch(fingerId, screenPoint, engine::TouchPhase::Ended);
    Step();
}

}  // namespace platform
