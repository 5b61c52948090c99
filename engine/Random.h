// Random: the game's one seedable source of chance (level track, colour shift, feedback picks).
//
// Contract:
//  - One std::mt19937 generator, whose raw output the C++ standard fixes bit for bit. The ranges
//    below are computed from that output by the engine itself, never by the standard library's
//    distributions (their results differ between standard libraries), so one seed gives the same
//    sequence on every platform and a run with --seed N can be replayed anywhere.
//  - Until InitState is called the generator is in the state InitState(DefaultSeed) gives; the app
//    seeds it from --seed, or from the clock when that is absent.
//  - Not thread-safe: the engine runs on one thread.
// Callers: the game, through Range; the app, through InitState.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static constexpr std::uint32_t DefaultSeed = 5489u;

    static void InitState(std::uint32_t seed);
    // An integer in [min, maxExclusive), every value equally likely; min when maxExclusive <= min.
    static int Range(int min, int maxExclusive);
    // A float in [min, maxInclusive] (in [maxInclusive, min] when the bounds are swapped).
    static float Range(float min, float maxInclusive);
    static float Value();   // in [0, 1], both ends included
};

}  // namespace engine
