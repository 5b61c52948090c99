// RunInBackground: work that runs on a thread of its own where the platform has threads, and at the
// first wait for its answer where it has none (the browser, whose page has one thread). The caller
// writes the same code for both: start it early, wait for it where the answer is needed.
#pragma once

#include <future>
#include <utility>

namespace engine {

template <typename F>
auto RunInBackground(F&& work) {
#ifdef __EMSCRIPTEN__
    return std::async(std::launch::deferred, std::forward<F>(work));
#else
    return std::async(std::launch::async, std::forward<F>(work));
#endif
}

}  // namespace engine
