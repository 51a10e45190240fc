#pragma once
// What halcyra-server was asked to do: serve (no command), or one operator command.
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    bool help = false;
    std::string command;  // "", "list", "hide", "show", "delete", "ban", "unban", "bans", "prune", "backup"
    std::vector<std::string> operands;  // the command's words after it
    std::string host = "127.0.0.1";
    int port = 8642;
    std::string db;  // empty: defaultDatabasePath(); or a postgresql:// URL
    std::string message;
    bool ads = false;
    int threads = 2;
    int writers = 1;  // PostgreSQL transactions written at once; a SQLite file always has one
    int per_address = 64;
    double submit_rate = 0.1, submit_burst = 20;
    double read_rate = 5, read_burst = 120;
    long long duplicate_window = 24 * 60 * 60;
    std::string first_day;
    bool trust_forwarded_for = false;
    bool quiet = false;
    bool show_unverified = true;  // --verified-only clears it
    std::vector<std::string> game_data;  // empty: defaultGameData()
    int verify_workers = 2;
    int verify_queue = 256;
    double verify_cpu = 30;  // seconds of one core per replay
    // list filters
    std::string name, address;
    int limit = 50;
};

// Parses the command line (argv[0] excluded). False with `error` set on bad input.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions* options, std::string* error);

std::string serverUsage(const std::string& program);

// $XDG_DATA_HOME/halcyra-server/scores.sqlite, else ~/.local/share/halcyra-server/scores.sqlite,
// else scores.sqlite in the working directory.
std::string defaultDatabasePath();

// Where the installed game keeps its data, then the source tree's folders.
std::vector<std::string> defaultGameData();

}  // namespace server
