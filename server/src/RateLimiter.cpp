/*
 * Keeps a token bucket per key and works out refills only when a bucket is looked at, so no timer
 * is needed. One mutex covers the map and its buckets.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace boards {

double RateLimiter::Refill(Bucket& b, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - b.updated).count();
    // By default the clock is read before the lock is taken, so now may be older than updated; the
    // bucket then stays as it is.
    if (seconds > 0) {
        b.tokens = std::min<double>(limit_, b.tokens + seconds * limit_ / 60.0);
        b.updated = now;
    }
    return b.tokens;
}

bool RateLimiter::Take(const std::string& key, int* retryAfter, Clock::time_point now) {
    if (limit_ <= 0) return true;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxKeys_) {
            // Forget the buckets that have filled up again: they hold nothing a new one would not.
            for (auto b = buckets_.begin(); b != buckets_.end();)
                b = Refill(b->second, now) >= limit_ ? buckets_.erase(b) : std::next(b);
            if (buckets_.size() >= maxKeys_) buckets_.clear();  // a flood of addresses: start over
        }
        it = buckets_.emplace(key, Bucket{static_cast<double>(limit_), now}).first;
    }
    Bucket& b = it->second;
    Refill(b, now);
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    // With limit 10 and 0.25 tokens left, 0.75 * 60 / 10 is 4.5, rounded up to 5.
    if (retryAfter) *retryAfter = std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) * 60.0 / limit_)));
    return false;
}

}  // namespace boards
