#pragma once
// The store's clock held still and moved on by the test alone: what reaches the file then got
// there because it was due, not because time went by.
#include <atomic>
#include <chrono>

#include "engine/prefs/PlayerPrefs.h"

class HandClock {
public:
    HandClock() {
        Ms() = 0;
        engine::PlayerPrefs::SetClock(&Now);
    }
    ~HandClock() { engine::PlayerPrefs::SetClock(nullptr); }
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;

    void Advance(std::chrono::milliseconds by) { Ms() += by.count(); }

private:
    static std::atomic<long long>& Ms() {
        static std::atomic<long long> ms{0};
        return ms;
    }
    static std::chrono::steady_clock::time_point Now() {
        return std::chrono::steady_clock::time_point{} + std::chrono::hours(1000) + std::chrono::milliseconds(Ms().load());
    }
};
