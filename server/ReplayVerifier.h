#pragma once
// The pool that re-plays submitted replays: a fixed number of worker threads, each running one
// verifier process at a time, fed from a queue of bounded length. A full queue refuses more
// work at once, so a flood of replays waits at the client, never in the server's memory.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/ReplayCheck.h"
#include "server/ScoreStore.h"

namespace server {

struct ReplayJob {
    ReplayClaim claim;
    std::string bytes;
};

class ReplayVerifier {
public:
    using Done = std::function<void(const ReplayJob& job, const ReplayOutcome& outcome)>;

    ReplayVerifier(VerifyProcess process, int workers, size_t queue_limit, Done done);
    // Ends the replays being played and leaves them, like those still queued, pending in the store.
    ~ReplayVerifier();
    ReplayVerifier(const ReplayVerifier&) = delete;
    ReplayVerifier& operator=(const ReplayVerifier&) = delete;

    // False when the queue is full.
    bool submit(ReplayJob job);
    bool hasRoom();
    // Queued and being played.
    size_t load();

private:
    void work(VerifierChild* child);

    VerifyProcess process_;
    size_t queue_limit_;
    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ReplayJob> queue_;
    size_t playing_ = 0;
    bool stopping_ = false;
    std::vector<std::unique_ptr<VerifierChild>> children_;  // each worker's verifier process
    std::vector<std::thread> workers_;
};

}  // namespace server
