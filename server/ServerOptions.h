#pragma once
// What halcyra-server was asked to do.
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    bool help = false;
    std::string host = "127.0.0.1";
    int port = 8642;
    std::string db;  // empty: defaultDatabasePath()
    std::string message;
    bool ads = false;
};

// Parses the command line (argv[0] excluded). False with `error` set on bad input.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions* options, std::string* error);

std::string serverUsage(const std::string& program);

// $XDG_DATA_HOME/halcyra-server/scores.sqlite, else ~/.local/share/halcyra-server/scores.sqlite,
// else scores.sqlite in the working directory.
std::string defaultDatabasePath();

}  // namespace server
