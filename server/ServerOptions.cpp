/*
 * Turns command-line words into settings, or into one error message, and supplies the help text
 * and two default locations. The words are read left to right: an option takes its value from the
 * word after it, numbers go through strict parsers, and the result is written straight into the
 * caller's struct. At most one operator command is accepted among the options, with its operands
 * kept as text. The first error ends the parse. The default locations are worked out separately
 * from the parse, from the environment and from a list compiled in.
 */
#include "server/ServerOptions.h"

#include <cstdlib>
#include <map>
#include <type_traits>

#include "server/DayKey.h"

namespace server {

namespace {

// Accepts plain decimal digits only, so a sign, a space or a fraction is refused; `value` is left
// alone on failure.
bool parseCount(const std::string& text, long long max, long long* value) {
    // The limit of 12 digits keeps atoll() far from overflow, whose result would be undefined. It
    // counts leading zeros too: "007" gives 7, but thirteen zeros are refused.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    long long v = std::atoll(text.c_str());
    if (v > max) return false;
    *value = v;
    return true;
}

// Takes what strtod() takes, so "0.5" and "1e3" both pass, as long as nothing follows the number.
bool parseRate(const std::string& text, double* value) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, because strtod() then leaves `end` on the terminator as if
    // all had been read. Writing !(v >= 0) instead of v < 0 also refuses NaN, and the upper bound
    // refuses infinity.
    if (text.empty() || *end != '\0' || !(v >= 0) || v > 1e6) return false;
    *value = v;
    return true;
}

// Operator commands and how many words follow each.
const std::map<std::string, size_t> kCommands = {
    {"list", 0},  {"hide", 1}, {"show", 1},  {"delete", 1}, {"ban", 2},
    {"unban", 2}, {"bans", 0}, {"prune", 1}, {"backup", 1},
};

}  // namespace

