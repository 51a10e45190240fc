#include "server/SubmitQueue.h"

namespace server {

SubmitQueue::SubmitQueue(ScoreStore& store, TableCache& cache, std::function<std::int64_t()> clock,
                         std::int64_t duplicate_window)
    : store_(store), cache_(cache), clock_(std::move(clock)), duplicate_window_(duplicate_window), writer_([this] {
          loop();
      }) {}

SubmitQueue::~SubmitQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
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

void SubmitQueue::store(std::deque<Pending>& batch) {
    std::vector<NewRun> runs;
    for (Pending& p : batch) runs.push_back(p.run);
    std::int64_t now = clock_();
    std::vector<StoredRun> stored;
    std::shared_ptr<const Tables> tables;
    std::string error;
    try {
        stored = store_.addAll(runs, now, now - duplicate_window_);
        tables = cache_.get(now);  // the batch's one rebuild; every reply ranks at its commit
    } catch (const std::exception& e) {
        error = e.what();
    }
    for (size_t i = 0; i < batch.size(); ++i) batch[i].done(error.empty() ? &stored[i] : nullptr, tables.get(), error);
}

}  // namespace server
