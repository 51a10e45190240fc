#pragma once
// What the score server's tests share: the database of each backend, the game's form for a
// run, and raw socket exchanges.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <pqxx/pqxx>
#include <sstream>
#include <string>

#include "meta/MD5.h"
#include "server/Submission.h"
#include "support/TempDir.h"

namespace server_test {

constexpr std::int64_t kNoon = 1798027200;  // 2026-12-23 12:00:00 UTC
constexpr std::int64_t kDay = 24 * 60 * 60;

// The PostgreSQL server that ctest's fixture started (tests/postgres_fixture.sh): its socket
// folder and user, or empty when the test runs outside ctest.
inline std::string postgresUrl(const std::string& database) {
    const char* file = std::getenv("HALCYRA_TEST_POSTGRES");
    if (!file) return "";
    std::ifstream in(file);
    std::string socket_dir, user;
    if (!(in >> socket_dir >> user)) return "";
    return "postgresql://" + user + "@/" + database + "?host=" + socket_dir;
}

// A database of its own for the running test: a file in `dir`, or a new PostgreSQL database
// named after the test. Empty when PostgreSQL is not there.
inline std::string freshDatabase(const std::string& backend, const support::TempDir& dir, const std::string& file) {
    if (backend == "sqlite") return dir.file(file);
    if (postgresUrl("postgres").empty()) return "";
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "t" + std::to_string(getpid()) + "_" + file + "_" + test->name();
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    name = name.substr(0, 63);
    pqxx::connection admin(postgresUrl("postgres"));
    pqxx::nontransaction work(admin);
    work.exec("DROP DATABASE IF EXISTS " + admin.quote_name(name));
    work.exec("CREATE DATABASE " + admin.quote_name(name));
    return postgresUrl(name);
}

inline const char* const kBackends[] = {"sqlite", "postgresql"};

struct Played {
    std::string name = "ACE";
    int level = 3;
    int score = 1500;
    std::string time_played = "2.500000";
    std::string daily;  // empty: a normal run
    std::string ship = "{\"player\":{\"hp\":80}}\n";
};

// The body the game posts for `run`, with the digest it computes.
inline std::string body(const Played& run) {
    std::string level = std::to_string(run.level), score = std::to_string(run.score);
    std::string hash = md5(server::checkText(run.name, level, score, "v1.6.0", run.time_played, run.daily));
    std::string text = "name=" + run.name + "&level=" + level + "&score=" + score + "&version=v1.6.0&hash=" + hash +
                       "&time_played=" + run.time_played;
    if (!run.daily.empty()) text += "&daily=" + run.daily;
    return text + "&ship=" + run.ship;
}

inline Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(reader, in, &value, &errors)) << errors << " in " << text;
    return value;
}

inline Json::Value entry(const std::string& name, int level, int score, int c, int v = 0) {
    Json::Value e(Json::objectValue);
    e["name"] = name;
    e["level"] = level;
    e["score"] = score;
    e["c"] = c;
    e["v"] = v;
    return e;
}

inline Json::Value table(std::initializer_list<Json::Value> entries) {
    Json::Value t(Json::arrayValue);
    for (const Json::Value& e : entries) t.append(e);
    return t;
}

// A TCP connection to 127.0.0.1:`port`, from the loopback address `from` (127.0.0.x) when given.
inline int connectTo(int port, const char* from = nullptr) {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return -1;
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(sock);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// Reads what the server sends until it closes or `seconds` pass.
inline std::string readAll(int sock, int seconds = 3) {
    timeval limit{seconds, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(sock, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<size_t>(got));
    return answer;
}

// Sends `request` as raw bytes and returns everything the server answers before it closes;
// with `hang_up`, closes at once instead of reading.
inline std::string rawExchange(int port, const std::string& request, bool hang_up = false) {
    int sock = connectTo(port);
    if (sock < 0) return "";
    send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer = hang_up ? "" : readAll(sock);
    close(sock);
    return answer;
}

}  // namespace server_test
