#include "engine/Random.h"

#include <algorithm>
#include <random>

namespace engine {

namespace {

std::mt19937& Generator() {
    static std::mt19937 generator(Random::DefaultSeed);
    return generator;
}

std::uint32_t Next() { return static_cast<std::uint32_t>(Generator()()); }

}  // namespace

void Random::InitState(std::uint32_t seed) { Generator().seed(seed); }

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // span is at most 2^32 - 1. Draws at or above the largest multiple of span are thrown away, so
    // the remainder has no bias towards small values.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    const std::uint64_t limit = (std::uint64_t{1} << 32) / span * span;
    std::uint64_t draw = Next();
    while (draw >= limit) draw = Next();
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(draw % span));
}

float Random::Range(float min, float maxInclusive) {
    const double t = static_cast<double>(Next()) / 4294967295.0;
    const double value = static_cast<double>(min) + (static_cast<double>(maxInclusive) - min) * t;
    // Rounding to float may step just past a bound; keep the promise of the closed range.
    const float low = std::min(min, maxInclusive);
    const float high = std::max(min, maxInclusive);
    return std::clamp(static_cast<float>(value), low, high);
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace engine
