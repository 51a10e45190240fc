/*
 * Accepts client connections, reads HTTP requests within size and time limits and hands them to
 * one handler, whose answer may come later and from another thread. A connection moves through
 * readHeader, readBody, readRest, handle and write, then back to awaitNext while it is kept alive;
 * a refusal goes straight to the handler with its status already set. Pending operations hold the
 * Session by shared pointer and run on its strand, so its members need no lock, while the
 * connection counts in State are shared between sessions and do. bind must succeed before run,
 * which blocks until stop.
 */
#include "server/HttpFront.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Shared between the front, the accept handler and the sessions, because a session that outlives
// stop() still calls leave() from its destructor. Limits and handlers are set before the first
// connection and only read afterwards.
struct HttpFront::State {
    FrontLimits limits;
    HttpHandler handler;
    DropHandler dropped;
    std::atomic<bool> stopped{false};
    std::mutex mutex;  // guards the counts below
    std::unordered_map<std::string, int> per_address;
    std::atomic<std::int64_t> open{0};

    // Counts a new connection from `address`; false when it is one too many.
    bool admit(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex);
        // operator[] creates the entry at 0 for a new address, so a refusal has to erase it again
        // or the map would keep addresses without connections. With a limit of 2, counts 0 and 1
        // get in and 2 is refused.
        int& count = per_address[address];
        if (count >= limits.per_address || open >= limits.max_connections) {
            if (count == 0) per_address.erase(address);
            return false;
        }
        ++count;
        ++open;
        return true;
    }
    void leave(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex);
        if (--per_address[address] <= 0) per_address.erase(address);
        --open;
    }
};

struct HttpFront::Loop {
    net::io_context io;
    tcp::acceptor acceptor{io};
};

namespace {

// One client connection: read a request, hand it on, write the answer, wait for the next.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<HttpFront::State> state, tcp::socket socket, std::string address, bool admitted)
        : state_(std::move(state)), stream_(std::move(socket)), address_(std::move(address)), admitted_(admitted) {}
    // Runs when the last pending handler lets go of the session, so the slot is given back once,
    // however the connection ended; a refused session never took one.
    ~Session() {
        if (admitted_) state_->leave(address_);
    }

    void start() {
        if (!admitted_) return refuse(503, "too many connections");
        readHeader();
    }

private:
    const FrontLimits& limits() const { return state_->limits; }

    // Between two requests a kept-alive connection may idle; the next request's clock starts at its first byte.
    void awaitNext() {
        // Bytes of a following request may have arrived with the last one; waiting for the socket
        // then could last until the idle timeout.
        if (buffer_.size() > 0) return readHeader();
        stream_.expires_after(limits().idle_timeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec) return self->drop(ec);
            self->buffer_.commit(n);
            self->readHeader();
        });
    }

    void readHeader() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().max_header));
        parser_->body_limit(limits().max_body);
        stream_.expires_after(limits().read_timeout);  // header and body together, so trickling cannot stretch it
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->readFailed(ec);
            self->readBody();
        });
    }

    void readBody() {
        auto& head = parser_->get();
        size_t limit = head.target().starts_with("/replays/") ? limits().max_replay_body : limits().max_body;
        parser_->body_limit(limit);
        auto length = parser_->content_length();
        // A declared length is turned down before the body is read; a chunked body declares none
        // and meets the parser's own limit, which ends in readFailed.
        if (length && *length > limit) return refuse(413, "body too large");
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            // curl waits for this before sending a body over 1 KiB.
            auto go_on = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            net::async_write(stream_, net::buffer(*go_on),
                             [self = shared_from_this(), go_on](beast::error_code ec, size_t) {
                                 if (ec) return self->drop(ec);
                                 self->readRest();
                             });
            return;
        }
        readRest();
    }

    void readRest() {
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->readFailed(ec);
            self->handle();
        });
    }

    void readFailed(beast::error_code ec) {
        if (ec == http::error::body_limit) return refuse(413, "body too large");
        if (ec == http::error::header_limit) return refuse(431, "headers too large");
        // The comparison picks out Beast's HTTP parse errors. A peer that closed, between requests
        // or in the middle of one, gets no answer, and neither does a timeout or socket error,
        // which belong to other categories.
        if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message)
            return refuse(400, "malformed request");
        drop(ec);
    }

    void drop(beast::error_code ec) {
        if (ec == beast::error::timeout && state_->dropped) state_->dropped(address_, "timeout");
        close();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    HttpRequest request() {
        HttpRequest req;
        req.address = address_;
        req.received = std::chrono::steady_clock::now();
        return req;
    }

    void handle() {
        auto message = parser_->release();
        HttpRequest req = request();
        req.method = std::string(message.method_string());
        std::string target(message.target());
        size_t mark = target.find('?');
        req.path = target.substr(0, mark);
        if (mark != std::string::npos) req.query = target.substr(mark + 1);
        req.forwarded_for = std::string(message["X-Forwarded-For"]);
        req.body = std::move(message.body());
        keep_alive_ = message.keep_alive();
        dispatch(std::move(req));
    }

    // The front's own refusals go through the handler too, for one log line and its counters.
    void refuse(int status, const std::string& reason) {
        HttpRequest req = request();
        // A refusal can come before the parser exists (503) or before the header is whole (431,
        // 400); method and path are then left unset.
        if (parser_ && parser_->is_header_done()) {
            req.method = std::string(parser_->get().method_string());
            std::string target(parser_->get().target());
            req.path = target.substr(0, target.find('?'));
        }
        req.refused_status = status;
        req.refused_reason = reason;
        keep_alive_ = false;  // what is left of the request cannot be trusted
        dispatch(std::move(req));
    }

    // The handler may answer from another thread, so the write is posted back to the connection's
    // strand; `self` keeps the session alive until then.
    void dispatch(HttpRequest req) {
        auto self = shared_from_this();
        state_->handler(std::move(req), [self](HttpResponse answer) {
            net::post(self->stream_.get_executor(),
                      [self, answer = std::move(answer)]() mutable { self->write(std::move(answer)); });
        });
    }

    void write(HttpResponse answer) {
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(11);
        res->result(static_cast<unsigned>(answer.status));
        res->set(http::field::content_type, answer.content_type);
        for (const auto& [name, value] : answer.headers) res->set(name, value);
        res->body() = std::move(answer.body);
        res->keep_alive(keep_alive_);
        // Sets Content-Length from the body, so it comes after the body is in place. The write
        // below only refers to the message, which is why its handler holds `res`.
        res->prepare_payload();
        stream_.expires_after(limits().write_timeout);
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec) return self->drop(ec);
            if (!self->keep_alive_) return self->close();
            self->awaitNext();
        });
    }

    std::shared_ptr<HttpFront::State> state_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string address_;
    bool admitted_;
    bool keep_alive_ = true;
};

