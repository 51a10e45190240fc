#include "server/SqliteDatabase.h"

#include <filesystem>
#include <stdexcept>

namespace server {

namespace {

// The write-ahead log lets readers go on during a write; NORMAL syncs at checkpoints, which keeps
// the file consistent on a crash and costs at most the last moments' runs on a power cut.
const char* const kSchema =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = NORMAL;"
    "PRAGMA cache_size = -32768;"  // 32 MiB: the rank indexes of a million runs stay in memory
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
    "CREATE TABLE IF NOT EXISTS bans (kind TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (kind, value));"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    // A run's recording, base64: kept while it waits to be checked and once it is verified.
    "CREATE TABLE IF NOT EXISTS replays (run_id INTEGER PRIMARY KEY, digest TEXT NOT NULL UNIQUE, bytes TEXT NOT NULL);"
    "INSERT OR IGNORE INTO meta (key, value) VALUES ('revision', 0);";

// Columns added since the first release, for files written by it.
const char* const kAddedColumns[][2] = {
    {"address", "ALTER TABLE runs ADD COLUMN address TEXT NOT NULL DEFAULT ''"},
    {"digest", "ALTER TABLE runs ADD COLUMN digest TEXT NOT NULL DEFAULT ''"},
    {"hidden", "ALTER TABLE runs ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0"},
    {"verified", "ALTER TABLE runs ADD COLUMN verified INTEGER NOT NULL DEFAULT 0"},
    {"replay_key", "ALTER TABLE runs ADD COLUMN replay_key TEXT NOT NULL DEFAULT ''"},
};

// Each table read walks one covering index in rank order and stops at the hundredth row (the
// columns of the partial index's condition are in it too, or SQLite reads the table as well).
const char* const kIndexes =
    "DROP INDEX IF EXISTS runs_by_score;"
    // The rows carry whether their run was verified; the daily table holds verified runs only, so
    // its index does too (one of all runs of the day made every rebuild walk the unverified ones).
    "DROP INDEX IF EXISTS runs_normal_rank;"
    "DROP INDEX IF EXISTS runs_daily_rank;"
    "CREATE INDEX IF NOT EXISTS runs_open_rank ON runs (score DESC, id, submitted_at, name, level, daily, hidden,"
    " verified) WHERE daily IS NULL AND hidden = 0;"
    "CREATE INDEX IF NOT EXISTS runs_verified_daily_rank ON runs (daily, score DESC, id, name, level, submitted_at,"
    " hidden, verified) WHERE daily IS NOT NULL AND hidden = 0 AND verified = 1;"
    "CREATE INDEX IF NOT EXISTS runs_by_digest ON runs (digest, submitted_at);"
    // Every index is written on each submit; pruning, a rare operator job, does without one.
    "DROP INDEX IF EXISTS runs_by_age;";

// "$1" in the shared statements is "?1" here.
std::string sqliteText(const std::string& sql) {
    std::string text = sql;
    for (char& c : text)
        if (c == '$') c = '?';
    return text;
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path) : path_(path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error(why);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
        migrate();
        // A file that cannot be in WAL mode (in memory, say) keeps SQLite's own checkpoints.
        if (query("PRAGMA journal_mode", {}).at(0).at(0).value_or("") == "wal") {
            checkpointer_ = WalCheckpointer::forFile(path);
            checkpointer_->watch(db_);
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void SqliteDatabase::migrate() {
    exec(kSchema);
    for (const auto& [column, alter] : kAddedColumns)
        if (query("SELECT 1 FROM pragma_table_info('runs') WHERE name = $1", {std::string(column)}).empty())
            exec(alter);
    exec(kIndexes);
}

void SqliteDatabase::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw std::runtime_error("database: " + why);
    }
}

void SqliteDatabase::fail() const { throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_)); }

std::vector<SqlRow> SqliteDatabase::query(const std::string& sql, const std::vector<SqlParam>& params) {
    sqlite3_stmt*& statement = statements_[sql];
    if (!statement && sqlite3_prepare_v2(db_, sqliteText(sql).c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        statements_.erase(sql);
        fail();
    }
    sqlite3_stmt* s = statement;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    for (size_t i = 0; i < params.size(); ++i) {
        int index = static_cast<int>(i + 1);
        const SqlParam& p = params[i];
        if (auto* n = std::get_if<std::int64_t>(&p))
            sqlite3_bind_int64(s, index, *n);
        else if (auto* d = std::get_if<double>(&p))
            sqlite3_bind_double(s, index, *d);
        else if (auto* t = std::get_if<std::string>(&p))
            sqlite3_bind_text(s, index, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(s, index);
    }
    std::vector<SqlRow> rows;
    int result;
    while ((result = sqlite3_step(s)) == SQLITE_ROW) {
        SqlRow row;
        for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
            const unsigned char* text = sqlite3_column_text(s, c);
            if (text)
                row.emplace_back(
                    std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s, c))));
            else
                row.emplace_back(std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    if (result != SQLITE_DONE) {
        sqlite3_reset(s);
        fail();
    }
    sqlite3_reset(s);
    return rows;
}

void SqliteDatabase::begin() { exec("BEGIN IMMEDIATE"); }
void SqliteDatabase::commit() { exec("COMMIT"); }
std::vector<SqlRow> SqliteDatabase::commitWith(const std::string& sql) {
    auto rows = query(sql, {});
    commit();
    return rows;
}
void SqliteDatabase::rollback() {
    if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
}

std::int64_t SqliteDatabase::sizeBytes() {
    std::error_code ignored;
    std::int64_t total = 0;
    for (const char* suffix : {"", "-wal"}) {
        auto size = std::filesystem::file_size(path_ + suffix, ignored);
        if (!ignored) total += static_cast<std::int64_t>(size);
    }
    return total;
}

void SqliteDatabase::backup(const std::string& path) {
    sqlite3* target = nullptr;
    if (sqlite3_open(path.c_str(), &target) != SQLITE_OK) {
        std::string why = target ? sqlite3_errmsg(target) : "out of memory";
        sqlite3_close(target);
        throw std::runtime_error("backup: " + why);
    }
    // Copied in steps; a write by the server in between restarts the copy, so it stays consistent.
    sqlite3_backup* copy = sqlite3_backup_init(target, "main", db_, "main");
    int result = SQLITE_OK;
    if (copy) {
        while ((result = sqlite3_backup_step(copy, 256)) == SQLITE_OK || result == SQLITE_BUSY ||
               result == SQLITE_LOCKED)
            sqlite3_sleep(5);
        sqlite3_backup_finish(copy);
    }
    std::string why = sqlite3_errmsg(target);
    sqlite3_close(target);
    if (!copy || result != SQLITE_DONE) throw std::runtime_error("backup: " + why);
}

}  // namespace server
