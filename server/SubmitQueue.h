#pragma once
// Group commit: submissions that arrive while a transaction is being written wait and then
// share the next one, so the database syncs once per batch instead of once per run. Each run
// is acknowledged only after the commit that stored it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/ScoreStore.h"
#include "server/TableCache.h"

namespace server {

class SubmitQueue {
public:
    // `stored` and `tables` (as of the moment the batch was stored, read once for the whole
    // batch) on success; `error` says why the batch failed otherwise.
    using Done = std::function<void(const StoredRun* stored, const Tables* tables, const std::string& error)>;

    SubmitQueue(ScoreStore& store, TableCache& cache, std::function<std::int64_t()> clock,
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
    TableCache& cache_;
    std::function<std::int64_t()> clock_;
    std::int64_t duplicate_window_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace server
