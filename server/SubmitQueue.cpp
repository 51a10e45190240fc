#include "server/SubmitQueue.h"

namespace server {

SubmitQueue::SubmitQueue(ScoreStore& store, TableRefresher& tables, std::function<std::int64_t()> clock,
                         std::int64_t duplicate_window)
    : store_(store), tables_(tables), clock_(std::move(clock)), duplicate_window_(duplicate_window), writer_([this] {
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
    auto stored = std::make_shared<std::vector<StoredRun>>();
    std::int64_t revision = 0;
    try {
        *stored = store_.addAll(runs, now, now - duplicate_window_, &revision);
    } catch (const std::exception& e) {
        for (Pending& p : batch) p.done(nullptr, nullptr, e.what());
        return;
    }
    // What the commit adds to the tables: the runs stored now, not duplicates, bans or daily entries.
    std::vector<ScoreEntry> added;
    for (size_t i = 0; i < runs.size(); ++i) {
        const StoredRun& s = (*stored)[i];
        const Submission& run = runs[i].run;
        if (s.id != 0 && !s.duplicate && !s.banned && run.daily.empty())
            added.push_back({s.id, run.name, run.level, run.score, now, false});
    }
    auto pending = std::make_shared<std::deque<Pending>>(std::move(batch));
    tables_.after(revision, now, added,
                  [pending, stored](std::shared_ptr<const Tables> tables, const std::string& error) {
                      for (size_t i = 0; i < pending->size(); ++i)
                          (*pending)[i].done(tables ? &(*stored)[i] : nullptr, tables, error);
                  });
}

}  // namespace server
