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
    int cpu_seconds = 30;  // the kernel ends a re-simulation that takes more of one core
};

// Decodes, checks against the claim, then re-plays `bytes` in a child process, whose id is in
// `child` (when given) while it runs.
ReplayOutcome checkReplay(const std::string& bytes, const ReplayClaim& claim, const VerifyProcess& process,
                          std::atomic<pid_t>* child = nullptr);

// The child's side: reads a replay on standard input, prints the verdict's line, exits with its
// code (0 verified, 1 diverged, 2 unreadable). `args` are the words after "verify-replay".
int runVerifyReplay(const std::vector<std::string>& args);

}  // namespace server
