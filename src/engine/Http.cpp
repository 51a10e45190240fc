#include "engine/Http.h"

#include <exception>

#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::setTransport(std::shared_ptr<HttpTransport> transport) {
    std::lock_guard<std::mutex> lock(mutex_);
    transport_ = std::move(transport);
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
        auto transport = transport_;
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
        // One rule for every transport: success is a 2xx status without a transport error.
        response->succeeded = response->error.empty() && response->code >= 200 && response->code < 300;
        Director::instance().runOnMainThread([this, request, response] {
            if (request->callback) request->callback(this, response);
        });

        lock.lock();
        --busy_;
        idle_.notify_all();
    }
}

void HttpClient::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && busy_ == 0) || !thread_.joinable(); });
}

void HttpClient::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();  // never sent; their callbacks never run
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;  // a later send starts a fresh worker
    idle_.notify_all();
}

}  // namespace engine
