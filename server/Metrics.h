#pragma once
// Counters for /metrics, in the Prometheus text format.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace server {

class Metrics {
public:
    // One answered request; `path` is the route ("/allscores") or "other".
    void request(const std::string& path, int status, double seconds);
    // One refused request, by its one-line reason.
    void refusal(const std::string& reason);
    std::int64_t refusals(const std::string& reason);
    // One replay checked.
    void replay(bool verified);
    std::int64_t replays(bool verified);

    // The exposition text, with the gauges the caller measured.
    std::string text(std::int64_t database_bytes, std::int64_t open_connections);

    // Upper bounds of the latency histogram, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::int64_t> requests_;
    std::map<std::string, std::int64_t> refusals_;
    std::array<std::int64_t, kBuckets.size()> latency_{};
    std::int64_t latency_count_ = 0;
    double latency_sum_ = 0;
    std::int64_t verified_ = 0, rejected_ = 0;
};

// "score out of reach" -> "score_out_of_reach": a label value without spaces.
std::string reasonLabel(const std::string& reason);

}  // namespace server
