/*
 * Moves jobs from submit through a bounded queue to worker threads, which pass each outcome to
 * done_. A worker takes the oldest job and runs checkReplay with the lock released, on a verifier
 * child that no other worker uses. mutex_ guards the queue, the count being played and the stop
 * flag.
 */
#include "server/ReplayVerifier.h"


namespace server {

ReplayVerifier::ReplayVerifier(VerifyProcess process, int workers, size_t queue_limit, Done done)
    : process_(std::move(process)), queue_limit_(queue_limit), done_(std::move(done)) {
    for (int i = 0; i < workers; ++i) children_.push_back(std::make_unique<VerifierChild>(process_));
    // Threads start after children_ is complete, and the destructor joins them before it goes, so
    // their raw pointers stay valid.
    for (auto& child : children_) workers_.emplace_back([this, child = child.get()] { work(child); });
}

ReplayVerifier::~ReplayVerifier() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the kills, so a worker whose replay is cut short finds the flag and drops the
        // outcome.
        stopping_ = true;
    }
    wake_.notify_all();
    // A stopping server does not wait out a long replay: it is played again after the restart.
    for (auto& child : children_) child->kill();
    for (std::thread& worker : workers_) worker.join();
}

bool ReplayVerifier::submit(ReplayJob job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || queue_.size() >= queue_limit_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

bool ReplayVerifier::hasRoom() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() < queue_limit_;
}

size_t ReplayVerifier::load() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + playing_;
}

void ReplayVerifier::work(VerifierChild* child) {
    for (;;) {
        ReplayJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            ++playing_;
        }
        ReplayOutcome outcome = checkReplay(job.bytes, job.claim, *child);
        std::unique_lock<std::mutex> lock(mutex_);
        --playing_;
        if (stopping_) return;  // cut short, not judged
        // done_ runs unlocked, so it may call submit or load without deadlock.
        lock.unlock();
        done_(job, outcome);
    }
}

}  // namespace server