// `args` must not include the program name, since parsing starts at index 0. Settings that are not
// mentioned keep what the caller put in `options`, and a repeated option overwrites its earlier
// value, except --game-data. On false, `error` is set and `options` may already be partly changed.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions* options, std::string* error) {
    ServerOptions& o = *options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string text;
        // Moves `i` on to the value, so the loop's own step then goes past it. `arg` stays bound
        // to the option's word, which is why messages can still name the option afterwards. The
        // next word is taken whatever it looks like, even when it starts with "--".
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        // Works for a field of whichever integer type `out` points to; `max` must fit that type,
        // as the cast does not check it.
        auto count = [&](long long max, auto* out) {
            long long v = 0;
            if (!value(&text)) return false;
            if (!parseCount(text, max, &v)) {
                *error = arg + " needs a number from 0 to " + std::to_string(max) + ", not '" + text + "'";
                return false;
            }
            *out = static_cast<std::remove_pointer_t<decltype(out)>>(v);
            return true;
        };
        auto rate = [&](double* out) {
            if (!value(&text)) return false;
            if (!parseRate(text, out)) {
                *error = arg + " needs a number of at least 0, not '" + text + "'";
                return false;
            }
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--host") {
            ok = value(&o.host);
        } else if (arg == "--port") {
            ok = count(65535, &o.port);
        } else if (arg == "--db") {
            ok = value(&o.db);
        } else if (arg == "--message") {
            ok = value(&o.message);
        } else if (arg == "--ads") {
            if (!value(&text)) return false;
            // Compared as text, so "01" is refused, though parseCount() would read it as 1.
            if (text != "0" && text != "1") {
                *error = "--ads needs 0 or 1, not '" + text + "'";
                return false;
            }
            o.ads = text == "1";
        } else if (arg == "--threads") {
            // parseCount() lets 0 through, so the lower bound is tested here. The comma expression
            // sets the message and yields false; when count() itself fails, && stops before it and
            // count()'s message stays.
            ok = count(256, &o.threads) && (o.threads > 0 || (*error = "--threads needs at least 1", false));
        } else if (arg == "--writers") {
            // The same limit as ScoreStore::kMaxWriters and the one in the usage text, so the
            // three have to change together.
            ok = count(32, &o.writers) && (o.writers > 0 || (*error = "--writers needs at least 1", false));
        } else if (arg == "--per-address") {
            ok = count(1000000, &o.per_address);
        } else if (arg == "--submit-rate") {
            ok = rate(&o.submit_rate);
        } else if (arg == "--submit-burst") {
            ok = rate(&o.submit_burst);
        } else if (arg == "--read-rate") {
            ok = rate(&o.read_rate);
        } else if (arg == "--read-burst") {
            ok = rate(&o.read_burst);
        } else if (arg == "--duplicate-window") {
            // At most a year, 31,536,000 seconds; the LL suffix makes the product long long, as
            // count() expects.
            ok = count(365LL * 24 * 3600, &o.duplicate_window);
        } else if (arg == "--first-day") {
            ok = value(&o.first_day) &&
                 (dayStart(o.first_day) || (*error = "--first-day needs a date YYYY-MM-DD", false));
        } else if (arg == "--trust-forwarded-for") {
            o.trust_forwarded_for = true;
        } else if (arg == "--verified-only") {
            o.show_unverified = false;
        } else if (arg == "--game-data") {
            // Each use appends, so directories keep their command-line order.
            ok = value(&text);
            o.game_data.push_back(text);
        } else if (arg == "--verify-workers") {
            ok = count(256, &o.verify_workers) &&
                 (o.verify_workers > 0 || (*error = "--verify-workers needs at least 1", false));
        } else if (arg == "--verify-queue") {
            ok = count(1000000, &o.verify_queue);
        } else if (arg == "--verify-cpu") {
            // rate() alone would allow anything from 0 to 1e6; this narrows it to the range the
            // message gives.
            ok = rate(&o.verify_cpu) && ((o.verify_cpu >= 0.01 && o.verify_cpu <= 3600) ||
                                         (*error = "--verify-cpu needs seconds from 0.01 to 3600", false));
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--name") {
            ok = value(&o.name);
        } else if (arg == "--address") {
            ok = value(&o.address);
        } else if (arg == "--limit") {
            ok = count(1000000, &o.limit);
        } else if (o.command.empty() && kCommands.count(arg)) {
            // Only the first command word gets here. With `command` set, a second one falls
            // through to the unknown-option error.
            o.command = arg;
            size_t words = kCommands.at(arg);
            // The last operand would be at i + words, which must be a valid index: "ban name"
            // alone gives 0 + 2 >= 2 and fails, while "ban name Bob" gives 2 >= 3 and passes.
            if (words > 0 && i + words >= args.size()) {
                *error = arg + " needs " + std::to_string(words) + (words == 1 ? " value" : " values");
                return false;
            }
            // Operands are taken as they are, so a value that looks like an option is not parsed
            // as one. Numbers among them, such as an ID or DAYS, are not checked here.
            for (size_t k = 0; k < words; ++k) o.operands.push_back(args[++i]);
        } else {
            *error = "unknown option '" + arg + "'";
            return false;
        }
        if (!ok) return false;
    }
    // operands[0] exists here, because both commands were accepted only with two words following.
    if ((o.command == "ban" || o.command == "unban") && o.operands[0] != "name" && o.operands[0] != "address") {
        *error = o.command + " needs 'name' or 'address' first, not '" + o.operands[0] + "'";
        return false;
    }
    return true;
}

