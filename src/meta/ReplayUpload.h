#pragma once
// Sending a finished run's replay to the score server. A busy server (503) is asked again, a
// bounded number of times, after the wait its Retry-After names (held within bounds) or else a
// doubling one. Nothing waits inside a frame: poll(), called every frame, sends a retry once its
// time has come, and the exchange itself runs on the HTTP client's worker.
#include <functional>
#include <memory>
#include <string>

namespace engine {
struct HttpResponse;
}

class ReplayUpload : public std::enable_shared_from_this<ReplayUpload> {
public:
    struct Policy {
        int attempts = 5;  // sends in all, the first one included
        double first_wait = 5;  // seconds before the first retry when the server names none
        double min_wait = 1, max_wait = 300;  // bounds on every wait, the server's included
    };
    using Clock = std::function<double()>;  // seconds, never going back

    // The wait before retry number `retry` (1 for the first) after a 503 whose Retry-After was
    // `retry_after` (delay-seconds; empty or anything else falls back to the doubling wait).
    static double wait_before(int retry, const std::string& retry_after, const Policy& policy);

    // Sends `bytes` by POST to `url` at once; keep the returned upload and poll() it.
    static std::shared_ptr<ReplayUpload> start(std::string url, std::string bytes, Policy policy,
                                               Clock clock = nullptr);
    static std::shared_ptr<ReplayUpload> start(std::string url, std::string bytes);

    enum class State { Sending, Waiting, Done, GaveUp };
    // Sends the retry that is due; nothing while an exchange is under way or the wait runs.
    void poll();
    State state() const { return state_; }
    bool finished() const { return state_ == State::Done || state_ == State::GaveUp; }
    int attempts() const { return attempts_; }
    long last_code() const { return last_code_; }

    ReplayUpload(std::string url, std::string bytes, Policy policy, Clock clock);

private:
    void send();
    void answered(const engine::HttpResponse& response);

    std::string url_, bytes_;
    Policy policy_;
    Clock clock_;
    State state_ = State::Sending;
    int attempts_ = 0;
    long last_code_ = 0;
    double due_ = 0;  // when the retry goes, on clock_
};