// Each accept starts the next, so one is pending at a time. The strand keeps one session's
// handlers from running at once on several threads.
void accept(const std::shared_ptr<HttpFront::State>& state, HttpFront::Loop* loop) {
    loop->acceptor.async_accept(net::make_strand(loop->io), [state, loop](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            if (state->stopped || !loop->acceptor.is_open()) return;
            return accept(state, loop);  // out of descriptors or a reset before accept: go on
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);  // answers leave at once, not after the delayed-ACK timer
        auto peer = socket.remote_endpoint(ignored);
        std::string address = ignored ? "" : peer.address().to_string();
        bool admitted = state->admit(address);
        std::make_shared<Session>(state, std::move(socket), address, admitted)->start();
        accept(state, loop);
    });
}

}  // namespace

HttpFront::HttpFront(FrontLimits limits, HttpHandler handler, DropHandler dropped)
    : state_(std::make_shared<State>()), loop_(std::make_unique<Loop>()) {
    state_->limits = limits;
    state_->handler = std::move(handler);
    state_->dropped = std::move(dropped);
}

// run() must have returned before this, as its threads use the loop.
HttpFront::~HttpFront() {
    stop();
    beast::error_code ignored;
    loop_->acceptor.close(ignored);
}

// Port 0 lets the system choose, which is why the port is read back; -1 for a host that is not a
// numeric address or when a step fails.
int HttpFront::bind(const std::string& host, int port) {
    beast::error_code ec;
    auto address = net::ip::make_address(host, ec);
    if (ec) return -1;
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    tcp::acceptor& acceptor = loop_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        acceptor.close(ec);
        return -1;
    }
    return acceptor.local_endpoint().port();
}

void HttpFront::run() {
    if (state_->stopped) return;
    accept(state_, loop_.get());
    std::vector<std::thread> threads;
    // The calling thread is one of the loop's threads: a limit of 4 starts 3 more.
    for (int i = 1; i < state_->limits.threads; ++i) threads.emplace_back([this] { loop_->io.run(); });
    loop_->io.run();
    for (std::thread& t : threads) t.join();
}

// With the flag set, a run() that starts later returns at once. Handlers still queued are not run.
void HttpFront::stop() {
    state_->stopped = true;
    loop_->io.stop();
}

std::int64_t HttpFront::openConnections() const { return state_->open; }

// The work runs on one of the loop's threads, outside the sessions' strands, and waits until run()
// is called.
void HttpFront::post(std::function<void()> work) { net::post(loop_->io, std::move(work)); }

}  // namespace server
