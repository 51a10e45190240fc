/*
 * Judges a replay in two stages: checkReplay decodes it and compares its contents with the claim,
 * and what passes goes through VerifierChild::play to a separate process that simulates it again.
 * That process sits in runVerifyReplay, a loop that reads a replay from stdin, verifies it under a
 * CpuCap and prints the verdict. play starts the child on demand and drops it after a failed
 * exchange, so a negative socket_ means there is no child to talk to or to reap.
 */
#include "server/ReplayCheck.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"
#include "server/Submission.h"

extern char** environ;

namespace server {

namespace {

// Seconds as the operator wrote them: "30", "0.25".
std::string seconds(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Play time as text with six decimals, so two doubles can be compared without their last bits:
// 12.3456781 and 12.3456779 both give "12.345678".
std::string minutes(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a vanished child into a
// false return instead of a SIGPIPE that would end the server.
bool sendAll(int fd, const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(std::FILE* in, char* data, size_t size) { return std::fread(data, 1, size, in) == size; }

}  // namespace

std::string claimRefusal(const replay::Replay& replay, const ReplayClaim& claim) {
    const replay::ReplayStart& start = replay.start;
    const replay::ReplayResult& result = replay.result;
    // The replay's name is cut to kMaxNameBytes before the comparison, so a longer one can still
    // equal a claim's name held at that length.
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
    // An empty claim.daily stands for a normal run, and the two kinds are kept apart in both
    // directions.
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

VerifierChild::~VerifierChild() {
    if (socket_ < 0) return;
    close(socket_);  // the child reads the end of its input and exits
    int status = 0;
    reap(&status);
}

bool VerifierChild::start() {
    // One socket pair for both ways: a child that is gone makes a send fail, never raise SIGPIPE.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    std::vector<std::string> args = {process_.program, "verify-replay", "--cpu-seconds", seconds(process_.cpu_seconds)};
    for (const std::string& dir : process_.data_dirs) args.insert(args.end(), {"--game-data", dir});
    // argv borrows pointers into the strings of args, so it is filled after the last insert:
    // growing args later would move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so the child keeps the socket as its stdin and
    // stdout alone. The originals close at exec; a leftover pair[0] in the child would keep it
    // from ever seeing the end of its input.
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's end, since with a copy still open here recv would wait
    // forever on a child that has died.
    close(pair[1]);
    if (spawned != 0) {
        close(pair[0]);
        return false;
    }
    pid_ = pid;
    socket_ = pair[0];
    return true;
}

void VerifierChild::reap(int* status) {
    pid_t pid = pid_;
    if (pid > 0)
        while (waitpid(pid, status, 0) < 0 && errno == EINTR) {}
    pid_ = 0;
}

void VerifierChild::kill() {
    // pid_ is read once into a local: were it to turn 0 between the test and the call, the signal
    // would go to the server's own process group. Reaping is left to the thread in play, which
    // sees the socket end.
    if (pid_t pid = pid_; pid > 0) ::kill(pid, SIGKILL);
}

bool VerifierChild::play(const std::string& bytes, std::string* answer, int* status) {
    *status = 0;
    if (socket_ < 0 && !start()) return false;
    uint32_t size = static_cast<uint32_t>(bytes.size());
    // Low byte first, whatever the machine: 1000 bytes go out as 232, 3, 0, 0, and the child adds
    // up 232 + 3 x 256.
    unsigned char length[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                               static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
    bool sent = sendAll(socket_, reinterpret_cast<const char*>(length), 4) && sendAll(socket_, bytes.data(), size);
    answer->clear();
    char c = 0;
    while (sent && answer->size() < 64 * 1024 && recv(socket_, &c, 1, 0) == 1 && c != '\n') *answer += c;
    // c still holds the last byte received, so it is a newline just when a complete line came. A
    // closed socket or an answer reaching 64 KiB counts as a failure.
    if (sent && c == '\n') return true;
    // It died on this replay (or on the one before): the next replay gets a fresh process.
    close(socket_);
    socket_ = -1;
    // The socket has to be closed before this wait: a child that is still alive then reads the end
    // of its input instead of waiting for another replay.
    reap(status);
    return false;
}

ReplayOutcome checkReplay(const std::string& bytes, const ReplayClaim& claim, VerifierChild& child) {
    ReplayOutcome outcome;
    std::string error;
    auto replay = replay::decode(bytes, &error);
    if (!replay) {
        outcome.detail = "unreadable: " + error;
        return outcome;
    }
    outcome.detail = claimRefusal(*replay, claim);
    if (!outcome.detail.empty()) return outcome;

    std::string answer;
    int status = 0;
    if (!child.play(bytes, &answer, &status)) {
        // A child that failed to start leaves status at 0, which is no death by signal, and so
        // takes the last branch.
        if (WIFSIGNALED(status))
            outcome.detail = WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL
                                 ? "over the CPU-time cap of " + seconds(child.cpuSeconds()) + " s"
                                 : "the verifier died of signal " + std::to_string(WTERMSIG(status));
        else
            outcome.detail = "the verifier could not be started";
        return outcome;
    }
    // "CODE TEXT": the claim matched the replay's result, and a verified replay re-played to it.
    std::string code = answer.substr(0, answer.find(' '));
    std::string line = answer.find(' ') == std::string::npos ? "" : answer.substr(answer.find(' ') + 1);
    // Exit code 0 alone is not enough: for wave 12 and score 3400 the answer must be exactly "0
    // verified: waves 12 score 3400".
    std::string expected = "verified: waves " + std::to_string(claim.level) + " score " + std::to_string(claim.score);
    outcome.verified = code == "0" && line == expected;
    outcome.detail = line.empty() ? "the verifier said nothing" : line;
    return outcome;
}

namespace {

// Ends the process when one replay has taken `seconds` of CPU: SIGXCPU's default action.
class CpuCap {
public:
    explicit CpuCap(double seconds) : seconds_(seconds) {
        // The timer runs on the CPU time of the whole process, so waiting for the next replay uses
        // up nothing. With a cap of 0 or less armed_ stays false, and start and stop do nothing.
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGXCPU;
        armed_ = seconds > 0 && timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer_) == 0;
    }
    ~CpuCap() {
        if (armed_) timer_delete(timer_);
    }
    void start() { set(seconds_); }
    void stop() { set(0); }

private:
    void set(double seconds) {
        if (!armed_) return;
        itimerspec cap{};
        // Splits the seconds for the kernel: 0.25 becomes 0 s and 250000000 ns. Both at zero
        // disarm the timer, which is how stop works, and setting it anew gives the next replay its
        // full allowance.
        cap.it_value.tv_sec = static_cast<time_t>(seconds);
        cap.it_value.tv_nsec = static_cast<long>((seconds - static_cast<double>(cap.it_value.tv_sec)) * 1e9);
        timer_settime(timer_, 0, &cap, nullptr);
    }
    double seconds_;
    timer_t timer_{};
    bool armed_ = false;
};

}  // namespace

int runVerifyReplay(const std::vector<std::string>& args) {
    replay::VerifyOptions options;
    double cpu_seconds = 30;
    // Words are taken as flag and value pairs; an unknown flag is skipped along with its value,
    // and a last word without a partner is ignored.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--game-data")
            options.asset_dirs.push_back(args[i + 1]);
        else if (args[i] == "--cpu-seconds")
            cpu_seconds = std::strtod(args[i + 1].c_str(), nullptr);
    }
    CpuCap cap(cpu_seconds);
    for (;;) {
        unsigned char length[4];
        if (!readAll(stdin, reinterpret_cast<char*>(length), 4)) return 0;  // the server closed: done
        size_t size = length[0] | length[1] << 8 | length[2] << 16 | static_cast<size_t>(length[3]) << 24;
        // Checked before the buffer is allocated, so the length read cannot ask for more than
        // kMaxFileBytes.
        if (size > replay::kMaxFileBytes) return 2;
        std::string bytes(size, '\0');
        if (!readAll(stdin, bytes.data(), size)) return 2;
        cap.start();
        replay::Verdict verdict = replay::verify(bytes, options);
        cap.stop();
        std::printf("%d %s\n", verdict.exit_code(), verdict.text().c_str());
        // stdout is a socket here and therefore fully buffered: without the flush the answer would
        // stay in this process while both sides wait for each other.
        std::fflush(stdout);
    }
}

}  // namespace server
