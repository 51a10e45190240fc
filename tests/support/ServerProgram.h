#pragma once
// halcyra-server run as a child of the test, with its standard error in a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace support {

// The server executable run as a child with its standard error in a pipe.
class ServerProgram {
public:
    explicit ServerProgram(std::vector<std::string> args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        args.insert(args.begin(), HALCYRA_SERVER_EXE);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, HALCYRA_SERVER_EXE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        err_ = fds[0];
    }
    ~ServerProgram() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }

    // Reads standard error until `pattern` matches it or `seconds` pass; the match, or "".
    std::smatch waitFor(const std::regex& pattern, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::smatch match;
        while (!std::regex_search(stderr_, match, pattern) && std::chrono::steady_clock::now() < end) {
            pollfd p{err_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[1024];
            ssize_t got = read(err_, buffer, sizeof buffer);
            if (got <= 0) break;
            stderr_.append(buffer, static_cast<size_t>(got));
        }
        return match;
    }

    // The exit code once the program has ended within `seconds`, else -1.
    int exitCode(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (status_ < 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                usleep(10000);
        }
        if (status_ >= 0) readToEnd();
        return status_;
    }

    pid_t pid() const { return pid_; }
    const std::string& errors() const { return stderr_; }

private:
    void readToEnd() {
        char buffer[1024];
        for (ssize_t got; (got = read(err_, buffer, sizeof buffer)) > 0;)
            stderr_.append(buffer, static_cast<size_t>(got));
    }

    pid_t pid_ = -1;
    int err_ = -1;
    int status_ = -1;
    std::string stderr_;
};

// The port the program said it listens on, or -1.
inline int listeningPort(ServerProgram& program) {
    std::smatch listening = program.waitFor(std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)"), 10);
    return listening.empty() ? -1 : std::stoi(listening[1]);
}

}  // namespace support
