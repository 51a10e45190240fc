#include "server/RevisionWatch.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace server {

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// Runs `sql` on `db`; the first column of its first row, or nothing when it failed or has none.
std::optional<std::string> single(PGconn* db, const char* sql) {
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(db, sql), PQclear);
    auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return std::nullopt;
    if (status == PGRES_COMMAND_OK || PQntuples(result.get()) == 0) return std::string();
    return std::string(PQgetvalue(result.get(), 0, 0));
}

}  // namespace

RevisionWatch::RevisionWatch(std::string url) : url_(std::move(url)), thread_([this] { loop(); }) {}

RevisionWatch::~RevisionWatch() {
    stopping_ = true;
    thread_.join();
}

std::optional<std::int64_t> RevisionWatch::newest() const {
    if (!listening_) return std::nullopt;
    return newest_.load();
}

void RevisionWatch::onHeard(Heard heard) {
    std::lock_guard<std::mutex> lock(heard_mutex_);
    heard_ = std::move(heard);
}

void RevisionWatch::raise(std::int64_t revision, const std::vector<ScoreEntry>* added) {
    {
        std::lock_guard<std::mutex> lock(heard_mutex_);
        if (heard_) heard_(revision, added);
    }
    std::int64_t seen = newest_;
    while (revision > seen && !newest_.compare_exchange_weak(seen, revision)) {}
}

void RevisionWatch::loop() {
    bool told = false;
    while (!stopping_) {
        listen();
        listening_ = false;
        if (stopping_) break;
        if (!told) std::fprintf(stderr, "not listening for table changes; reads ask the database until it is back\n");
        told = true;
        // Try again in a second, still ready to stop at once.
        for (int i = 0; i < 10 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void RevisionWatch::listen() {
    // A server that does not answer must not hold the watch (and a stopping server) for long.
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {url_.c_str(), "1", nullptr};
    Connection db(PQconnectdbParams(keys, values, 1), PQfinish);
    if (PQstatus(db.get()) != CONNECTION_OK) return;
    if (!single(db.get(), (std::string("LISTEN ") + kChannel).c_str())) return;
    if (!single(db.get(), (std::string("LISTEN ") + ScoreStore::kRunsChannel).c_str())) return;
    // Listening from here on, so this read misses nothing committed before it.
    auto revision = single(db.get(), "SELECT value FROM meta WHERE key = 'revision'");
    if (!revision || revision->empty()) return;
    raise(std::strtoll(revision->c_str(), nullptr, 10));
    listening_ = true;
    auto next_read = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::optional<std::vector<ScoreEntry>> runs;  // announced, waiting for their revision
    int runs_from = 0;
    while (!stopping_) {
        // A read each second proves the connection alive and bounds what a lost notification could cost.
        if (std::chrono::steady_clock::now() >= next_read) {
            revision = single(db.get(), "SELECT value FROM meta WHERE key = 'revision'");
            if (!revision || revision->empty()) return;
            raise(std::strtoll(revision->c_str(), nullptr, 10));
            next_read = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
        pollfd wait{PQsocket(db.get()), POLLIN, 0};
        if (poll(&wait, 1, 100) < 0) continue;  // a signal
        if (!PQconsumeInput(db.get()) || PQstatus(db.get()) != CONNECTION_OK) return;
        while (PGnotify* note = PQnotifies(db.get())) {
            std::unique_ptr<PGnotify, decltype(&PQfreemem)> hold(note, PQfreemem);
            if (std::string(note->relname) == ScoreStore::kRunsChannel) {
                runs = announced(note->extra);
                runs_from = note->be_pid;
                continue;
            }
            // A commit's notifications arrive together, in the order it sent them: the entries
            // just before its revision, from the same connection, are that commit's.
            bool paired = runs && runs_from == note->be_pid;
            raise(std::strtoll(note->extra, nullptr, 10), paired ? &*runs : nullptr);
            runs.reset();
        }
    }
}

}  // namespace server
