#pragma once
// Hands out the cached tables on a thread of its own. Readers that arrive together share one
// revision read (a round trip when the database is another server), and the rebuild that a
// committed batch needs runs here while the writer commits the next batch: one rebuild then
// answers every batch committed before it began.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/TableCache.h"

namespace server {

class TableRefresher {
public:
    // The tables, or null with `error` set when the database failed. Called on the refresher's
    // thread: hand anything slow on.
    using Ready = std::function<void(std::shared_ptr<const Tables> tables, const std::string& error)>;

    explicit TableRefresher(TableCache& cache);
    // Answers everyone still waiting, then stops.
    ~TableRefresher();
    TableRefresher(const TableRefresher&) = delete;
    TableRefresher& operator=(const TableRefresher&) = delete;

    // `ready` gets tables at least as new as the database is when this is called.
    void current(std::int64_t now, Ready ready);
    // `ready` gets tables that hold every change up to `revision`, which is committed. When that
    // commit only stored the runs `added` and the cached tables are those of the revision before
    // it, `ready` is called at once on the caller's thread with them ranked in (TableCache::add).
    void after(std::int64_t revision, std::int64_t now, const std::vector<ScoreEntry>& added, Ready ready);

    // Revision reads and rebuilds so far (each served everyone waiting at the time).
    long checks() const;

private:
    static constexpr std::int64_t kCheck = -1;  // a reader's: the revision must be read after it came
    struct Waiter {
        std::int64_t revision;
        std::int64_t now;
        Ready ready;
    };
    void wait(Waiter waiter);
    void loop();
    void answer(std::vector<Waiter>& group);

    TableCache& cache_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Waiter> waiting_;
    bool stopping_ = false;
    long checks_ = 0;
    std::thread thread_;
};

}  // namespace server
