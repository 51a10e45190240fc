// halcyra-server as a program: its options, the executable started, asked and stopped, and its
// operator commands.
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

#include "server/ScoreStore.h"
#include "server/ServerOptions.h"
#include "server_fixture.h"
#include "support/ServerProgram.h"
#include "support/TempDir.h"

using namespace server;
using support::listeningPort;
using support::ServerProgram;

// Tests the server from the outside in: first the option parser called in-process, then the
// executable run as a child process. The process tests mostly start it on port 0, take the real
// port from what it prints, talk to it over HTTP or raw sockets, and judge it by exit code and
// output. Operator commands run as further processes on the same database file while the server is
// up, so their effect is checked through the server's own answers.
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

    // Parses into the same object as the defaults above, so each given option has to overwrite a
    // value already there.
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

// Options with a value are mixed with the bare flags --trust-forwarded-for and --quiet, which must
// not swallow the item after them. Without a command word, command stays empty.
TEST(ServerOptions, LimitsAndOperatorCommands) {
    ServerOptions o;
    std::string error;
    ASSERT_TRUE(parseServerOptions({"--threads",
                                    "4",
                                    "--writers",
                                    "3",
                                    "--per-address",
                                    "10",
                                    "--submit-rate",
                                    "0.5",
                                    "--submit-burst",
                                    "3",
                                    "--read-rate",
                                    "0",
                                    "--read-burst",
                                    "7",
                                    "--duplicate-window",
                                    "60",
                                    "--first-day",
                                    "2026-01-31",
                                    "--trust-forwarded-for",
                                    "--quiet"},
                                   &o, &error))
        << error;
    EXPECT_EQ(o.threads, 4);
    EXPECT_EQ(o.writers, 3);
    EXPECT_EQ(o.per_address, 10);
    EXPECT_DOUBLE_EQ(o.submit_rate, 0.5);
    EXPECT_DOUBLE_EQ(o.submit_burst, 3);
    EXPECT_DOUBLE_EQ(o.read_rate, 0);
    EXPECT_DOUBLE_EQ(o.read_burst, 7);
    EXPECT_EQ(o.duplicate_window, 60);
    EXPECT_EQ(o.first_day, "2026-01-31");
    EXPECT_TRUE(o.trust_forwarded_for);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.command, "");

    ServerOptions c;
    // The first bare word becomes the command and the words after it its operands. A fresh object
    // is used so that nothing set by the earlier parse can satisfy these checks.
    ASSERT_TRUE(parseServerOptions({"--db", "x.sqlite", "ban", "address", "10.1.2.3"}, &c, &error)) << error;
    EXPECT_EQ(c.command, "ban");
    EXPECT_EQ(c.operands, (std::vector<std::string>{"address", "10.1.2.3"}));
    ServerOptions l;
    // Here the options follow the command word and must be read as options, not as operands.
    ASSERT_TRUE(parseServerOptions({"list", "--name", "ACE", "--limit", "5"}, &l, &error)) << error;
    EXPECT_EQ(l.command, "list");
    EXPECT_EQ(l.name, "ACE");
    EXPECT_EQ(l.limit, 5);
}

