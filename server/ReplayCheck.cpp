#include "server/ReplayCheck.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <thread>

#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"
#include "server/Submission.h"

extern char** environ;

namespace server {

namespace {

std::string minutes(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Runs `args` with `input` on its standard input; its standard output and wait status.
bool runChild(const std::vector<std::string>& args, const std::string& input, std::string* output, int* status,
              std::atomic<pid_t>* child) {
    // Socket pairs, not pipes: a child that exits early makes a send fail, never raise SIGPIPE.
    int in[2], out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return false;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[1]);
    close(out[1]);
    if (spawned == 0) {
        if (child) *child = pid;
        // Written from a thread of its own, so a child that talks before it has read all can never block both.
        std::thread writer([&] {
            for (size_t sent = 0; sent < input.size();) {
                ssize_t n = send(in[0], input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            shutdown(in[0], SHUT_WR);
        });
        char buffer[4096];
        for (ssize_t n; (n = recv(out[0], buffer, sizeof buffer, 0)) > 0;)
            if (output->size() < 64 * 1024) output->append(buffer, static_cast<size_t>(n));
        writer.join();
    }
    close(in[0]);
    close(out[0]);
    if (spawned != 0) return false;
    bool waited = true;
    while (waitpid(pid, status, 0) < 0)
        if (errno != EINTR) {
            waited = false;
            break;
        }
    if (child) *child = 0;
    return waited;
}

}  // namespace

std::string claimRefusal(const replay::Replay& replay, const ReplayClaim& claim) {
    const replay::ReplayStart& start = replay.start;
    const replay::ReplayResult& result = replay.result;
    if (cutUtf8(start.player_name, kMaxNameBytes) != claim.name)
        return "the replay is of the player '" + start.player_name + "', the run of '" + claim.name + "'";
    if (result.reason != replay::EndReason::GameOver)
        return std::string("the replay ends in ") + replay::end_name(result.reason) + ", not a game over";
    if (result.wave_id != claim.level || result.score != claim.score)
        return "the replay ends at wave " + std::to_string(result.wave_id) + " score " + std::to_string(result.score) +
               ", the run claims wave " + std::to_string(claim.level) + " score " + std::to_string(claim.score);
    if (minutes(result.time_played) != minutes(claim.time_played))
        return "the replay lasts " + minutes(result.time_played) + " minutes, the run claims " +
               minutes(claim.time_played);
    bool daily = start.mode == replay::RunMode::Daily;
    if (claim.daily.empty() && daily) return "a daily challenge's replay sent for a normal run";
    if (!claim.daily.empty()) {
        if (!daily)
            return std::string("a daily entry needs a daily challenge played from its start, the replay is ") +
                   replay::mode_name(start.mode);
        if (start.day != claim.daily) return "the replay is of the day " + start.day + ", the run of " + claim.daily;
    }
    return "";
}

ReplayOutcome checkReplay(const std::string& bytes, const ReplayClaim& claim, const VerifyProcess& process,
                          std::atomic<pid_t>* child) {
    ReplayOutcome outcome;
    std::string error;
    auto replay = replay::decode(bytes, &error);
    if (!replay) {
        outcome.detail = "unreadable: " + error;
        return outcome;
    }
    outcome.detail = claimRefusal(*replay, claim);
    if (!outcome.detail.empty()) return outcome;

    std::vector<std::string> args = {process.program, "verify-replay", "--cpu-seconds",
                                     std::to_string(process.cpu_seconds)};
    for (const std::string& dir : process.data_dirs) args.insert(args.end(), {"--game-data", dir});
    std::string output;
    int status = 0;
    if (!runChild(args, bytes, &output, &status, child)) {
        outcome.detail = "the verifier could not be started";
        return outcome;
    }
    std::string line = output.substr(0, output.find('\n'));
    if (WIFSIGNALED(status)) {
        outcome.detail = WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL
                             ? "over the CPU-time cap of " + std::to_string(process.cpu_seconds) + " s"
                             : "the verifier died of signal " + std::to_string(WTERMSIG(status));
        return outcome;
    }
    // The claim matched the replay's result, and a verified replay re-played to that very result.
    std::string expected = "verified: waves " + std::to_string(claim.level) + " score " + std::to_string(claim.score);
    outcome.verified = WIFEXITED(status) && WEXITSTATUS(status) == 0 && line == expected;
    outcome.detail = line.empty() ? "the verifier said nothing" : line;
    return outcome;
}

int runVerifyReplay(const std::vector<std::string>& args) {
    replay::VerifyOptions options;
    long cpu_seconds = 30;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--game-data")
            options.asset_dirs.push_back(args[i + 1]);
        else if (args[i] == "--cpu-seconds")
            cpu_seconds = std::atol(args[i + 1].c_str());
    }
    if (cpu_seconds > 0) {
        rlimit limit{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds + 1)};
        setrlimit(RLIMIT_CPU, &limit);
    }
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        bytes.append(buffer, n);
        if (bytes.size() > replay::kMaxFileBytes) break;  // decode refuses it by its size
    }
    replay::Verdict verdict = replay::verify(bytes, options);
    std::printf("%s\n", verdict.text().c_str());
    return verdict.exit_code();
}

}  // namespace server
