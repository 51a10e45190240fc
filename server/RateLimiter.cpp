#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace server {

int RateLimiter::take(const std::string& address, Clock::time_point now) {
    if (rate_ <= 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    forgetFullBuckets(now);
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    double elapsed = std::chrono::duration<double>(now - b.updated).count();
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, elapsed) * rate_);
    b.updated = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
}

// A bucket that has filled up again is the same as none: dropping it keeps memory bounded by
// the addresses seen in the last burst / rate seconds.
void RateLimiter::forgetFullBuckets(Clock::time_point now) {
    if (now - swept_ < std::chrono::seconds(10)) return;
    swept_ = now;
    std::erase_if(buckets_, [&](const auto& entry) {
        double elapsed = std::chrono::duration<double>(now - entry.second.updated).count();
        return entry.second.tokens + elapsed * rate_ >= burst_;
    });
}

}  // namespace server
