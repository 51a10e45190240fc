// halcyra-server as a program: its options, and the executable started, asked and stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include "server/ServerOptions.h"
#include "support/TempDir.h"

using namespace server;

extern char** environ;

namespace {

TEST(ServerOptions, DefaultsAndEveryOption) {
    ServerOptions o;
    std::string error;
    ASSERT_TRUE(parseServerOptions({}, &o, &error)) << error;
    EXPECT_EQ(o.host, "127.0.0.1");
    EXPECT_EQ(o.port, 8642);
    EXPECT_EQ(o.db, "");
    EXPECT_EQ(o.message, "");
    EXPECT_FALSE(o.ads);

    ASSERT_TRUE(parseServerOptions(
        {"--host", "0.0.0.0", "--port", "0", "--db", "/tmp/s.sqlite", "--message", "NEW SHIPS", "--ads", "1"}, &o,
        &error))
        << error;
    EXPECT_EQ(o.host, "0.0.0.0");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.db, "/tmp/s.sqlite");
    EXPECT_EQ(o.message, "NEW SHIPS");
    EXPECT_TRUE(o.ads);
    EXPECT_FALSE(o.help);
    ASSERT_TRUE(parseServerOptions({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
}

TEST(ServerOptions, BadValuesAreRefusedWithAReason) {
    const std::vector<std::string> bad[] = {
        {"--port"}, {"--port", "http"}, {"--port", "65536"}, {"--port", "-1"}, {"--port", "80a"}, {"--ads", "yes"},
        {"--ads"},  {"--db"},           {"--message"},       {"--verbose"},    {"8642"},
    };
    for (const auto& args : bad) {
        ServerOptions o;
        std::string error;
        EXPECT_FALSE(parseServerOptions(args, &o, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(ServerOptions, DatabaseDefaultsToTheUserDataFolder) {
    std::string saved_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/data/x", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(defaultDatabasePath(), "/data/x/halcyra-server/scores.sqlite");
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(defaultDatabasePath(), "/home/p/.local/share/halcyra-server/scores.sqlite");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(defaultDatabasePath(), "scores.sqlite");
    if (!saved_xdg.empty()) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
}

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

TEST(ServerProcess, ServesLogsEachRequestAndStopsCleanlyOnSignals) {
    support::TempDir dir;
    for (int signal_number : {SIGTERM, SIGINT}) {
        ServerProgram program(
            {"--port", "0", "--db", dir.file("new/folder/scores.sqlite"), "--message", "HI", "--ads", "1"});
        ASSERT_GT(program.pid(), 0);
        std::smatch listening = program.waitFor(std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)"), 10);
        ASSERT_FALSE(listening.empty()) << program.errors();
        int port = std::stoi(listening[1]);

        httplib::Client client("127.0.0.1", port);
        auto res = client.Get("/config");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->body.find("\"message\":\"HI\""), std::string::npos) << res->body;
        EXPECT_NE(res->body.find("\"display_advertising\":true"), std::string::npos) << res->body;
        EXPECT_FALSE(program.waitFor(std::regex("127\\.0\\.0\\.1 GET /config 200"), 5).empty()) << program.errors();

        kill(program.pid(), signal_number);
        EXPECT_EQ(program.exitCode(10), 0) << program.errors();
        EXPECT_NE(program.errors().find("stopping"), std::string::npos) << program.errors();
    }
}

TEST(ServerProcess, StartupFailuresExitWithAMessage) {
    support::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"--port", "many"}, 2, "--port needs a number"},
        {{"--db", dir.path()}, 1, "cannot open the score database"},  // a folder, not a file
    };
    for (const Case& c : cases) {
        ServerProgram program(c.args);
        EXPECT_EQ(program.exitCode(10), c.code) << c.args[0];
        EXPECT_FALSE(program.waitFor(std::regex(c.message), 5).empty()) << program.errors();
    }

    // A port already taken.
    ServerProgram first({"--port", "0", "--db", dir.file("a.sqlite")});
    std::smatch listening = first.waitFor(std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)"), 10);
    ASSERT_FALSE(listening.empty()) << first.errors();
    ServerProgram second({"--port", listening[1].str(), "--db", dir.file("b.sqlite")});
    EXPECT_EQ(second.exitCode(10), 1);
    EXPECT_FALSE(second.waitFor(std::regex("cannot listen"), 5).empty()) << second.errors();
}

}  // namespace