// The cases sit on the edges: 65536 is one past the highest TCP port, "80a" starts as a valid
// number, 33 writers is too many, and 2026-02-30 has the right shape but is no real day. Others
// lack a value or an operand, or use an unknown word.
TEST(ServerOptions, BadValuesAreRefusedWithAReason) {
    const std::vector<std::string> bad[] = {
        {"--port"},
        {"--port", "http"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--port", "80a"},
        {"--ads", "yes"},
        {"--ads"},
        {"--db"},
        {"--message"},
        {"--verbose"},
        {"8642"},
        {"--threads", "0"},
        {"--writers", "0"},
        {"--writers", "33"},
        {"--submit-rate", "-1"},
        {"--read-rate", "fast"},
        {"--first-day", "2026-02-30"},
        {"hide"},
        {"ban", "name"},
        {"ban", "colour", "red"},
        {"prune"},
        {"backup"},
    };
    for (const auto& args : bad) {
        // Made anew for each case, so a reason left by the previous one can't hide a silent
        // refusal.
        ServerOptions o;
        std::string error;
        EXPECT_FALSE(parseServerOptions(args, &o, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(ServerOptions, DatabaseDefaultsToTheUserDataFolder) {
    // Copied into strings at once, because the setenv calls below may invalidate the pointers
    // getenv returned. The environment belongs to the whole process, so later tests would
    // otherwise see these paths.
    std::string saved_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/data/x", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(defaultDatabasePath(), "/data/x/halcyra-server/scores.sqlite");
    // An empty XDG_DATA_HOME counts as unset, so the path falls back to HOME; with neither
    // variable, it is a bare file name in the working directory.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(defaultDatabasePath(), "/home/p/.local/share/halcyra-server/scores.sqlite");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(defaultDatabasePath(), "scores.sqlite");
    if (!saved_xdg.empty()) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
}

TEST(ServerProcess, ServesLogsEachRequestAndStopsCleanlyOnSignals) {
    support::TempDir dir;
    // Both passes use one database path: the first starts with its folders missing, the second
    // finds the file left by the first.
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
        // Waits for the log line instead of searching once, since it may reach the pipe after the
        // client already has its answer. Time and latency vary, so only their characters are
        // matched.
        EXPECT_FALSE(program
                         .waitFor(std::regex("time=[0-9T:Z-]+ address=127\\.0\\.0\\.1 method=\"GET\" "
                                             "path=\"/config\" status=200 latency_ms=[0-9.]+\n"),
                                  5)
                         .empty())
            << program.errors();

        kill(program.pid(), signal_number);
        // Code 0 means the server handled the signal and returned by itself; being killed by it
        // would give 128 plus the signal number.
        EXPECT_EQ(program.exitCode(10), 0) << program.errors();
        EXPECT_NE(program.errors().find("stopping"), std::string::npos) << program.errors();
    }
}

// Runs halcyra-server to its end with `args`; its exit code and everything it printed.
std::pair<int, std::string> runToEnd(const std::string& args) {
    // The shell splits `args` at spaces, so paths in it must contain none. Error output is merged
    // into the same pipe, which lets callers compare messages from either stream.
    std::string command = std::string(HALCYRA_SERVER_EXE) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    char buffer[1024];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    // pclose waits for the command and yields a wait status, not an exit code. The -1 stands for a
    // run that didn't exit normally, as it does above for a pipe that couldn't be opened.
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ServerProcess, StopsWithinTwoSecondsWhateverClientsDo) {
    support::TempDir dir;
    ServerProgram program({"--port", "0", "--db", dir.file("s.sqlite"), "--quiet"});
    int port = listeningPort(program);
    ASSERT_GT(port, 0) << program.errors();
    // Idle sockets, a header trickling in, and a chunked upload that never ends.
    std::vector<int> clients;
    for (int i = 0; i < 200; ++i) clients.push_back(server_test::connectTo(port, "127.0.0.5"));
    for (int i = 0; i < 50; ++i) {
        int sock = server_test::connectTo(port);
        // MSG_NOSIGNAL keeps a connection closed by the server from raising SIGPIPE, which would
        // kill the test process. The eight bytes end inside the request line.
        send(sock, "GET /con", 8, MSG_NOSIGNAL);
        clients.push_back(sock);
    }
    int upload = server_test::connectTo(port);
    // The chunk size is hexadecimal: 10 announces 16 bytes, but "name=" delivers five, so the
    // server is left waiting for eleven more.
    std::string head = "POST /allscores HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nname=";
    send(upload, head.data(), head.size(), MSG_NOSIGNAL);
    clients.push_back(upload);
    // Gives the server 200 ms to accept the connections and start reading, so that the signal
    // finds it busy with them.
    usleep(200000);

    auto before = std::chrono::steady_clock::now();
    kill(program.pid(), SIGTERM);
    // Waits longer than the two seconds allowed, so a slow stop is still measured and reported
    // with its real duration.
    int code = program.exitCode(5);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(code, 0) << program.errors();
    EXPECT_LT(took, 2.0);
    // Closed only after the exit was timed; closing earlier would end the stalled requests and
    // make stopping easy.
    for (int sock : clients) close(sock);
}

TEST(ServerProcess, OperatorCommandsWorkBesideARunningServer) {
    support::TempDir dir;
    std::string db = dir.file("s.sqlite");
    ServerProgram program({"--port", "0", "--db", db, "--quiet"});
    int port = listeningPort(program);
    ASSERT_GT(port, 0) << program.errors();
    httplib::Client client("127.0.0.1", port);
    for (const char* name : {"ACE", "BOB"}) {
        server_test::Played run;
        run.name = name;
        auto res = client.Post("/allscores", server_test::body(run), "text/plain");
        ASSERT_TRUE(res && res->status == 200);
    }
    // Asks the running server anew on each call and joins the all-time names, each followed by a
    // space. It dereferences the answer unchecked, so the server must be up.
    auto names = [&] {
        std::string shown;
        Json::Value tables = server_test::parse(client.Get("/allscores")->body);
        for (const auto& row : tables["alltime"]) shown += row["name"].asString() + " ";
        return shown;
    };
    ASSERT_EQ(names(), "ACE BOB ");

    auto [code, listed] = runToEnd("list --db " + db);
    EXPECT_EQ(code, 0) << listed;
    std::smatch ace;
    // Captures the first column of ACE's row as the run's id for the commands below. The test sets
    // nothing but the name, so the other run values come from the defaults of Played.
    ASSERT_TRUE(std::regex_search(
        listed, ace, std::regex("\n([0-9]+) +[0-9T:Z-]+ +ACE +3 +1500 +2\\.50 +- +127\\.0\\.0\\.1 +no +-\n")))
        << listed;
    std::string id = ace[1];
    EXPECT_EQ(runToEnd("list --name BOB --db " + db).second.find("ACE"), std::string::npos);

    // From here each command changes the file from another process, and the next names() must
    // already show it: the server may not keep answering from an older table.
    EXPECT_EQ(runToEnd("hide " + id + " --db " + db), std::make_pair(0, "hid run " + id + "\n"));
    EXPECT_EQ(names(), "BOB ");
    EXPECT_EQ(runToEnd("show " + id + " --db " + db).first, 0);
    EXPECT_EQ(names(), "ACE BOB ");
    EXPECT_EQ(runToEnd("ban name BOB --db " + db).first, 0);
    EXPECT_EQ(names(), "ACE ");
    EXPECT_EQ(runToEnd("bans --db " + db).second, "name BOB\n");
    EXPECT_EQ(runToEnd("unban name BOB --db " + db).first, 0);
    // The ban is already gone, so the same command now finds nothing to remove and exits with 1.
    // The repeated delete below follows the same rule.
    EXPECT_EQ(runToEnd("unban name BOB --db " + db).first, 1);
    EXPECT_EQ(runToEnd("delete " + id + " --db " + db).first, 0);
    EXPECT_EQ(runToEnd("delete " + id + " --db " + db), std::make_pair(1, "no run " + id + "\n"));
    // Three days is refused as a usage error with code 2, while 30 is accepted and removes
    // nothing, as the runs were posted moments ago.
    EXPECT_EQ(runToEnd("prune 3 --db " + db).first, 2);
    EXPECT_EQ(runToEnd("prune 30 --db " + db), std::make_pair(0, std::string("pruned 0 runs older than 30 days\n")));

    std::string copy = dir.file("backup.sqlite");
    EXPECT_EQ(runToEnd("backup " + copy + " --db " + db).first, 0);
    std::string error;
    auto backup = server::ScoreStore::open(copy, &error);
    ASSERT_TRUE(backup) << error;
    // ACE was deleted and BOB's ban lifted, so the copy holds exactly one run.
    EXPECT_EQ(backup->count(), 1);
    EXPECT_EQ(backup->list({}).at(0).name, "BOB");

    auto [help_code, help] = runToEnd("--help");
    EXPECT_EQ(help_code, 0);
    for (const char* word : {"list", "hide ID", "show ID", "delete ID", "ban name|address", "unban", "bans",
                             "prune DAYS", "backup FILE", "--db", "postgresql://", "--submit-rate", "--read-rate",
                             "--per-address", "--threads", "--writers", "/healthz", "/metrics", "SIGTERM"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(ServerProcess, StartupFailuresExitWithAMessage) {
    support::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // The codes tell the two kinds of failure apart: 2 for arguments that don't parse, 1 for a
    // valid command line whose start fails.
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
    // Takes the port `first` is still holding, but a database of its own, so the port is the one
    // thing they contend for.
    ServerProgram second({"--port", listening[1].str(), "--db", dir.file("b.sqlite")});
    EXPECT_EQ(second.exitCode(10), 1);
    EXPECT_FALSE(second.waitFor(std::regex("cannot listen"), 5).empty()) << second.errors();
}

}  // namespace
