#pragma once
// A token bucket per client address: `burst` requests at once, then one every 1/`per_second`.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // `per_second` 0 turns the limit off.
    RateLimiter(double per_second, double burst) : rate_(per_second), burst_(burst) {}

    // 0 when `address` may go on (a token is taken), else the whole seconds until it may.
    int take(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    void forgetFullBuckets(Clock::time_point now);

    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point swept_{};
};

}  // namespace server
