#pragma once
// The three tables, the bans and the reply built from them, kept per server instance and
// rebuilt only when the store's revision moves (a submit, hide, delete or ban by any instance
// or operator command), the day changes, or the oldest weekly run leaves the week.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/RevisionWatch.h"
#include "server/ScoreStore.h"

namespace server {

constexpr std::int64_t kWeekSeconds = 7 * 24 * 60 * 60;

// One table's rows, each also as its reply text after the "c" member, written once.
struct RankedTable {
    std::vector<ScoreEntry> entries;
    std::vector<std::string> rows;  // ,"level":3,"name":"ACE","score":1500}
};

struct Tables {
    std::string day;
    RankedTable weekly, alltime, daily;
    // The GET /allscores reply (no row marked as the requester's) and the public leaderboard
    // page, each written when first asked for: tables ranked in under a stream of submissions
    // are often replaced before anyone reads them.
    const std::string& json() const;
    const std::string& page() const;

private:
    friend std::string tablesJson(const Tables&, std::int64_t, const std::string&);
    mutable std::once_flag json_once_, page_once_;
    mutable std::string json_, page_;
    mutable size_t weekly_at_ = 0;  // where json_'s weekly member begins
};

class TableCache {
public:
    // `verified_only`: the weekly and all-time tables leave out runs whose replay was not
    // verified (the daily table always does). `watch`, for a database on another server, tells
    // the newest revision without a round trip.
    TableCache(ScoreStore& store, int table_size, bool verified_only = false, const RevisionWatch* watch = nullptr)
        : store_(store), table_size_(table_size), verified_only_(verified_only), watch_(watch) {}

    // The tables as of `now` (Unix seconds); one revision read when nothing changed.
    std::shared_ptr<const Tables> get(std::int64_t now);
    // The tables when that costs no wait on another server: from the cache when neither the
    // watch nor this process's own store has seen a newer revision, by get() without a watch
    // (a local file); else null. Another instance's change shows once its notification is in.
    std::shared_ptr<const Tables> known(std::int64_t now);
    // Tables that hold every change up to the committed `revision`: the cached ones without a
    // database read when they already do. With a watch that has not heard of `revision` yet,
    // waits a moment for it: its news may rank the change in without a read.
    std::shared_ptr<const Tables> atLeast(std::int64_t revision, std::int64_t now);
    // The cached tables when they hold `revision` and are current at `now`, else null.
    std::shared_ptr<const Tables> cached(std::int64_t revision, std::int64_t now);
    // The commit that made `revision` stored the runs `added` (at `now`) and changed nothing
    // else. When the cached tables are those of the revision before it, the new ones are them
    // with `added` ranked in, without a database read. A change whose revision before it is
    // still to come (another writer's commit, told a moment later) is kept and ranked in after
    // it. Null while the cached tables do not hold `revision`: atLeast() then reads them.
    std::shared_ptr<const Tables> add(std::int64_t revision, std::int64_t now, const std::vector<ScoreEntry>& added);
    // What the watch heard (RevisionWatch::Heard): a committed revision, with what it added
    // when that is known. Ranked in as add() does, in revision order.
    void heard(std::int64_t revision, const std::vector<ScoreEntry>* added);

    // Times the tables were read from the database so far.
    long builds() const { return builds_; }

private:
    struct Entry {
        std::shared_ptr<const Tables> tables;
        std::int64_t revision = -1;
        std::int64_t built = 0;  // the `now` the tables are as of
        std::int64_t expires = 0;  // the first second the weekly table differs
    };
    struct Change {
        std::int64_t now = 0;
        std::vector<ScoreEntry> added;
    };
    bool fresh(std::int64_t revision, const std::string& day, std::int64_t now) const;
    bool current(std::int64_t now) const;
    std::shared_ptr<const Tables> cachedHeld(std::int64_t revision, std::int64_t now) const;  // mutex_ held
    // The tables as the database holds them now, with the revision they are as of; with rebuild_ held.
    Entry build(std::int64_t now);
    // With rebuild_ held: the new cached tables, then the waiting changes that follow them.
    std::shared_ptr<const Tables> publish(Entry entry);
    // With rebuild_ held: `change` ranked into the cached tables of the revision before it; null when they are not.
    std::shared_ptr<const Tables> rankIn(std::int64_t revision, const Change& change);
    // Keeps `change` until the cached tables reach the revision before it.
    void keep(std::int64_t revision, Change change);
    // With rebuild_ held: ranks in the kept changes that follow the cached tables, in order.
    void catchUp();
    // catchUp() unless another thread holds rebuild_; that one calls drain() after letting go.
    void drain();
    // Whether any of `added` submitted at or after `since` would be one of `table`'s rows.
    bool enters(const RankedTable& table, const std::vector<ScoreEntry>& added, std::int64_t since) const;
    // `table` with those of `added` submitted at or after `since`.
    RankedTable ranked(const RankedTable& table, const std::vector<ScoreEntry>& added, std::int64_t since) const;
    static Entry entryOf(std::shared_ptr<Tables> tables, std::int64_t revision, std::int64_t now);

    ScoreStore& store_;
    int table_size_;
    bool verified_only_;
    const RevisionWatch* watch_;
    std::mutex mutex_;  // guards current_, waiting_ and heard_
    std::mutex rebuild_;  // one rebuild (or ranking in) at a time; the others wait for it and share it
    Entry current_;
    std::map<std::int64_t, Change> waiting_;  // changes by revision, ahead of current_
    std::int64_t heard_ = -1;  // the newest revision the watch told of
    std::atomic<long> builds_{0};
    std::condition_variable changed_;  // current_ or heard_ moved
    static constexpr size_t kMaxWaiting = 256;
};

// The tables as the game reads them, byte for byte what jsoncpp's compact writer makes of
// {"alltime", "daily", "day", "weekly"} with rows {"c", "level", "name", "score", "v"}; "c" is 1 for
// `own_id`, "v" 1 for a verified run. A submitted run's answer also has "replay": {"id", "key"},
// where its replay is to be sent.
std::string tablesJson(const Tables& tables, std::int64_t own_id);
std::string tablesJson(const Tables& tables, std::int64_t own_id, const std::string& replay_key);

RankedTable rankedTable(std::vector<ScoreEntry> entries);

}  // namespace server
