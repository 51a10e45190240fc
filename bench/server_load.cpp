// Load on a running halcyra-server, one route after another in one run so the figures compare:
// closed-loop clients on kept-alive connections (each sends, waits for the answer, sends again),
// requests per second and latency percentiles per route, and each route's rate as a ratio of
// /healthz's. With --fill it first stores N runs straight into the database.
//   halcyra_server_load --fill 100000 --db FILE|URL
//   halcyra_server_load --target 127.0.0.1:8642[,127.0.0.1:8643...] [--connections 64] [--seconds 5]
//                       [--routes /healthz,/config,/allscores,submit,/]
// Start the servers with --submit-rate 0 --read-rate 0 --per-address 1000: the load comes from one address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "meta/MD5.h"
#include "server/ScoreStore.h"
#include "server/Submission.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    std::string host;
    int port;
};

// Opens a blocking connection that the caller must close; -1 leaves nothing open.
int connectTo(const Target& t) {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(t.port));
    inet_pton(AF_INET, t.host.c_str(), &address.sin_addr);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(sock);
        return -1;
    }
    // Without this, Nagle's algorithm could hold back a small write while an earlier one is
    // unacknowledged, and the wait would be counted as server latency.
    int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return sock;
}

// Sends one request and reads its whole answer; the status, or -1 when the connection failed.
int exchange(int sock, const std::string& request, std::string& buffer) {
    // MSG_NOSIGNAL makes a connection the server has closed come back as an error here; the
    // default SIGPIPE would end the whole tool. A partial send counts as a failure too.
    if (send(sock, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return -1;
    buffer.clear();
    char chunk[16384];
    // header_end stays npos until the blank line arrives, so the length is parsed once, however
    // many pieces the answer comes in.
    size_t header_end = std::string::npos, length = 0;
    for (;;) {
        ssize_t got = recv(sock, chunk, sizeof chunk, 0);
        if (got <= 0) return -1;
        buffer.append(chunk, static_cast<size_t>(got));
        if (header_end == std::string::npos) {
            header_end = buffer.find("\r\n\r\n");
            if (header_end == std::string::npos) continue;
            // Only an answer with a Content-Length spelled this way in its header is accepted; the
            // check against header_end keeps a match inside the body from counting. The 16 skips
            // the name, colon and space.
            auto at = buffer.find("Content-Length: ");
            if (at == std::string::npos || at > header_end) return -1;
            length = std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
        }
        // With header_end at 120 and a length of 30 the answer is whole at 154 bytes, the 4 being
        // the blank line's own bytes. Offset 9 is where the status starts after "HTTP/1.1 ".
        if (buffer.size() >= header_end + 4 + length) return std::atoi(buffer.c_str() + 9);
    }
}

// Builds a form body whose hash is taken over the same strings that are sent, so those values are
// formatted once and used twice. For client 2 and i = 2002 that gives name L2, level 5, score
// 15838 and 4.502000 minutes.
std::string submission(int client, long long i) {
    std::string name = "L" + std::to_string(client % 10000);
    std::string level = std::to_string(3 + i % 40), score = std::to_string(2000 + (i * 7919) % 90000);
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%.6f", 2.5 + static_cast<double>(i % 100000) / 1000.0);
    std::string hash = md5(server::checkText(name, level, score, "v1.6.0", minutes, ""));
    return "name=" + name + "&level=" + level + "&score=" + score + "&version=v1.6.0&hash=" + hash +
           "&time_played=" + minutes + "&ship={\"player\":{\"hp\":80,\"run\":" + std::to_string(getpid()) +
           ",\"seq\":" + std::to_string(i) + "}}\n";  // a new body on every run of the tool, never a duplicate
}

// per_second and the latencies, in milliseconds, come from answers with status 200 only; they stay
// 0 when there were none.
struct Result {
    double per_second = 0, p50 = 0, p99 = 0, max = 0;
    long long errors = 0;
};

Result load(const std::vector<Target>& targets, const std::string& route, int connections, double seconds) {
    // One list per client, written by that client's thread alone, so recording a sample takes no
    // lock; they are merged after the join.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
    std::atomic<long long> errors{0};
    // `go` keeps early threads from sending while later ones are still being created; `done` is
    // looked at between requests, so a request under way is finished.
    std::atomic<bool> go{false}, done{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c)
        clients.emplace_back([&, c] {
            // Clients are dealt out in turn: 64 connections on two targets are 32 each.
            const Target& t = targets[static_cast<size_t>(c) % targets.size()];
            int sock = connectTo(t);
            std::string buffer;
            while (!go) std::this_thread::yield();
            for (long long i = 0; !done && sock >= 0; ++i) {
                std::string request;
                if (route == "submit") {
                    // Multiplying by 1000 leaves room for the client number, so clients send
                    // different bodies as long as there are at most 1000 of them: client 2's third
                    // request is 2002.
                    std::string body = submission(c, i * 1000 + c);
                    request = "POST /allscores HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
                } else {
                    request = "GET " + route + " HTTP/1.1\r\nHost: x\r\n\r\n";
                }
                auto before = Clock::now();
                int status = exchange(sock, request, buffer);
                // After a failure the old socket may still hold part of an answer, which would be
                // read as the start of the next one; a new connection avoids that. No latency is
                // kept for the failed request.
                if (status != 200) {
                    ++errors;
                    close(sock);
                    sock = connectTo(t);
                    continue;
                }
                latencies[static_cast<size_t>(c)].push_back(
                    std::chrono::duration<double>(Clock::now() - before).count());
            }
            if (sock >= 0) close(sock);
        });
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    done = true;
    for (std::thread& t : clients) t.join();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Result r;
    r.errors = errors;
    if (all.empty()) return r;
    r.per_second = static_cast<double>(all.size()) / seconds;
    // With 200 sorted samples p50 is index 100 and p99 index 198; the integer division keeps both
    // below the size, down to a single sample.
    r.p50 = all[all.size() / 2] * 1000;
    r.p99 = all[all.size() * 99 / 100] * 1000;
    r.max = all.back() * 1000;  // a stall of every client is a few samples only: p99 alone would hide it
    return r;
}

int fill(const std::string& db, long long count) {
    std::string error;
    auto store = server::ScoreStore::open(db, &error);
    if (!store) {
        std::fprintf(stderr, "cannot open %s: %s\n", db.c_str(), error.c_str());
        return 1;
    }
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::string ship(2000, 'x');  // a real ship text is about this long
    // The inner loop advances `done`, so 2500 runs go in as batches of 1000, 1000 and 500. A batch
    // shares one time: of 100000 runs the first batch is dated 25920 seconds back, and the last,
    // at done = count, wraps around to now.
    for (long long done = 0; done < count;) {
        std::vector<server::NewRun> batch;
        for (int i = 0; i < 1000 && done < count; ++i, ++done) {
            server::NewRun run;
            run.run.name = "F" + std::to_string(done % 50000);
            run.run.level = 3 + static_cast<int>(done % 60);
            run.run.score = 100 + static_cast<int>((done * 104729) % 5000000);
            run.run.version = "v1.6.0";
            run.run.time_played = 5;
            run.run.ship = "{\"player\":{\"pad\":\"" + ship + "\"}}\n";
            if (done % 5 == 0) run.run.daily = "2026-12-24";
            run.address = "10.0." + std::to_string(done % 250) + ".1";
            run.digest = std::to_string(done);
            batch.push_back(run);
        }
        // Spread over the last 30 days, so the weekly table holds about a quarter of them.
        store->addAll(batch, now - (done * 2592000 / std::max(1LL, count)) % 2592000, 0);
    }
    std::printf("stored %lld runs; the database holds %lld\n", count, static_cast<long long>(store->count()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Target> targets;
    int connections = 64;
    double seconds = 5;
    std::string db;
    long long fill_count = 0;
    std::vector<std::string> routes = {"/healthz", "/config", "/allscores", "submit", "/"};
    // Options are read in pairs, so the loop stops before a last argument that has no partner.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--target") {
            for (size_t start = 0; start <= value.size();) {
                size_t end = value.find(',', start);
                std::string one = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
                size_t colon = one.rfind(':');
                targets.push_back({one.substr(0, colon), std::atoi(one.c_str() + colon + 1)});
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else if (arg == "--connections") {
            connections = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--seconds") {
            seconds = std::max(0.5, std::atof(value.c_str()));
        } else if (arg == "--fill") {
            fill_count = std::atoll(value.c_str());
        } else if (arg == "--routes") {
            routes.clear();
            for (size_t start = 0; start <= value.size();) {
                size_t end = value.find(',', start);
                routes.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else if (arg == "--db") {
            db = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (fill_count > 0) return fill(db, fill_count);
    if (targets.empty()) {
        std::fprintf(stderr,
                     "usage: %s --target HOST:PORT[,...] [--connections N] [--seconds S]\n"
                     "       %s --fill N --db FILE|URL\n",
                     argv[0], argv[0]);
        return 2;
    }
    std::printf("%-12s %10s %8s %8s %8s %8s %8s\n", "route", "req/s", "ratio", "p50 ms", "p99 ms", "max ms", "errors");
    double base = 0;
    for (const std::string& route : routes) {
        Result r = load(targets, route, connections, seconds);
        // The first route with a nonzero rate becomes the base, so the ratios are against /healthz
        // only while it heads the list; at 20000 and then 5000 requests per second the second
        // route prints 0.250.
        if (base == 0) base = r.per_second;
        std::printf("%-12s %10.0f %8.3f %8.2f %8.2f %8.1f %8lld\n", route.c_str(), r.per_second,
                    base > 0 ? r.per_second / base : 0, r.p50, r.p99, r.max, r.errors);
        std::fflush(stdout);
    }
    return 0;
}
