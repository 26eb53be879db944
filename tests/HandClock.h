#pragma once
// The store's clock held still and moved on by the test alone: what reaches the file then got
// there because it was due, not because time went by.
#include <atomic>
#include <chrono>
#include <thread>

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

// Frames going on (`frame` is the end of one) until `done`, without anyone asking the writer for
// a round: what the writer does by itself once it is handed something or its wait ends. Gives
// up after 20 s of real time, a bound for a failing store, not a measure of a working one (that
// takes a millisecond or two).
template <typename Frame, typename Done>
bool ByItself(Frame frame, Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        frame();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
