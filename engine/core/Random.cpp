#include "engine/core/Random.h"

#include <chrono>
#include <optional>

namespace engine {
namespace {
std::optional<std::uint64_t> processSeed;
std::uint64_t counter = 0;
std::uint64_t outsideCounter = 0;

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t ClockBits() {
    return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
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
    return SplitMix(ClockBits() ^ SplitMix(counter));
}

std::uint64_t Rng::NextOutsideSeed() {
    ++outsideCounter;
    constexpr std::uint64_t kOutside = 0x6f75747369646521ull;  // a stream apart from the game's
    if (processSeed) return SplitMix(*processSeed ^ kOutside ^ SplitMix(outsideCounter));
    return SplitMix(ClockBits() ^ kOutside ^ SplitMix(outsideCounter));
}

Rng::Rng() : gen_(NextSeed()) {}

std::uint64_t Rng::NextWord() {
    const std::uint64_t w = gen_();
    if (counted_) drawHash_ = (drawHash_ ^ w) * 0x100000001b3ull;
    return w;
}

// The word as a fraction of 2^64, rounded to the nearest double; the few words that round up
// to 1 give the largest double below it.
double Rng::NextDouble() {
    const double d = static_cast<double>(NextWord()) * 0x1.0p-64;
    return d >= 1.0 ? 0x1.fffffffffffffp-1 : d;
}

float Rng::Value() {
    const float v = static_cast<float>(NextDouble());
    return v >= 1.0f ? 0x1.fffffep-1f : v;
}

float Rng::Range(float min, float max) { return min + (max - min) * Value(); }

namespace {
// The 128-bit product of two words, as its high and low halves.
void Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
    const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    low = (mid << 32) | (ll & 0xFFFFFFFFu);
    high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
}
}  // namespace

// Uniform in [min, maxExclusive) without bias: the high word of word x span, drawing again the
// rare words whose low word falls below 2^64 mod span (Lemire's method).
int Rng::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    std::uint64_t high = 0, low = 0;
    Multiply(NextWord(), span, high, low);
    if (low < span) {
        const std::uint64_t threshold = (0 - span) % span;
        while (low < threshold) Multiply(NextWord(), span, high, low);
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(high));
}

}  // namespace engine
