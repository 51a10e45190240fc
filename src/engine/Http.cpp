/*
 * Runs HTTP requests one at a time on a worker thread and hands each finished response to the main
 * thread through the Director. send() queues a request and starts the worker if there is none;
 * worker() takes requests in order and performs each with the mutex released. The queue, the
 * transport pointer, the busy count and the stop flag are shared under that mutex, and shutdown()
 * raises the flag to end the loop.
 */
#include "engine/Http.h"

#include <exception>

#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {

void HttpResponse::parseJson() {
    Json::Reader reader;
    // Clears earlier results first, so a failed parse leaves no stale messages behind.
    json = Json::Value();
    json_errors.clear();
    try {
        json_ok = reader.parse(body, json, false);
        if (!json_ok) json_errors = reader.getFormattedErrorMessages();
    } catch (const Json::Exception& e) {  // thrown for nesting deeper than the reader allows
        json_ok = false;
        json_errors = e.what();
    }
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::setTransport(std::shared_ptr<HttpTransport> transport) {
    std::lock_guard<std::mutex> lock(mutex_);
    transport_ = std::move(transport);
}

std::shared_ptr<HttpTransport> HttpClient::transport() {
    std::lock_guard<std::mutex> lock(mutex_);
    return transport_;
}

void HttpClient::send(const std::shared_ptr<HttpRequest>& request) {
    if (!request) return;
    if (!request->url.empty() && request->url.front() == '/') request->url = base_url_ + request->url;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!transport_) {
        lock.unlock();
        log("HttpClient: no transport for %s", request->url.c_str());
        auto response = std::make_shared<HttpResponse>();
        response->request = request;
        response->error = "no HTTP transport";
        // The failure is also delivered later on the main thread, so a callback never runs inside
        // send().
        Director::instance().runOnMainThread([this, request, response] {
            if (request->callback) request->callback(this, response);
        });
        return;
    }
    queue_.push_back(request);
    if (!thread_.joinable()) thread_ = std::thread(&HttpClient::worker, this);
    wake_.notify_one();
}

void HttpClient::worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        auto request = queue_.front();
        queue_.pop_front();
        // This copy keeps the transport alive through the exchange even if setTransport() replaces
        // it meanwhile.
        auto transport = transport_;
        // Raised under the same lock as the pop, so a waiter can't see an empty queue and zero
        // busy while this request is in progress.
        ++busy_;
        lock.unlock();

        auto response = std::make_shared<HttpResponse>();
        try {
            *response = transport ? transport->perform(*request) : HttpResponse{};
            if (!transport) response->error = "no HTTP transport";
        } catch (const std::exception& e) {
            *response = HttpResponse{};
            response->error = e.what();
        }
        response->request = request;
        // One rule for every transport: a reply past the limit is dropped, and success is a
        // 2xx status without a transport error.
        if (response->body.size() > kMaxReplyBytes) {
            std::string().swap(response->body);  // its memory goes here, not on the main thread
            response->error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        }
        response->succeeded = response->error.empty() && response->code >= 200 && response->code < 300;
        if (request->json && response->succeeded) response->parseJson();

        lock.lock();
        // an exchange abandoned by a shutdown never calls back
        if (!stopping_) {
            Director::instance().runOnMainThread([this, request, response] {
                if (request->callback) request->callback(this, response);
            });
        }
        // Lowered after the callback is posted: once waitIdle() returns, callbacks have been
        // handed over but may not have run yet.
        --busy_;
        idle_.notify_all();
    }
}

void HttpClient::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Without a worker there is nothing to wait for, as send() starts one whenever it queues.
    idle_.wait(lock, [this] { return (queue_.empty() && busy_ == 0) || !thread_.joinable(); });
}

bool HttpClient::waitIdleFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return (queue_.empty() && busy_ == 0) || !thread_.joinable(); });
}

void HttpClient::shutdown() {
    std::shared_ptr<HttpTransport> transport;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();  // never sent; their callbacks never run
        transport = transport_;
    }
    // Called without the mutex, and before the join, which would otherwise wait for a blocked
    // perform() to finish by itself.
    if (transport) transport->cancel();
    wake_.notify_all();
    // The worker must take the mutex again to finish its request, so joining while holding it
    // would deadlock.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;  // a later send starts a fresh worker
    idle_.notify_all();
}

}  // namespace engine
