/*
 * Carries out one operator command against the score store and reports it as text.
 * runOperatorCommand compares the command name with each known one in turn, and every matching
 * branch returns, so the final message is reached only by an unknown name. Exit code 0 means done,
 * 1 that the named run or ban was not found, and 2 that the command or its argument was unusable.
 * Operands are indexed without a check here, so the caller must supply as many as the command
 * takes.
 */
#include "server/OperatorCommands.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace server {

namespace {

// Accepts digits only, so signs and spaces are refused. The limit of 18 digits keeps the largest
// input, 999999999999999999, within 64 bits, so atoll cannot overflow. `*id` is left untouched on
// failure.
bool parseId(const std::string& text, std::int64_t* id) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *id = std::atoll(text.c_str());
    return true;
}

// Formats Unix seconds in UTC, so the output does not depend on the machine's time zone: 0 gives
// 1970-01-01T00:00:00Z.
std::string stamp(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

const char* replayStateName(ReplayState state) {
    switch (state) {
    case ReplayState::Verified:
        return "verified";
    case ReplayState::Rejected:
        return "rejected";
    case ReplayState::Checking:
        return "pending";
    default:
        return "-";
    }
}

void list(const ServerOptions& o, ScoreStore& store, std::FILE* out) {
    std::fprintf(out, "%-8s %-20s %-16s %6s %10s %9s %-10s %-15s %-6s %s\n", "id", "submitted", "name", "level", "score",
                 "minutes", "daily", "address", "hidden", "replay");
    // The widths repeat those of the heading above and must change with them. Empty daily and
    // address fields print as "-" so that a row keeps its number of columns.
    for (const ListedRun& r : store.list({o.name, o.address, o.limit}))
        std::fprintf(out, "%-8lld %-20s %-16s %6d %10d %9.2f %-10s %-15s %-6s %s\n", static_cast<long long>(r.id),
                     stamp(r.submitted_at).c_str(), r.name.c_str(), r.level, r.score, r.time_played,
                     r.daily.empty() ? "-" : r.daily.c_str(), r.address.empty() ? "-" : r.address.c_str(),
                     r.hidden ? "yes" : "no", replayStateName(r.replay));
}

}  // namespace

int runOperatorCommand(const ServerOptions& o, ScoreStore& store, std::int64_t now, std::FILE* out, std::FILE* err) {
    const std::string& command = o.command;
    if (command == "list") {
        list(o, store, out);
        return 0;
    }
    if (command == "bans") {
        for (const Ban& ban : store.bans()) std::fprintf(out, "%s %s\n", ban.kind.c_str(), ban.value.c_str());
        return 0;
    }
    if (command == "ban" || command == "unban") {
        Ban ban{o.operands[0], o.operands[1]};
        if (command == "ban") {
            store.ban(ban);
            std::fprintf(out, "banned %s %s\n", ban.kind.c_str(), ban.value.c_str());
            return 0;
        }
        bool lifted = store.unban(ban);
        // `lifted` picks the stream and the format together; both formats take the same two
        // strings.
        std::fprintf(lifted ? out : err, lifted ? "unbanned %s %s\n" : "no ban of %s %s\n", ban.kind.c_str(),
                     ban.value.c_str());
        return lifted ? 0 : 1;
    }
    if (command == "hide" || command == "show" || command == "delete") {
        std::int64_t id = 0;
        if (!parseId(o.operands[0], &id)) {
            std::fprintf(err, "%s needs a run id, not '%s'\n", command.c_str(), o.operands[0].c_str());
            return 2;
        }
        // Hide and show share one call that differs only in the flag. A false result from either
        // call is reported as a missing run.
        bool done = command == "delete" ? store.remove(id) : store.setHidden(id, command == "hide");
        if (!done) {
            std::fprintf(err, "no run %lld\n", static_cast<long long>(id));
            return 1;
        }
        std::fprintf(out, "%s run %lld\n",
                     command == "delete" ? "deleted"
                     : command == "hide" ? "hid"
                                         : "showed",
                     static_cast<long long>(id));
        return 0;
    }
    if (command == "prune") {
        std::int64_t days = 0;
        // The weekly table reaches back seven days; younger runs are never pruned.
        if (!parseId(o.operands[0], &days) || days < 7 || days > 100000) {
            std::fprintf(err, "prune needs a number of days of at least 7, not '%s'\n", o.operands[0].c_str());
            return 2;
        }
        // The cutoff is a time in seconds: 7 days puts it 604800 before `now`. The upper bound on
        // days keeps the product small, at most 8640000000.
        std::int64_t gone = store.prune(now - days * 24 * 60 * 60, 100);
        std::fprintf(out, "pruned %lld runs older than %lld days\n", static_cast<long long>(gone),
                     static_cast<long long>(days));
        return 0;
    }
    if (command == "backup") {
        // Success is printed only after the call returns; an exception from it passes through to
        // the caller.
        store.backup(o.operands[0]);
        std::fprintf(out, "backed up to %s\n", o.operands[0].c_str());
        return 0;
    }
    std::fprintf(err, "unknown command '%s'\n", command.c_str());
    return 2;
}

}  // namespace server
