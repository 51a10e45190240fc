#include "server/SubmitQueue.h"

#include <algorithm>

namespace server {

SubmitQueue::SubmitQueue(ScoreStore& store, TableRefresher& tables, std::function<std::int64_t()> clock,
                         std::int64_t duplicate_window, Post post, size_t writers)
    : store_(store),
      tables_(tables),
      clock_(std::move(clock)),
      duplicate_window_(duplicate_window),
      post_(std::move(post)) {
    size_t count = writers == 0 ? store.writers() : std::min(writers, store.writers());
    for (size_t i = 0; i < count; ++i) writers_.emplace_back([this] { loop(); });
}

SubmitQueue::~SubmitQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& writer : writers_) writer.join();
}

void SubmitQueue::submit(NewRun run, Done done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({std::move(run), std::move(done)});
    }
    wake_.notify_one();
}

void SubmitQueue::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left
        std::deque<Pending> batch;
        while (!queue_.empty() && batch.size() < kMaxBatch) {
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        lock.unlock();
        store(batch);
        lock.lock();
    }
}

// A stored batch on its way to its answers. The runs go with it, so that the memory the front's
// threads took for them is given back there and not by the writer.
struct SubmitQueue::Batch {
    std::vector<NewRun> runs;
    std::vector<Done> done;
    std::vector<StoredRun> stored;
};

void SubmitQueue::store(std::deque<Pending>& pending) {
    auto batch = std::make_shared<Batch>();
    for (Pending& p : pending) {
        batch->runs.push_back(std::move(p.run));
        batch->done.push_back(std::move(p.done));
    }
    pending.clear();
    std::int64_t now = clock_();
    std::int64_t revision = 0;
    try {
        batch->stored = store_.addAll(batch->runs, now, now - duplicate_window_, &revision);
    } catch (const std::exception& e) {
        return answer(post_, batch, nullptr, e.what());
    }
    // The tables may come after the queue is gone (the refresher answers whoever still waits as
    // it stops): what makes the answers then holds nothing of the queue.
    tables_.after(revision, now, addedEntries(batch->runs, batch->stored, now),
                  [post = post_, batch](std::shared_ptr<const Tables> tables, const std::string& error) {
                      answer(post, batch, std::move(tables), error);
                  });
}

void SubmitQueue::answer(const Post& post, const std::shared_ptr<Batch>& batch, std::shared_ptr<const Tables> tables,
                         const std::string& error) {
    for (size_t from = 0; from < batch->done.size(); from += kAnswersPerPost)
        post([batch, tables, error, from] {
            size_t to = std::min(batch->done.size(), from + kAnswersPerPost);
            for (size_t i = from; i < to; ++i) batch->done[i](tables ? &batch->stored[i] : nullptr, tables, error);
        });
}

}  // namespace server
