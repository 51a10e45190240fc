#pragma once
// Copies the write-ahead log back into the database file on a thread of its own, so the thread
// that commits submissions never waits for that copy and its syncs (they were three quarters of
// a commit's time under load). One per database file, shared by every connection to it.
#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class WalCheckpointer {
public:
    // The checkpointer of `path`, started by the first connection that asks for it.
    static std::shared_ptr<WalCheckpointer> forFile(const std::string& path);

    explicit WalCheckpointer(const std::string& path);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Installs the commit hook on `db`, a connection to the same file.
    void watch(sqlite3* db);
    // Checkpoints the thread has run so far (not counting calls that found nothing to work on).
    long done() const;

    // From this many log pages a commit asks the thread for a checkpoint (SQLite's own default).
    static constexpr int kBackgroundPages = 1000;
    // From this many the committing connection copies the log itself: under a sustained stream of
    // commits the thread never catches up with the newest one, and the log could not restart.
    static constexpr int kInlinePages = 32768;

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int pages);
    void loop();

    sqlite3* db_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    long done_ = 0;
    std::thread thread_;
};

}  // namespace server
