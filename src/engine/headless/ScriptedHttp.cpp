/*
 * Lets a test play the server: perform() records a request and blocks the worker until the test
 * queues an answer or closes the transport. One mutex guards the requests, the answers and the
 * closed flag, and one condition variable serves both the worker and a test waiting for requests,
 * hence notify_all().
 */
#include <chrono>

#include "engine/headless/Headless.h"

namespace engine::headless {

HttpResponse ScriptedHttp::perform(const HttpRequest& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    // An index rather than a reference, because seen_ may grow and reallocate while the wait
    // releases the lock.
    size_t index = seen_.size();
    seen_.push_back({request, false});
    changed_.notify_all();
    changed_.wait(lock, [this] { return !answers_.empty() || closed_; });
    HttpResponse response;
    // Queued answers are used up before closing counts, and an answer queued early is returned
    // without waiting.
    if (!answers_.empty()) {
        response = std::move(answers_.front());
        answers_.pop_front();
    } else {
        response.error = "closed without an answer";
    }
    seen_[index].answered = true;
    changed_.notify_all();
    return response;
}

std::vector<ScriptedHttp::Seen> ScriptedHttp::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

bool ScriptedHttp::waitForRequests(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return seen_.size() >= count; });
}

void ScriptedHttp::answer(HttpResponse response) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(std::move(response));
    changed_.notify_all();
}

void ScriptedHttp::answer(long code, const std::string& body) {
    HttpResponse response;
    response.code = code;
    response.body = body;
    response.succeeded = code >= 200 && code < 300;
    // The mutex is not recursive, so locking is left to the overload called here.
    answer(std::move(response));
}

void ScriptedHttp::fail(const std::string& error) {
    HttpResponse response;
    response.error = error;
    answer(std::move(response));
}

void ScriptedHttp::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

}  // namespace engine::headless
