/*
 * Writes stamped messages to stderr, flushing each one; a mutex keeps lines from different threads
 * apart, and the quiet flag holds back LogLine but not LogError.
 */
#include "Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace boards {
namespace {
std::atomic<bool> quiet{false};
std::mutex mutex;

void Write(const char* level, const std::string& line) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // The stamp is made before the lock, so lines from competing threads may be slightly out of
    // time order.
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s tiltball-boards %s%s\n", stamp, level, line.c_str());
    std::fflush(stderr);
}
}  // namespace

void SetQuiet(bool q) { quiet = q; }
void LogLine(const std::string& line) {
    if (!quiet) Write("", line);
}
void LogError(const std::string& line) { Write("error: ", line); }

}  // namespace boards
