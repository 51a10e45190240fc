#pragma once
// The HTTP/1.1 front: Boost.Asio's event loop on a few threads with Boost.Beast's parser, so a
// slow or idle client costs a socket and a timer, not a thread. Every limit on what a client
// may send lives here: header and body sizes (whatever the body's encoding), read, write and
// idle timeouts, and open connections per address.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
    std::string method;
    std::string path;  // the target before any '?'
    std::string query;  // what follows the '?', undecoded
    std::string body;
    std::string address;  // of the peer
    std::string forwarded_for;  // the X-Forwarded-For header, if any
    // Set when the front refused the request itself (a body too large, a broken request, too
    // many connections): the handler only answers and counts it.
    int refused_status = 0;
    std::string refused_reason;
    std::chrono::steady_clock::time_point received;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Answers a request once, from any thread.
using Respond = std::function<void(HttpResponse)>;
using HttpHandler = std::function<void(HttpRequest, Respond)>;
// A connection closed without an answer ("timeout"), for the counters.
using DropHandler = std::function<void(const std::string& address, const std::string& reason)>;

struct FrontLimits {
    size_t max_body = 64 * 1024;  // after chunked decoding, so a chunked body cannot grow past it
    size_t max_replay_body = 1024 * 1024;  // a POST to /replays/...: a run's recording is larger than a form
    size_t max_header = 8 * 1024;
    std::chrono::milliseconds read_timeout{10000};  // a whole request, from its first byte
    std::chrono::milliseconds write_timeout{10000};  // a whole response
    std::chrono::milliseconds idle_timeout{5000};  // a kept-alive connection between requests
    int per_address = 64;  // open connections from one address
    int max_connections = 20000;
    int threads = 2;
};

class HttpFront {
public:
    HttpFront(FrontLimits limits, HttpHandler handler, DropHandler dropped);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds `host`:`port` (0 picks a free port); the port bound, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); returns at once when stop() came first.
    void run();
    // Ends run() from any thread within moments, whatever the clients are doing.
    void stop();

    std::int64_t openConnections() const;
    // Runs `work` on one of the front's threads.
    void post(std::function<void()> work);

    struct State;
    struct Loop;

private:
    std::shared_ptr<State> state_;  // shared with the connections
    std::unique_ptr<Loop> loop_;  // destroyed first: that ends every connection
};

}  // namespace server
