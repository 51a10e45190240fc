#pragma once
// HTTP client: requests run on a worker, completions run on the main thread between frames.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <json/json.h>

namespace engine {

// The largest reply body a request takes: a larger reply is dropped and the request fails,
// so a hostile or broken server cannot fill the game's memory.
constexpr size_t kMaxReplyBytes = 1 << 20;

class HttpClient;
struct HttpResponse;

struct HttpRequest {
    enum class Type { GET, POST };
    std::string url;
    Type type = Type::GET;
    std::string body;
    std::string tag;
    std::function<void(HttpClient*, std::shared_ptr<HttpResponse>)> callback;
    bool json = false;  // the reply's body is parsed as JSON on the worker, never on the main thread
};

struct HttpResponse {
    std::shared_ptr<HttpRequest> request;
    bool succeeded = false;  // transport worked and the status is 2xx
    long code = 0;  // HTTP status, 0 when nothing came back
    std::string error;  // transport error text
    std::string body;
    // The reply's Retry-After header as sent, when the transport reads headers ("" otherwise).
    std::string retry_after;
    // For a request with `json` set and a successful exchange: the body as parsed, whether it
    // parsed, and the reader's messages when it did not.
    Json::Value json;
    bool json_ok = false;
    std::string json_errors;

    // Parses `body` (JSON without comments) into the three members above.
    void parseJson();
};

// Performs one exchange, blocking; runs on the client's worker thread.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse perform(const HttpRequest& request) = 0;
    // Ends the exchange in progress, and any later one, at once with a failure. Called from
    // another thread when the client shuts down: nothing waits for a server that never answers.
    virtual void cancel() {}
};

// The platform keeps the one the game uses (engine::http()).
class HttpClient {
public:
    ~HttpClient();

    void setTransport(std::shared_ptr<HttpTransport> transport);
    std::shared_ptr<HttpTransport> transport();
    // Base address prepended to relative URLs (those starting with '/').
    void setBaseUrl(std::string url) { base_url_ = std::move(url); }
    const std::string& baseUrl() const { return base_url_; }

    // Queues the request; the callback later runs on the main thread during Director::step.
    // Without a transport the callback receives a failed response.
    void send(const std::shared_ptr<HttpRequest>& request);
    // Blocks until every queued request has been performed (tests).
    void waitIdle();
    // The same for at most `limit`; true when the client became idle in time.
    bool waitIdleFor(std::chrono::milliseconds limit);
    // Drops the queued requests, cancels the one in progress (through the transport) and joins
    // the worker; none of their callbacks runs.
    void shutdown();

private:
    void worker();

    std::shared_ptr<HttpTransport> transport_;
    std::string base_url_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::shared_ptr<HttpRequest>> queue_;
    int busy_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine
