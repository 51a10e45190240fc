#include "server/ScoreStore.h"

#include <stdexcept>

namespace server {

namespace {

// The write-ahead log lets readers go on during a write; NORMAL syncs at checkpoints, which keeps
// the file consistent on a crash and costs at most the last moments' runs on a power cut.
const char* const kSchema =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = NORMAL;"
    "CREATE TABLE IF NOT EXISTS runs ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " level INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " version TEXT NOT NULL,"
    " time_played REAL NOT NULL,"
    " daily TEXT,"  // NULL for a normal run
    " ship TEXT NOT NULL,"
    " submitted_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS runs_by_score ON runs (daily, score DESC);";

// One prepared statement, finalised at scope end.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    // Steps once: true for a row, false when done.
    bool step() {
        int result = sqlite3_step(stmt_);
        if (result != SQLITE_ROW && result != SQLITE_DONE) fail();
        return result == SQLITE_ROW;
    }
    void bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    void bindNull(int index) { sqlite3_bind_null(stmt_, index); }
    [[noreturn]] void fail() const { throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_)); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::vector<ScoreEntry> readEntries(Statement& statement) {
    std::vector<ScoreEntry> entries;
    while (statement.step()) {
        sqlite3_stmt* row = statement.get();
        ScoreEntry entry;
        entry.id = sqlite3_column_int64(row, 0);
        const unsigned char* name = sqlite3_column_text(row, 1);
        entry.name.assign(name ? reinterpret_cast<const char*>(name) : "",
                          static_cast<size_t>(sqlite3_column_bytes(row, 1)));
        entry.level = sqlite3_column_int(row, 2);
        entry.score = sqlite3_column_int(row, 3);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        *error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        *error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<ScoreStore>(new ScoreStore(db));
}

ScoreStore::~ScoreStore() { sqlite3_close(db_); }

std::int64_t ScoreStore::add(const Submission& run, std::int64_t submitted_at) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement insert(db_,
                     "INSERT INTO runs (name, level, score, version, time_played, daily, ship, submitted_at)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.bind(1, run.name);
    insert.bind(2, std::int64_t{run.level});
    insert.bind(3, std::int64_t{run.score});
    insert.bind(4, run.version);
    insert.bind(5, run.time_played);
    if (run.daily.empty())
        insert.bindNull(6);
    else
        insert.bind(6, run.daily);
    insert.bind(7, run.ship);
    insert.bind(8, submitted_at);
    insert.step();
    return sqlite3_last_insert_rowid(db_);
}

std::vector<ScoreEntry> ScoreStore::best(std::int64_t since, int limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_,
                    "SELECT id, name, level, score FROM runs WHERE daily IS NULL AND submitted_at >= ?1"
                    " ORDER BY score DESC, id ASC LIMIT ?2");
    query.bind(1, since);
    query.bind(2, std::int64_t{limit});
    return readEntries(query);
}

std::vector<ScoreEntry> ScoreStore::bestOfDay(const std::string& day, int limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_,
                    "SELECT id, name, level, score FROM runs WHERE daily = ?1"
                    " ORDER BY score DESC, id ASC LIMIT ?2");
    query.bind(1, day);
    query.bind(2, std::int64_t{limit});
    return readEntries(query);
}

std::int64_t ScoreStore::count() {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_, "SELECT COUNT(*) FROM runs");
    if (!query.step()) return 0;
    return sqlite3_column_int64(query.get(), 0);
}

}  // namespace server
