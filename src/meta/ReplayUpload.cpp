/*
 * Posts one replay and repeats the post while the server answers 503. start() makes the object and
 * sends at once; an answer comes back through answered(), which either ends the upload or sets a
 * due time, and poll() sends again once that time has come. The state decides who acts next:
 * poll() sends in Waiting only.
 */
#include "meta/ReplayUpload.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Retry-After as delay-seconds (RFC 9110): digits only; -1 when it is not that form.
double delay_seconds(const std::string& text) {
    // An HTTP date holds letters, so it gives -1 as well and the doubling wait is used.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atof(text.c_str());
}

}  // namespace

double ReplayUpload::wait_before(int retry, const std::string& retry_after, const Policy& policy) {
    double wait = delay_seconds(retry_after);
    // With the default policy the waits are 5, 10, 20 and 40 seconds for retries 1 to 4.
    if (wait < 0) wait = policy.first_wait * std::pow(2.0, std::max(0, retry - 1));
    return std::clamp(wait, policy.min_wait, policy.max_wait);
}

ReplayUpload::ReplayUpload(std::string url, std::string bytes, Policy policy, Clock clock)
    : url_(std::move(url)),
      bytes_(std::move(bytes)),
      policy_(policy),
      clock_(clock ? std::move(clock) : Clock(steady_seconds)) {}

std::shared_ptr<ReplayUpload> ReplayUpload::start(std::string url, std::string bytes, Policy policy, Clock clock) {
    auto upload = std::make_shared<ReplayUpload>(std::move(url), std::move(bytes), policy, std::move(clock));
    // Sent here and not in the constructor: weak_from_this() in send() is empty until a shared_ptr
    // owns the object.
    upload->send();
    return upload;
}

std::shared_ptr<ReplayUpload> ReplayUpload::start(std::string url, std::string bytes) {
    return start(std::move(url), std::move(bytes), Policy{});
}

void ReplayUpload::send() {
    state_ = State::Sending;
    ++attempts_;
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = url_;
    request->type = engine::HttpRequest::Type::POST;
    request->body = bytes_;
    // an upload dropped meanwhile (the game quit) takes no answer
    request->callback = [weak = weak_from_this()](engine::HttpClient*, std::shared_ptr<engine::HttpResponse> response) {
        if (auto upload = weak.lock(); upload && response) upload->answered(*response);
    };
    engine::http().send(request);
}

void ReplayUpload::answered(const engine::HttpResponse& response) {
    last_code_ = response.code;
    // Any other code ends the upload, error codes included, so Done means answered, not accepted.
    if (response.code != 503) {
        state_ = State::Done;
        engine::out() << "Replay sent: " << response.code << std::endl;
        return;
    }
    if (attempts_ >= policy_.attempts) {
        state_ = State::GaveUp;
        engine::out() << "Replay sent: 503, " << attempts_ << " times; the run stays unverified" << std::endl;
        return;
    }
    // attempts_ counts the sends so far, so after the first 503 it is 1, the number of the coming
    // retry.
    double wait = wait_before(attempts_, response.retry_after, policy_);
    due_ = clock_() + wait;
    state_ = State::Waiting;
    engine::out() << "Replay upload: the server is busy, again in " << wait << " s" << std::endl;
}

void ReplayUpload::poll() {
    if (state_ == State::Waiting && clock_() >= due_) send();
}
