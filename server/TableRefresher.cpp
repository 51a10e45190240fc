/*
 * Queues callbacks with the revision and time each one needs, and lets one thread take the whole
 * queue and answer it from a single cache call. The lock is dropped for that call, so callers
 * arriving meanwhile form the next group. The thread stops only once the queue is empty, so the
 * destructor's join waits for the last answers.
 */
#include "server/TableRefresher.h"

#include <algorithm>
#include <climits>

namespace server {

TableRefresher::TableRefresher(TableCache& cache) : cache_(cache), thread_([this] { loop(); }) {}

TableRefresher::~TableRefresher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TableRefresher::current(std::int64_t now, Ready ready) { wait({kCheck, now, std::move(ready)}); }

void TableRefresher::after(std::int64_t revision, std::int64_t now, const std::vector<ScoreEntry>& added, Ready ready) {
    if (auto tables = cache_.add(revision, now, added)) return ready(tables, "");
    // The floor of 0 keeps a revision from equalling kCheck, which would ask for a revision read
    // instead.
    wait({std::max<std::int64_t>(revision, 0), now, std::move(ready)});
}

long TableRefresher::checks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return checks_;
}

void TableRefresher::wait(Waiter waiter) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(waiter));
    }
    wake_.notify_one();
}

void TableRefresher::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // stopping with nobody left
        std::vector<Waiter> group;
        group.swap(waiting_);
        ++checks_;
        lock.unlock();
        answer(group);
        lock.lock();
    }
}

void TableRefresher::answer(std::vector<Waiter>& group) {
    bool check = false;
    std::int64_t revision = 0, now = INT64_MIN;
    // The highest demand covers the others: waiters for revisions 7 and 9 share tables of at least
    // 9. One kCheck sends the whole group through get().
    for (const Waiter& w : group) {
        check = check || w.revision == kCheck;
        revision = std::max(revision, w.revision);
        now = std::max(now, w.now);
    }
    std::shared_ptr<const Tables> tables;
    std::string error;
    try {
        tables = check ? cache_.get(now) : cache_.atLeast(revision, now);
    } catch (const std::exception& e) {
        error = e.what();
    }
    for (Waiter& w : group) w.ready(tables, error);
}

}  // namespace server
