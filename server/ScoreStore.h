#pragma once
// Accepted runs in one SQLite file. Every statement binds its values: nothing a player sends
// ever becomes SQL text. A failing database throws std::runtime_error.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Submission.h"

namespace server {

struct ScoreEntry {
    std::int64_t id = 0;
    std::string name;
    int level = 0;
    int score = 0;
};

class ScoreStore {
public:
    // Opens the database at `path`, creating the file and its table when absent.
    // Nothing, with `error` set, when it cannot be opened.
    static std::unique_ptr<ScoreStore> open(const std::string& path, std::string* error);
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // Stores a run submitted at `submitted_at` (Unix seconds); returns its id.
    std::int64_t add(const Submission& run, std::int64_t submitted_at);

    // Normal (not daily) runs submitted at or after `since`, best score first, earlier first on ties.
    std::vector<ScoreEntry> best(std::int64_t since, int limit);
    // Daily-challenge runs of the day `day`, ordered the same way.
    std::vector<ScoreEntry> bestOfDay(const std::string& day, int limit);

    std::int64_t count();

private:
    explicit ScoreStore(sqlite3* db) : db_(db) {}

    sqlite3* db_;
    std::mutex mutex_;  // one connection, shared by the server's worker threads
};

}  // namespace server
