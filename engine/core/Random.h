#pragma once
// Seedable random numbers. Generators are seeded from the clock, unless a process seed is set
// (--seed N), in which case every generator derives its seed from N in creation order.
//
// The draws are mapped to floats and ranges by our own arithmetic on the generator's 64-bit
// words (never the standard library's distributions, whose results differ between standard
// libraries), so the same seed draws the same values in the desktop and the browser builds.
//
// Two seed streams: NextSeed() feeds the game's own generators, the ones the simulation draws
// from; NextOutsideSeed() feeds whatever stands outside it (the built-in player's hands, a
// tool), so drawing an outside seed never shifts the game's draws. A replay starts the game's
// stream again from its recorded seed with BeginSession.
#include <cstdint>
#include <random>

namespace engine {

class Rng {
public:
    Rng();  // fresh seed (clock, or derived from the process seed): one of the game's generators
    // A generator of a seed of its own (the built-in player's, a tool's, a test's): its draws
    // are not part of DrawHash.
    explicit Rng(std::uint64_t seed) : gen_(seed), counted_(false) {}

    std::uint64_t NextWord();            // the generator's next 64 bits
    double NextDouble();                 // [0, 1)
    float Value();                       // [0, 1)
    float Range(float min, float max);   // [min, max)
    int Range(int min, int maxExclusive);  // uniform, without bias; min when the range is empty

    // Every generator made after this derives from `seed`.
    static void SetProcessSeed(std::uint64_t seed);
    static void ClearProcessSeed();
    static std::uint64_t NextSeed();
    // A seed for something outside the game's simulation, from a stream of its own.
    static std::uint64_t NextOutsideSeed();

    // The game's stream starts again from `seed` (a recorded or a fresh session): the generators
    // made after it draw the same values in the same order of creation.
    static void BeginSession(std::uint64_t seed) {
        SetProcessSeed(seed);
        drawHash_ = kDrawHashStart;
    }

    // Every word drawn by the game's generators (the ones made from NextSeed) since the session
    // began, folded into one running hash: a cheap fingerprint of how far and in which order
    // they have drawn.
    static std::uint64_t DrawHash() { return drawHash_; }

private:
    std::mt19937_64 gen_;
    bool counted_ = true;  // its draws go into DrawHash
    static constexpr std::uint64_t kDrawHashStart = 0xcbf29ce484222325ull;
    static inline std::uint64_t drawHash_ = kDrawHashStart;
};

}  // namespace engine
