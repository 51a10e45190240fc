// halcyra-server: serves the game's score tables and remote configuration until SIGINT or
// SIGTERM, or runs one operator command on the database.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "server/Database.h"
#include "server/OperatorCommands.h"
#include "server/ReplayCheck.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "server/ServerOptions.h"

namespace {

server::ServerSettings settingsFrom(const server::ServerOptions& options) {
    server::ServerSettings settings;
    settings.message = options.message;
    settings.display_advertising = options.ads;
    settings.log_requests = !options.quiet;
    settings.front.threads = options.threads;
    settings.front.per_address = options.per_address;
    settings.submit_rate = options.submit_rate;
    settings.submit_burst = options.submit_burst;
    settings.read_rate = options.read_rate;
    settings.read_burst = options.read_burst;
    settings.duplicate_window = options.duplicate_window;
    settings.first_day = options.first_day;
    settings.trust_forwarded_for = options.trust_forwarded_for;
    settings.show_unverified = options.show_unverified;
    // Each replay is re-played by a child of this very executable ("verify-replay").
    settings.verify.program = "/proc/self/exe";
    settings.verify.data_dirs = options.game_data.empty() ? server::defaultGameData() : options.game_data;
    settings.verify.cpu_seconds = options.verify_cpu;
    settings.verify_workers = options.verify_workers;
    settings.verify_queue = static_cast<size_t>(options.verify_queue);
    return settings;
}

int serve(const server::ServerOptions& options, server::ScoreStore& store, const std::string& db,
          const sigset_t& stop_signals) {
    server::ScoreServer http(store, settingsFrom(options));
    int port = http.bind(options.host, options.port);
    if (port < 0) {
        std::fprintf(stderr, "cannot listen on %s port %d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::fprintf(stderr, "halcyra-server listening on http://%s:%d (database %s, %lld runs)\n", options.host.c_str(),
                 port, db.c_str(), static_cast<long long>(store.count()));

    std::thread waiter([&] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        std::fprintf(stderr, "halcyra-server stopping (%s)\n", strsignal(signal_number));
        http.stop();
    });
    bool served = http.run();
    if (!served) kill(getpid(), SIGTERM);  // wake the waiter so it can be joined
    waiter.join();
    return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The server's own verifier process: one replay on standard input, its verdict on standard output.
    if (argc > 1 && std::strcmp(argv[1], "verify-replay") == 0) return server::runVerifyReplay({argv + 2, argv + argc});
    // Signals are taken by one waiting thread, so stopping runs as ordinary code; the mask is
    // set before any thread exists so that every thread inherits it.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client that hangs up is an error on its socket, not a reason to die

    server::ServerOptions options;
    std::string error;
    if (!server::parseServerOptions({argv + 1, argv + argc}, &options, &error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), server::serverUsage(argv[0]).c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", server::serverUsage(argv[0]).c_str());
        return 0;
    }

    std::string db = options.db.empty() ? server::defaultDatabasePath() : options.db;
    if (!server::isPostgresUrl(db)) {
        std::filesystem::path folder = std::filesystem::path(db).parent_path();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    }
    // An operator command writes one transaction at a time.
    size_t writers = options.command.empty() ? static_cast<size_t>(options.writers) : 1;
    auto store = server::ScoreStore::open(db, &error, writers);
    if (!store) {
        // A URL may carry a password: name only the kind of database.
        std::fprintf(stderr, "cannot open the score database %s: %s\n",
                     server::isPostgresUrl(db) ? "(postgresql)" : db.c_str(), error.c_str());
        return 1;
    }
    std::string shown = server::isPostgresUrl(db) ? "postgresql" : db;
    try {
        if (!options.command.empty())
            return server::runOperatorCommand(options, *store, server::systemClock(), stdout, stderr);
        return serve(options, *store, shown, stop_signals);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halcyra-server: %s\n", e.what());
        return 1;
    }
}
