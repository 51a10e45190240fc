#pragma once
// A one-thread HTTP server on 127.0.0.1 for tests of the real client: it answers one
// connection per canned reply, in order, and keeps what it was asked.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sdltest {

// Answers one connection per entry of `replies` (an empty reply: accept and say nothing).
class TinyServer {
public:
    explicit TinyServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // What was asked so far; the serving thread appends while the test reads.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (const std::string& reply : replies_) {
            int client = accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            std::string request = readRequest(client);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            if (reply.empty()) {
                // Silent: hold the connection until the client gives up.
                char byte;
                while (recv(client, &byte, 1, 0) > 0) {}
            } else {
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }
    static std::string readRequest(int client) {
        std::string data;
        char buffer[4096];
        size_t header_end = std::string::npos, length = 0;
        while (true) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<size_t>(n));
            if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
                size_t at = data.find("Content-Length: ");
                if (at != std::string::npos && at < header_end) length = std::stoul(data.substr(at + 16));
            }
            if (header_end != std::string::npos && data.size() >= header_end + 4 + length) break;
        }
        return data;
    }

    std::vector<std::string> replies_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Answers one connection with a reply of `bytes` body bytes made on the fly (never held in
// memory), announcing its length or not, and counts how much the client let it send.
class StreamingServer {
public:
    StreamingServer(size_t bytes, bool announce_length) : bytes_(bytes), announce_(announce_length) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 1);
        thread_ = std::thread([this] { serve(); });
    }
    ~StreamingServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Body bytes the client accepted before it closed the connection; valid once it has.
    size_t sent() {
        if (thread_.joinable()) thread_.join();
        return sent_;
    }

private:
    void serve() {
        int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        char buffer[4096];
        recv(client, buffer, sizeof buffer, 0);
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (announce_) head += "Content-Length: " + std::to_string(bytes_) + "\r\n";
        head += "\r\n";
        send(client, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(1 << 16, 'x');
        while (sent_ < bytes_) {
            ssize_t n = send(client, chunk.data(), std::min(chunk.size(), bytes_ - sent_), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent_ += static_cast<size_t>(n);
        }
        close(client);
    }

    size_t bytes_;
    bool announce_;
    size_t sent_ = 0;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

inline std::string reply(int code, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace sdltest
