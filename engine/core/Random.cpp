/*
 * Hands out seeds and draws numbers from a 64-bit Mersenne Twister. A seed mixes a running counter
 * with the process seed, or with the clock when none is set.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <optional>

namespace engine {
namespace {
std::optional<std::uint64_t> processSeed;
std::uint64_t counter = 0;

// The SplitMix64 mixing step: neighbouring inputs such as counters 1 and 2 give unrelated results.
std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

void Rng::SetProcessSeed(std::uint64_t seed) {
    processSeed = seed;
    // Restarting the count makes the same seed yield the same series of generators.
    counter = 0;
}
void Rng::ClearProcessSeed() { processSeed.reset(); }

std::uint64_t Rng::NextSeed() {
    ++counter;
    if (processSeed) return SplitMix(*processSeed ^ SplitMix(counter));
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The counter keeps seeds apart even within one clock tick.
    return SplitMix(static_cast<std::uint64_t>(now) ^ SplitMix(counter));
}

Rng::Rng() : gen_(NextSeed()) {}

double Rng::NextDouble() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }
float Rng::Value() {
    float v = static_cast<float>(NextDouble());
    // A double just below 1 can round up to 1.0f; this is the largest float below 1.
    return v >= 1.0f ? 0.99999994f : v;
}
float Rng::Range(float min, float max) { return min + (max - min) * Value(); }
int Rng::Range(int min, int maxExclusive) {
    // An empty range returns min without drawing from the generator.
    if (maxExclusive <= min) return min;
    // The distribution includes its upper end, so Range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(gen_);
}

}  // namespace engine
