// A frame of busy play in which nothing new happens (the wind holds, no power-up or phenomenon
// comes or goes) makes no heap allocation: the frame loop, physics, particles, UI and the game's
// own per-frame code all reuse what they have. Counted with a replaced global operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "bench/BusyPlay.h"

namespace {
long long g_allocations = 0;

void* Allocate(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The no-throw forms too (temporary buffers use them), so every block is freed by the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tiltbench::BusyPlay;

// Runs `frames` frames of play holding every event; returns the allocations made inside them.
long long SteadyFrames(BusyPlay& play, int frames) {
    long long made = 0;
    for (int i = 0; i < frames; ++i) {
        play.Input();
        play.KeepBusy();
        play.HoldEvents();
        const long long before = g_allocations;
        engine::Engine::RunFrame(BusyPlay::kFrame);
        BusyPlay::Commit();
        made += g_allocations - before;
    }
    return made;
}

TEST(AllocSteadyFrame, BusyPlayFramesAllocateNothing) {
    BusyPlay play(TILT_ASSET_DIR, 1);
    ASSERT_TRUE(play.Busy()) << play.Quiet();
    // Warm up: buffers grow to what the play needs, and the season pictures go round once (the
    // doubled score passes a thousand about every 330 frames), switching their weather on.
    SteadyFrames(play, 1500);
    EXPECT_EQ(SteadyFrames(play, 600), 0);
    EXPECT_TRUE(play.Busy()) << play.Quiet();
}

}  // namespace
