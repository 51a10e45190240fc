#pragma once
// Checking one submitted replay: what it must agree with in the stored run, and re-playing it
// in a child process of this server's own executable, so a replay that crashes the game core
// or runs too long costs that process and never the server.
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "replay/Replay.h"
#include "server/ScoreStore.h"

namespace server {

struct ReplayOutcome {
    bool verified = false;
    std::string detail;  // the verifier's answer, or why the replay was refused before playing
};

// Why `replay` cannot be the run `claim` describes (another player, result, mode or day), or "".
// A daily entry must be a daily challenge played from its start on the claimed day's seed.
std::string claimRefusal(const replay::Replay& replay, const ReplayClaim& claim);

struct VerifyProcess {
    std::string program;  // an executable that answers "verify-replay" (halcyra-server)
    std::vector<std::string> data_dirs;  // the game's assets and data catalogues
    double cpu_seconds = 30;  // the kernel ends a re-simulation that takes more of one core
};

// One verifier process kept for replay after replay, so the pictures it decoded stay decoded;
// started when first needed and again after it died. Replays go to it over a socket pair as a
// u32 length and the bytes; each answer is one line, the exit code and the verdict's text.
class VerifierChild {
public:
    explicit VerifierChild(VerifyProcess process) : process_(std::move(process)) {}
    // Closes its input, so the child ends, and reaps it.
    ~VerifierChild();
    VerifierChild(const VerifierChild&) = delete;
    VerifierChild& operator=(const VerifierChild&) = delete;

    // The child's answer to `bytes`; false, with its wait status, when it died on them.
    bool play(const std::string& bytes, std::string* answer, int* status);
    // Ends the replay being played (from any thread).
    void kill();
    double cpuSeconds() const { return process_.cpu_seconds; }

private:
    bool start();
    void reap(int* status);

    VerifyProcess process_;
    std::atomic<pid_t> pid_{0};
    int socket_ = -1;
};

// Decodes, checks against the claim, then re-plays `bytes` in the verifier process.
ReplayOutcome checkReplay(const std::string& bytes, const ReplayClaim& claim, VerifierChild& child);

// The child's side: replays in, answers out, until its input ends. Each replay may take
// --cpu-seconds of one core before the process is ended. `args` are the words after "verify-replay".
int runVerifyReplay(const std::vector<std::string>& args);

}  // namespace server
