#pragma once
// Group commit: submissions that arrive while a transaction is being written wait and then
// share the next one, so the database syncs once per batch instead of once per run. Each run
// is acknowledged only after the commit that stored it, with tables that already show it; the
// writer leaves those tables to the refresher and goes on to the next batch. With several
// writers (one per writing connection of the store) each takes the next batch as soon as it is
// free, so round trips to a database server overlap.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/ScoreStore.h"
#include "server/TableRefresher.h"

namespace server {

class SubmitQueue {
public:
    // `stored` and `tables` (holding the batch's commit, shared by the whole batch) on success;
    // `error` says why the batch or its tables failed otherwise. Called through `post`.
    using Done =
        std::function<void(const StoredRun* stored, std::shared_ptr<const Tables> tables, const std::string& error)>;
    // Runs work elsewhere (the front's threads): the answers are written there, in a few pieces
    // per batch, while the writer commits the next batch.
    using Post = std::function<void(std::function<void()> work)>;

    // `writers`: batches written at once, at most the store's writers; 0 means all of them.
    SubmitQueue(ScoreStore& store, TableRefresher& tables, std::function<std::int64_t()> clock,
                std::int64_t duplicate_window, Post post, size_t writers = 0);
    // Stores what is still queued, then stops.
    ~SubmitQueue();
    SubmitQueue(const SubmitQueue&) = delete;
    SubmitQueue& operator=(const SubmitQueue&) = delete;

    void submit(NewRun run, Done done);

    static constexpr size_t kMaxBatch = 256;
    static constexpr size_t kAnswersPerPost = 8;

private:
    struct Pending {
        NewRun run;
        Done done;
    };
    struct Batch;
    void loop();
    void store(std::deque<Pending>& batch);
    static void answer(const Post& post, const std::shared_ptr<Batch>& batch, std::shared_ptr<const Tables> tables,
                       const std::string& error);

    ScoreStore& store_;
    TableRefresher& tables_;
    std::function<std::int64_t()> clock_;
    std::int64_t duplicate_window_;
    Post post_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::vector<std::thread> writers_;
};

}  // namespace server