// The defaults and limits in this text are typed by hand, so a change to an option's range or
// default has to be repeated here.
std::string serverUsage(const std::string& program) {
    return "Usage: " + program +
           " [options]            serve the game's score tables and configuration\n"
           "       " +
           program +
           " COMMAND [options]    change or inspect the database (safe while servers run)\n"
           "\n"
           "Serving:\n"
           "  --host ADDRESS          address to listen on (default 127.0.0.1)\n"
           "  --port N                port to listen on (default 8642; 0 picks a free one)\n"
           "  --db FILE|URL           SQLite file, or postgresql://user@host/db for PostgreSQL shared by\n"
           "                          several servers (default $XDG_DATA_HOME/halcyra-server/scores.sqlite)\n"
           "  --message TEXT          message for the game's main menu (default none)\n"
           "  --ads 0|1               whether the game may show advertisements (default 0)\n"
           "  --threads N             threads serving connections (default 2)\n"
           "  --writers N             PostgreSQL only: submission batches written at once, each on a\n"
           "                          connection of its own (default 1, at most 32; SQLite writes one)\n"
           "  --per-address N         open connections allowed from one address (default 64)\n"
           "  --submit-rate R         runs per second one address may send, after a burst (default 0.1)\n"
           "  --submit-burst N        runs one address may send at once (default 20)\n"
           "  --read-rate R           table, page and config reads per second per address (default 5)\n"
           "  --read-burst N          reads one address may make at once (default 120); rate 0: no limit\n"
           "  --duplicate-window S    the same body again within S seconds is stored once (default 86400)\n"
           "  --first-day YYYY-MM-DD  no daily run of an earlier day is taken (default: the day the\n"
           "                          database was first used)\n"
           "  --trust-forwarded-for   behind a proxy: the client is the last X-Forwarded-For address\n"
           "  --quiet                 no log line per request\n"
           "\n"
           "Replays (sent after a run with POST /replays/ID, re-played by a pool of workers):\n"
           "  --verified-only         weekly and all-time tables show only verified runs (the daily\n"
           "                          table always does)\n"
           "  --game-data DIR         the game's assets and data catalogues; repeat for a search path\n"
           "                          (default the installed game's, then the source tree's)\n"
           "  --verify-workers N      replays re-played at once, one process each (default 2)\n"
           "  --verify-queue N        replays waiting beyond those; more are refused with 503 (default 256)\n"
           "  --verify-cpu S          seconds of one core a replay may take, fractions allowed (default 30)\n"
           "\n"
           "Commands:\n"
           "  list [--name N] [--address A] [--limit N]   newest runs first, with id, address, hidden, replay\n"
           "  hide ID | show ID       take a run off the tables, or put it back\n"
           "  delete ID               remove a run for good\n"
           "  ban name|address VALUE  refuse that name's or address's runs and hide those stored\n"
           "  unban name|address VALUE, bans   lift a ban; list the bans\n"
           "  prune DAYS              delete runs older than DAYS days that are in no table's top 100\n"
           "  backup FILE             online copy of a SQLite database (PostgreSQL: use pg_dump)\n"
           "\n"
           "Endpoints: GET /config, GET and POST /allscores (the game), POST /replays/ID?key=KEY (the\n"
           "run's replay), GET /replays/ID (a verified replay), GET / (leaderboard page),\n"
           "GET /healthz, GET /metrics (Prometheus). SIGINT or SIGTERM stops the server.\n"
           "  --help                  this text\n";
}

// Splits the compiled-in, colon-separated list, keeping its order; an empty list gives no
// directories.
std::vector<std::string> defaultGameData() {
    std::vector<std::string> dirs;
    std::string list = HALCYRA_GAME_DATA_DIRS;
    // `<=` together with at = end + 1 ends the loop after the last piece, which has no colon
    // behind it. For "a::b", `at` goes 0, 2, 3, 5 and the pieces kept are "a" and "b".
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        // Skips the empty pieces that doubled, leading or trailing colons leave.
        if (end > at) dirs.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return dirs;
}

// Only builds the path; no directory is created here. With HOME=/home/u and no XDG_DATA_HOME it is
// /home/u/.local/share/halcyra-server/scores.sqlite.
std::string defaultDatabasePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // A variable that is set but empty counts as unset; otherwise the path would start at the root
    // directory. With neither variable, the file is relative to the working directory.
    if (xdg && *xdg)
        base = xdg;
    else if (home && *home)
        base = std::string(home) + "/.local/share";
    else
        return "scores.sqlite";
    return base + "/halcyra-server/scores.sqlite";
}

}  // namespace server
