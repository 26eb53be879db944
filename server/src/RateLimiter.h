#pragma once
// Token buckets by key (a client address, a player): a burst of `limit` requests, refilled
// at `limit` a minute. In memory, per copy of the service: behind a load balancer with N
// copies a client gets at most N times the limit, which is what a per-copy limit is for
// (keeping one client from taking a copy's threads).
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace boards {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int limit, std::size_t maxKeys = 100000) : limit_(limit), maxKeys_(maxKeys) {}

    // Takes one request from the key's bucket. False: over the limit; `retryAfter` says in
    // how many whole seconds a request will be taken again.
    bool Take(const std::string& key, int* retryAfter = nullptr, Clock::time_point now = Clock::now());
    bool enabled() const { return limit_ > 0; }

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    double Refill(Bucket& b, Clock::time_point now) const;

    int limit_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace boards
