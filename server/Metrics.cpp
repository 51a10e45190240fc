/*
 * Counts requests, refusals and replay verdicts in memory and renders them as one Prometheus page.
 * Every method of the class takes the same mutex, so counters can be raised from several threads
 * while a page is being written. Nothing here resets a counter; the totals start from zero with
 * each new object.
 */
#include "server/Metrics.h"

#include <cctype>
#include <cstdio>

namespace server {

// Each character that is not a letter or digit becomes its own underscore, so the length is kept
// and different reasons can share one label: "too big" and "too-big" are counted together.
std::string reasonLabel(const std::string& reason) {
    std::string label;
    // The loop variable is unsigned because isalnum is undefined for negative values, which a
    // plain char may hold for bytes above 127.
    for (unsigned char c : reason) label += std::isalnum(c) ? static_cast<char>(c) : '_';
    return label;
}

void Metrics::request(const std::string& path, int status, double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{path, status}];
    // Buckets are cumulative, as Prometheus expects: 0.03 s raises the six from 0.05 up to 2.5. A
    // request of 3 s raises none of them and shows only in the total count.
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) ++latency_[i];
    ++latency_count_;
    latency_sum_ += seconds;
}

void Metrics::refusal(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++refusals_[reasonLabel(reason)];
}

std::int64_t Metrics::refusals(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Looked up with find, since operator[] would add a zero entry that then appears in text().
    auto found = refusals_.find(reasonLabel(reason));
    return found == refusals_.end() ? 0 : found->second;
}

void Metrics::replay(bool verified) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++(verified ? verified_ : rejected_);
}

std::int64_t Metrics::replays(bool verified) {
    std::lock_guard<std::mutex> lock(mutex_);
    return verified ? verified_ : rejected_;
}

std::string Metrics::text(std::int64_t database_bytes, std::int64_t open_connections) {
    // Held for the whole rendering, so the buckets, sum and count on one page belong to the same
    // moment.
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    char line[256];
    out += "# HELP halcyra_requests_total Requests answered, by route and status.\n";
    out += "# TYPE halcyra_requests_total counter\n";
    for (const auto& [key, count] : requests_) {
        std::snprintf(line, sizeof line, "halcyra_requests_total{path=\"%s\",status=\"%d\"} %lld\n", key.first.c_str(),
                      key.second, static_cast<long long>(count));
        out += line;
    }
    out += "# HELP halcyra_request_seconds Time from a complete request to its answer.\n";
    out += "# TYPE halcyra_request_seconds histogram\n";
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        // latency_ is already cumulative, so the values are printed without adding them up.
        std::snprintf(line, sizeof line, "halcyra_request_seconds_bucket{le=\"%g\"} %lld\n", kBuckets[i],
                      static_cast<long long>(latency_[i]));
        out += line;
    }
    // The +Inf bucket covers every request and therefore has to equal the count.
    std::snprintf(line, sizeof line,
                  "halcyra_request_seconds_bucket{le=\"+Inf\"} %lld\nhalcyra_request_seconds_sum %.6f\n"
                  "halcyra_request_seconds_count %lld\n",
                  static_cast<long long>(latency_count_), latency_sum_, static_cast<long long>(latency_count_));
    out += line;
    out += "# HELP halcyra_refusals_total Requests refused, by reason.\n";
    out += "# TYPE halcyra_refusals_total counter\n";
    for (const auto& [reason, count] : refusals_) {
        std::snprintf(line, sizeof line, "halcyra_refusals_total{reason=\"%s\"} %lld\n", reason.c_str(),
                      static_cast<long long>(count));
        out += line;
    }
    // Both verdicts are written even at zero, whereas a route or refusal reason appears only after
    // its first event.
    std::snprintf(line, sizeof line,
                  "# HELP halcyra_replays_total Replays re-played, by verdict.\n# TYPE halcyra_replays_total counter\n"
                  "halcyra_replays_total{verdict=\"verified\"} %lld\nhalcyra_replays_total{verdict=\"rejected\"} %lld\n",
                  static_cast<long long>(verified_), static_cast<long long>(rejected_));
    out += line;
    std::snprintf(line, sizeof line,
                  "# HELP halcyra_database_bytes Size of the score database.\n# TYPE halcyra_database_bytes gauge\n"
                  "halcyra_database_bytes %lld\n"
                  "# HELP halcyra_open_connections Client connections open now.\n"
                  "# TYPE halcyra_open_connections gauge\nhalcyra_open_connections %lld\n",
                  static_cast<long long>(database_bytes), static_cast<long long>(open_connections));
    out += line;
    return out;
}

}  // namespace server
