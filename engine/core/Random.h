#pragma once
// Seedable random numbers. Generators are seeded from the clock, unless a process seed is set
// (--seed N), in which case every generator derives its seed from N in creation order.
#include <cstdint>
#include <random>

namespace engine {

class Rng {
public:
    Rng();  // fresh seed (clock, or derived from the process seed)
    explicit Rng(std::uint64_t seed) : gen_(seed) {}

    double NextDouble();                 // [0, 1)
    float Value();                       // [0, 1)
    float Range(float min, float max);   // [min, max)
    int Range(int min, int maxExclusive);
    std::mt19937_64& Engine() { return gen_; }

    // Every generator made after this derives from `seed`.
    static void SetProcessSeed(std::uint64_t seed);
    static void ClearProcessSeed();
    static std::uint64_t NextSeed();

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
