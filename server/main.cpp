// halcyra-server: serves the game's score tables and remote configuration until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "server/ServerOptions.h"

int main(int argc, char** argv) {
    // Signals are taken by one waiting thread, so stopping runs as ordinary code; the mask is
    // set before any thread exists so that every thread inherits it.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client that hangs up is the library's to handle, not a reason to die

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

    std::string db_path = options.db.empty() ? server::defaultDatabasePath() : options.db;
    std::filesystem::path folder = std::filesystem::path(db_path).parent_path();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    auto store = server::ScoreStore::open(db_path, &error);
    if (!store) {
        std::fprintf(stderr, "cannot open the score database %s: %s\n", db_path.c_str(), error.c_str());
        return 1;
    }

    server::ServerSettings settings;
    settings.message = options.message;
    settings.display_advertising = options.ads;
    server::ScoreServer http(*store, settings);
    int port = http.bind(options.host, options.port);
    if (port < 0) {
        std::fprintf(stderr, "cannot listen on %s port %d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::fprintf(stderr, "halcyra-server listening on http://%s:%d (database %s, %lld runs)\n", options.host.c_str(),
                 port, db_path.c_str(), static_cast<long long>(store->count()));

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
