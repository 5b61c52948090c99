// RunInBackground: work that runs on a thread of its own where the platform has threads, and at the
// first wait for its answer where it has none (the browser, whose page has one thread). The caller
// writes the same code for both: start it early, wait for it where the answer is needed.
// Work that is cut into slices instead (one slice a frame, as the browser's solver does) holds a
// SlicedWorkMark while it is under way, so the frame loop keeps running every frame meanwhile.
#pragma once

#include <future>
#include <utility>

namespace engine {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

template <typename F>
auto RunInBackground(F&& work) {
    if constexpr (kHasThreads) return std::async(std::launch::async, std::forward<F>(work));
    else return std::async(std::launch::deferred, std::forward<F>(work));
}

// Held by sliced work while it is under way (on the game's thread only).
class SlicedWorkMark {
public:
    SlicedWorkMark() { ++Count(); }
    ~SlicedWorkMark() { --Count(); }
    SlicedWorkMark(const SlicedWorkMark&) = delete;
    SlicedWorkMark& operator=(const SlicedWorkMark&) = delete;
    static bool AnyPending() { return Count() > 0; }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }
};

}  // namespace engine
