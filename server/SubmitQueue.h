#pragma once
// Group commit: submissions that arrive while a transaction is being written wait and then
// share the next one, so the database syncs once per batch instead of once per run. Each run
// is acknowledged only after the commit that stored it, with tables that already show it; the
// writer leaves those tables to the refresher and goes on to the next batch.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/ScoreStore.h"
#include "server/TableRefresher.h"

namespace server {

class SubmitQueue {
public:
    // `stored` and `tables` (holding the batch's commit, shared by the whole batch) on success;
    // `error` says why the batch or its tables failed otherwise. Called on the refresher's thread.
    using Done =
        std::function<void(const StoredRun* stored, std::shared_ptr<const Tables> tables, const std::string& error)>;

    SubmitQueue(ScoreStore& store, TableRefresher& tables, std::function<std::int64_t()> clock,
                std::int64_t duplicate_window);
    // Stores what is still queued, then stops.
    ~SubmitQueue();
    SubmitQueue(const SubmitQueue&) = delete;
    SubmitQueue& operator=(const SubmitQueue&) = delete;

    void submit(NewRun run, Done done);

    static constexpr size_t kMaxBatch = 256;

private:
    struct Pending {
        NewRun run;
        Done done;
    };
    void loop();
    void store(std::deque<Pending>& batch);

    ScoreStore& store_;
    TableRefresher& tables_;
    std::function<std::int64_t()> clock_;
    std::int64_t duplicate_window_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace server
