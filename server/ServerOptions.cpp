#include "server/ServerOptions.h"

#include <cstdlib>

namespace server {

namespace {

bool parsePort(const std::string& text, int* port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    int value = std::atoi(text.c_str());
    if (value > 65535) return false;
    *port = value;
    return true;
}

}  // namespace

bool parseServerOptions(const std::vector<std::string>& args, ServerOptions* options, std::string* error) {
    ServerOptions& o = *options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--host") {
            if (!value(&o.host)) return false;
        } else if (arg == "--port") {
            if (!value(&text)) return false;
            if (!parsePort(text, &o.port)) {
                *error = "--port needs a number from 0 to 65535, not '" + text + "'";
                return false;
            }
        } else if (arg == "--db") {
            if (!value(&o.db)) return false;
        } else if (arg == "--message") {
            if (!value(&o.message)) return false;
        } else if (arg == "--ads") {
            if (!value(&text)) return false;
            if (text != "0" && text != "1") {
                *error = "--ads needs 0 or 1, not '" + text + "'";
                return false;
            }
            o.ads = text == "1";
        } else {
            *error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

std::string serverUsage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "The Halcyra score server: online score tables and the game's remote configuration.\n"
           "  --host ADDRESS     address to listen on (default 127.0.0.1)\n"
           "  --port N           port to listen on (default 8642; 0 picks a free one)\n"
           "  --db FILE          SQLite database of the scores (default\n"
           "                     $XDG_DATA_HOME/halcyra-server/scores.sqlite)\n"
           "  --message TEXT     message for the game's main menu (default none)\n"
           "  --ads 0|1          whether the game may show advertisements (default 0)\n"
           "  --help             this text\n";
}

std::string defaultDatabasePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg && *xdg)
        base = xdg;
    else if (home && *home)
        base = std::string(home) + "/.local/share";
    else
        return "scores.sqlite";
    return base + "/halcyra-server/scores.sqlite";
}

}  // namespace server
