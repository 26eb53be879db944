/*
 * Measures how long each start-up step takes and logs one line when the first frame is done. Begin
 * starts the clock, Mark closes a step, and FirstFrame adds the last step and reports; outside
 * that span Mark and FirstFrame do nothing.
 */
#include "engine/platform/StartupTimes.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine::startup {
namespace {

using Clock = std::chrono::steady_clock;

struct Times {
    Clock::time_point begun{};
    Clock::time_point last{};
    // Stores only the pointer to a step's name, so the text must live until FirstFrame; string
    // literals do.
    std::vector<std::pair<const char*, double>> steps;
    bool reported = true;  // until Begin
};

Times& T() {
    static Times t;
    return t;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

void Begin() {
    Times& t = T();
    t.begun = t.last = Clock::now();
    t.steps.clear();
    t.reported = false;
}

void Mark(const char* step) {
    Times& t = T();
    if (t.reported) return;
    const Clock::time_point now = Clock::now();
    t.steps.emplace_back(step, Ms(now - t.last));
    t.last = now;
}

void FirstFrame() {
    Times& t = T();
    if (t.reported) return;
    // Must come before `reported` is set, since Mark ignores calls after that. It also moves
    // `last`, which the total below uses.
    Mark("first frame");
    t.reported = true;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Start-up: first frame after %.0f ms (", Ms(t.last - t.begun));
    std::string line = buf;
    for (size_t i = 0; i < t.steps.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%s %.0f ms", i ? ", " : "", t.steps[i].first, t.steps[i].second);
        line += buf;
    }
    Debug::Log(line + ")");
}

}  // namespace engine::startup
