/*
 * Checkpoints a database's WAL on a thread with its own SQLite connection, shared by everyone who
 * asks forFile() for the same path. A hook on each watched connection sees the log's length after
 * a commit: a short log is left alone, a longer one wakes the thread, and from kInlinePages on the
 * committing thread checkpoints by itself.
 */
#include "server/WalCheckpointer.h"

#include <map>
#include <stdexcept>

namespace server {

std::shared_ptr<WalCheckpointer> WalCheckpointer::forFile(const std::string& path) {
    static std::mutex registry_mutex;
    static std::map<std::string, std::weak_ptr<WalCheckpointer>> registry;
    std::lock_guard<std::mutex> lock(registry_mutex);
    // Weak pointers let the last owner end the thread; an expired entry is replaced here. The lock
    // covers construction too, so two callers cannot both make one.
    std::shared_ptr<WalCheckpointer> found = registry[path].lock();
    if (!found) {
        found = std::make_shared<WalCheckpointer>(path);
        registry[path] = found;
    }
    return found;
}

WalCheckpointer::WalCheckpointer(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("database: " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    // A connection learns that the file is in WAL mode only when it first reads it; until then a
    // checkpoint through it does nothing at all.
    if (sqlite3_exec(db_, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string why = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw std::runtime_error("database: " + why);
    }
    thread_ = std::thread([this] { loop(); });
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(db_);
}

// This replaces SQLite's automatic checkpointing on `db`. The hook keeps a bare pointer, so this
// object must outlive the connection's last commit.
void WalCheckpointer::watch(sqlite3* db) { sqlite3_wal_hook(db, &WalCheckpointer::onCommit, this); }

long WalCheckpointer::done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

int WalCheckpointer::onCommit(void* self, sqlite3* db, const char* schema, int pages) {
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    if (pages >= kInlinePages) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kBackgroundPages) {
        {
            std::lock_guard<std::mutex> lock(checkpointer->mutex_);
            checkpointer->wanted_ = true;
        }
        checkpointer->wake_.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || wanted_; });
        if (stopping_) return;
        // Cleared before the checkpoint, so a commit during it asks for another pass; several
        // commits before it share one.
        wanted_ = false;
        lock.unlock();
        // PASSIVE never blocks the writer nor readers; what it cannot copy yet goes next time.
        int log = -1;
        // SQLite reports success with a log size of -1 when the database is not in WAL mode, which
        // must not count as done.
        bool ran =
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, nullptr) == SQLITE_OK && log >= 0;
        lock.lock();
        if (ran) ++done_;
    }
}

}  // namespace server
