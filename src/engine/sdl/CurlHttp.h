#pragma once
// The HTTP exchange on the desktop: libcurl on the client's worker thread, with timeouts so a
// dead server never holds anything up, and a cancel that ends a transfer at once on quitting.
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/Http.h"

namespace engine::sdl {

class CurlTransport : public HttpTransport {
public:
    CurlTransport(long connect_timeout_ms = 5000, long total_timeout_ms = 15000);
    ~CurlTransport() override;
    HttpResponse perform(const HttpRequest& request) override;
    void cancel() override;

    // Requests wait (at most kLongestHold) until release(): the first one loads libcurl, and
    // loaded beside the game's launch that slowed the launch by as long as it took.
    void hold();
    void release();
    static constexpr std::chrono::seconds kLongestHold{1};

private:
    // Runs the transfer until it ends or is cancelled; the transfer's own result.
    CURLcode run(CURL* curl);

    long connect_timeout_ms_, total_timeout_ms_;
    std::mutex mutex_;
    CURLM* active_ = nullptr;  // the transfer in progress, woken by cancel()
    bool cancelled_ = false;
    bool held_ = false;
    std::condition_variable released_;
};

}  // namespace engine::sdl
