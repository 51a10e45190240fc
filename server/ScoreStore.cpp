/*
 * Keeps runs, bans and replays in SQLite or PostgreSQL and reads the ranked tables back. Queries
 * borrow a connection from a pool through lease(), while stored runs and later changes to them
 * hold one of a fixed number of writer slots. write() wraps such a change in a transaction that
 * ends by raising the revision in meta, and committed_ follows the highest revision made here;
 * small batches on PostgreSQL do the same in one statement through addAllAtOnce(). A run's
 * `verified` column moves from 0 to 3 while its replay is checked and then to 1 (verified) or 2
 * (rejected).
 */
#include "server/ScoreStore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include <json/json.h>

namespace server {

namespace {

// What every table shows: runs nobody has hidden.
const char* const kNormalRank =
    "SELECT id, name, level, score, submitted_at, verified FROM runs WHERE daily IS NULL AND hidden = 0"
    " AND submitted_at >= $1 ORDER BY score DESC, id LIMIT $2";
// Of equal scores the lower id, the run stored earlier, stands first. The sort in tables() follows
// the same rule, so both ways of reading rank alike.
const char* const kVerifiedNormalRank =
    "SELECT id, name, level, score, submitted_at, verified FROM runs WHERE daily IS NULL AND hidden = 0"
    " AND submitted_at >= $1 AND verified = 1 ORDER BY score DESC, id LIMIT $2";
// A daily entry counts only once its replay is verified.
const char* const kDailyRank =
    "SELECT id, name, level, score, submitted_at, verified FROM runs WHERE daily = $1 AND daily IS NOT NULL"
    " AND hidden = 0 AND verified = 1 ORDER BY score DESC, id LIMIT $2";

// The revision, then the weekly ($1: its first second), all-time ($4: the earliest second) and
// daily ($3: the day) tables, told apart by the first column; $2 rows each.
std::string tablesQuery(bool verified_only) {
    // `since` is pasted into the text, so it has to be a placeholder such as "$1" and not a value.
    auto normal = [&](const char* since) {
        return std::string("SELECT id, name, level, score, submitted_at, verified FROM runs WHERE daily IS NULL") +
               " AND hidden = 0 AND submitted_at >= " + since + (verified_only ? " AND verified = 1" : "") +
               " ORDER BY score DESC, id LIMIT $2";
    };
    // One statement sees one state of the database, so the revision fits the rows read with it.
    // Its value travels in the submitted_at column, index 5, and the typed NULLs give the first
    // part the column types the other parts must match.
    return "SELECT 0, CAST(NULL AS BIGINT), CAST(NULL AS TEXT), CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), value,"
           " CAST(NULL AS INTEGER) FROM meta WHERE key = 'revision'"
           " UNION ALL SELECT 1, * FROM (" +
           normal("$1") +
           ") AS weekly"
           " UNION ALL SELECT 2, * FROM (" +
           normal("$4") +
           ") AS alltime"
           " UNION ALL SELECT 3, * FROM (SELECT id, name, level, score, submitted_at, verified FROM runs WHERE daily = "
           "$3"
           " AND daily IS NOT NULL AND hidden = 0 AND verified = 1 ORDER BY score DESC, id LIMIT $2) AS daily";
}

// claimOf() reads these by position, 0 to 6, and both queries that use them append one more column
// at 7. The names are unqualified, so a column of replays with one of them would make the join in
// checkingReplays() ambiguous.
const char* const kClaimColumns = "id, name, level, score, time_played, daily, verified";

// A NULL daily becomes "", which stands for a normal run. The last column is cast straight to
// ReplayState, so the enumerators have to keep the numbers that are stored, such as 3 for a replay
// being checked.
ReplayClaim claimOf(const SqlRow& row) {
    return {
        asInt(row[0]),    row[1].value_or(""), static_cast<int>(asInt(row[2])),        static_cast<int>(asInt(row[3])),
        asDouble(row[4]), row[5].value_or(""), static_cast<ReplayState>(asInt(row[6]))};
}

// Only 1 counts as verified; rejected (2) and waiting (3) replays both show as unverified.
std::vector<ScoreEntry> entries(const std::vector<SqlRow>& rows) {
    std::vector<ScoreEntry> out;
    out.reserve(rows.size());
    for (const SqlRow& row : rows)
        out.push_back({asInt(row[0]), row[1].value_or(""), static_cast<int>(asInt(row[2])),
                       static_cast<int>(asInt(row[3])), asInt(row[4]), asInt(row[5]) == 1});
    return out;
}

// The first 64 bits of a hex digest, as the key two writers of the same body both take.
std::int64_t digestKey(const std::string& digest) {
    // Parsed as unsigned because strtoll would clamp every digest whose top bit is set to one
    // value. "ffffffffffffffff" becomes -1. Two digests that share these 64 bits only make their
    // writers wait for each other, since equality is decided on the whole digest.
    return static_cast<std::int64_t>(std::strtoull(digest.substr(0, 16).c_str(), nullptr, 16));
}

}  // namespace

// A connection borrowed from the pool for one operation.
class ScoreStore::Lease {
public:
    Lease(ScoreStore& store, std::unique_ptr<Database> db) : store_(store), db_(std::move(db)) {}
    // Gives the connection back also when the operation threw; release() drops it if it broke.
    ~Lease() { store_.release(std::move(db_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    // In `lease()->query(...)` the temporary lives to the end of the full expression, so the
    // connection is held for the query and returned right after.
    Database* operator->() { return db_.get(); }

private:
    ScoreStore& store_;
    std::unique_ptr<Database> db_;
};

// A writer's slot, held for one transaction; the next transaction waits for a free one.
class ScoreStore::WriterLease {
public:
    // Waits without a time limit until a slot is free. A thread that already holds one must not
    // ask for another: with a single slot, as on SQLite, it would wait for itself.
    explicit WriterLease(ScoreStore& store) : store_(store) {
        std::unique_lock<std::mutex> lock(store_.write_mutex_);
        store_.writer_free_.wait(lock, [this] { return !store_.free_writers_.empty(); });
        // The slot given back last is taken first, so under light load the same connection keeps
        // being used.
        slot_ = store_.free_writers_.back();
        store_.free_writers_.pop_back();
    }
    ~WriterLease() {
        {
            std::lock_guard<std::mutex> lock(store_.write_mutex_);
            store_.free_writers_.push_back(slot_);
        }
        // Signalled after the lock is released, so the woken thread does not at once block on the
        // mutex.
        store_.writer_free_.notify_one();
    }
    WriterLease(const WriterLease&) = delete;
    WriterLease& operator=(const WriterLease&) = delete;
    // May reconnect and so may throw; the slot still goes back through the destructor.
    Database& db() { return store_.writer(slot_); }

private:
    ScoreStore& store_;
    size_t slot_ = 0;
};

// Returns null with the reason in `error` when a connection fails. The first connection shows
// which database it is, which decides the number of writers, and then serves as the first idle
// one.
std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& target, std::string* error, size_t writers) {
    auto first = connectDatabase(target, error);
    if (!first) return nullptr;
    // SQLite lets one transaction write at a time (BEGIN IMMEDIATE): more writers would only wait there.
    writers = std::string(first->kind()) == "sqlite" ? 1 : std::clamp<size_t>(writers, 1, kMaxWriters);
    // Asked before `first` is moved into the store on the next line.
    bool postgres = std::string(first->kind()) == "postgresql";
    auto store = std::unique_ptr<ScoreStore>(new ScoreStore(target, std::move(first), writers));
    store->postgres_ = postgres;
    // The writers' connections are opened now, with the schema as found, not at the first write.
    try {
        for (size_t slot = 0; slot < writers; ++slot) store->writer(slot);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return store;
}

ScoreStore::ScoreStore(std::string target, std::unique_ptr<Database> first, size_t writers)
    : target_(std::move(target)), writers_(writers) {
    idle_.push_back(std::move(first));
    // Pushed from the highest down, since slots are taken from the back: three writers give 2, 1,
    // 0, and slot 0 goes out first.
    for (size_t slot = writers; slot-- > 0;) free_writers_.push_back(slot);
}

// The pool has no upper limit. It grows to the largest number of operations that ran at once, as
// release() keeps each working connection.
ScoreStore::Lease ScoreStore::lease() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(db));
        }
    }
    // The lock is already released here, so a slow connection attempt does not hold up threads
    // that could use or return an idle one.
    std::string error;
    auto db = connectDatabase(target_, &error);
    if (!db) throw std::runtime_error("database: " + error);
    return Lease(*this, std::move(db));
}

void ScoreStore::release(std::unique_ptr<Database> db) {
    if (!db || db->broken()) return;  // the next lease connects afresh
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(db));
}

// With the readers' 32 MiB page cache the writer spent about a fifth of its time in one loop of
// SQLite's page cache code. It touches few pages per run (index paths), which the operating
// system's cache serves well enough.
constexpr const char* kWriterCache = "PRAGMA cache_size = -2048";

// Takes no lock itself: the caller must hold the slot through a WriterLease, or be open(), where
// no other thread knows the store yet. A broken connection is replaced here, between transactions.
Database& ScoreStore::writer(size_t slot) {
    std::unique_ptr<Database>& db = writers_.at(slot);
    if (!db || db->broken()) {
        std::string error;
        db = connectDatabase(target_, &error);
        if (!db) throw std::runtime_error("database: " + error);
        if (std::string(db->kind()) == "sqlite") db->query(kWriterCache, {});
    }
    return *db;
}

// Runs `change` in one transaction and returns what it returned. The revision goes up even if
// `change` altered nothing, and what it throws reaches the caller after a rollback. `change` must
// not call write() itself, as that would ask for a second slot.
template <typename Change>
auto ScoreStore::write(Change change, std::int64_t* revision) {
    WriterLease lease(*this);
    Database* db = &lease.db();
    // Outside the try: when this throws there is no transaction to roll back.
    db->begin();
    try {
        auto result = change(*db);
        // The revision's row lock makes writers of every instance commit one after another, in
        // the order of their revisions; with the commit in the same exchange it is held briefly.
        auto bumped = db->commitWith("UPDATE meta SET value = value + 1 WHERE key = 'revision' RETURNING value");
        std::int64_t made = asInt(bumped.at(0).at(0)), seen = committed_;
        // Raises committed_ and never lowers it. If the writer of revision 8 gets here before the
        // writer of 7, the latter finds 8 and stops. A failed exchange reloads `seen`, so the
        // comparison is made afresh each time.
        while (made > seen && !committed_.compare_exchange_weak(seen, made)) {}
        if (revision) *revision = made;
        return result;
    } catch (...) {
        // On a lost connection the rollback throws too; that is swallowed so that the caller gets
        // the first error.
        try {
            db->rollback();
        } catch (...) {}
        throw;
    }
}

// Read from the database, so it includes commits of other instances, which committed_ may not have
// seen.
std::int64_t ScoreStore::revision() {
    return asInt(lease()->query("SELECT value FROM meta WHERE key = 'revision'", {}).at(0).at(0));
}

// `since` is inclusive, in Unix seconds.
std::vector<ScoreEntry> ScoreStore::best(std::int64_t since, int limit, bool verified_only) {
    return entries(lease()->query(verified_only ? kVerifiedNormalRank : kNormalRank, {since, std::int64_t{limit}}));
}

std::vector<ScoreEntry> ScoreStore::bestOfDay(const std::string& day, int limit) {
    return entries(lease()->query(kDailyRank, {day, std::int64_t{limit}}));
}

TableRows ScoreStore::tables(std::int64_t week_since, const std::string& day, int limit, bool verified_only) {
    // Both texts are built once, on the first call, and the language makes that initialisation
    // safe between threads.
    static const std::string kAll = tablesQuery(false), kVerified = tablesQuery(true);
    TableRows out;
    // The smallest 64-bit time as $4 lets every run into the all-time part, so it can share the
    // weekly part's text.
    std::vector<SqlRow> rows = lease()->query(verified_only ? kVerified : kAll,
                                              {week_since, std::int64_t{limit}, day, std::int64_t{INT64_MIN}});
    bool revision = false;
    for (SqlRow& row : rows) {
        std::int64_t table = asInt(row[0]);
        if (table == 0) {
            out.revision = asInt(row[5]);
            revision = true;
            continue;
        }
        // Without the leading table number the row has the six columns that entries() reads by
        // position.
        row.erase(row.begin());
        std::vector<ScoreEntry>& to = table == 1 ? out.weekly : table == 2 ? out.alltime : out.daily;
        to.push_back(entries({row}).at(0));
    }
    // Without its revision a set of tables could not be compared with a newer one, so this is an
    // error and not revision 0.
    if (!revision) throw std::runtime_error("database: no revision row");
    // A compound statement need not keep its parts' order.
    for (auto* table : {&out.weekly, &out.alltime, &out.daily})
        std::stable_sort(table->begin(), table->end(), [](const ScoreEntry& a, const ScoreEntry& b) {
            return a.score != b.score ? a.score > b.score : a.id < b.id;
        });
    return out;
}

namespace {

// Inserts `rows` (indexes into `runs`) with one statement, each unless its name or address is
// banned or its digest was stored at or after `since`. The ids by digest.
std::map<std::string, std::int64_t> insertRows(Database& db, const std::vector<NewRun>& runs,
                                               const std::vector<size_t>& rows, std::int64_t now, std::int64_t since) {
    std::string sql =
        "INSERT INTO runs (name, level, score, version, time_played, daily, ship, submitted_at, address, digest,"
        " replay_key) SELECT v.column1, v.column2, v.column3, v.column4, v.column5, v.column6, v.column7, v.column8,"
        " v.column9, v.column10, v.column11 FROM (VALUES ";
    // `since` is $1 and each run adds 11 values: the first takes $2 to $12, the second $13 to $23.
    // A statement thus binds 1 + 11 x rows values, which kMaxRowsPerInsert has to keep below the
    // database's limit.
    std::vector<SqlParam> params = {since};
    for (size_t k = 0; k < rows.size(); ++k) {
        const NewRun& in = runs[rows[k]];
        const Submission& run = in.run;
        size_t n = params.size();
        auto p = [&](size_t i) { return "$" + std::to_string(n + i); };
        // PostgreSQL would take untyped placeholders in a VALUES list as text, so each one is cast
        // to its column's type.
        sql += (k ? ", (" : "(") +
               ("CAST(" + p(1) + " AS TEXT), CAST(" + p(2) + " AS INTEGER), CAST(" + p(3) + " AS INTEGER), CAST(" +
                p(4) + " AS TEXT), CAST(" + p(5) + " AS DOUBLE PRECISION), CAST(" + p(6) + " AS TEXT), CAST(" + p(7) +
                " AS TEXT), CAST(" + p(8) + " AS BIGINT), CAST(" + p(9) + " AS TEXT), CAST(" + p(10) +
                " AS TEXT), CAST(" + p(11) + " AS TEXT))");
        params.insert(params.end(), {run.name, std::int64_t{run.level}, std::int64_t{run.score}, run.version,
                                     run.time_played, run.daily.empty() ? SqlParam{} : SqlParam{run.daily}, run.ship,
                                     now, in.address, in.digest, in.replay_key});
    }
    // The digest test sees only rows stored before this statement. Two equal digests within `rows`
    // would both go in, so the caller must remove repeats first.
    sql +=
        ") AS v WHERE NOT EXISTS (SELECT 1 FROM bans WHERE (kind = 'name' AND value = v.column1)"
        " OR (kind = 'address' AND value = v.column9))"
        " AND NOT EXISTS (SELECT 1 FROM runs AS r WHERE r.digest = v.column10 AND r.submitted_at >= $1)"
        " RETURNING id, digest";
    std::map<std::string, std::int64_t> ids;
    // Rows left out do not come back, so a digest missing from the map was banned or a duplicate.
    // Matching by digest avoids relying on the order of the returned rows.
    for (const SqlRow& row : db.query(sql, params)) ids[row[1].value_or("")] = asInt(row[0]);
    return ids;
}

// The first run stored with `digest` at or after `since`, or 0.
std::int64_t firstWithDigest(Database& db, const std::string& digest, std::int64_t since) {
    // Not MIN(id): with bound values PostgreSQL may plan that as a walk of the whole id index.
    std::int64_t first = 0;
    for (const SqlRow& row : db.query("SELECT id FROM runs WHERE digest = $1 AND submitted_at >= $2", {digest, since}))
        if (first == 0 || asInt(row[0]) < first) first = asInt(row[0]);
    return first;
}

}  // namespace

namespace {

// The batch for halcyra_store_runs (PostgresDatabase.cpp): its runs as JSON, in order. Written
// by hand with the JSON writer's quoting: a writer's document per batch cost the writer's thread
// more than the statement.
std::string batchJson(const std::vector<NewRun>& runs, const std::vector<size_t>& rows) {
    auto quoted = [](const std::string& text) { return Json::valueToQuotedString(text.c_str()); };
    std::string out = "[";
    for (size_t k = 0; k < rows.size(); ++k) {
        const NewRun& in = runs[rows[k]];
        char minutes[32];
        // 17 significant digits bring back exactly the same double: 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(minutes, sizeof minutes, "%.17g", in.run.time_played);
        // "n" is the place in `rows`, not in `runs`: with rows {0, 2} the run at index 2 is sent
        // as 1.
        out += (k ? ",{\"n\":" : "{\"n\":") + std::to_string(k) + ",\"name\":" + quoted(in.run.name) +
               ",\"level\":" + std::to_string(in.run.level) + ",\"score\":" + std::to_string(in.run.score) +
               ",\"version\":" + quoted(in.run.version) + ",\"time_played\":" + minutes +
               ",\"daily\":" + (in.run.daily.empty() ? "null" : quoted(in.run.daily)) +
               ",\"ship\":" + quoted(in.run.ship) + ",\"address\":" + quoted(in.address) +
               ",\"digest\":" + quoted(in.digest) + ",\"replay_key\":" + quoted(in.replay_key) + "}";
    }
    return out + "]";
}

}  // namespace

// Stores the batch with one call of the database function and reads each run's fate from the short
// text it returns. It needs a non-empty batch in which every run has a digest, as addAll()
// ensures.
std::vector<StoredRun> ScoreStore::addAllAtOnce(const std::vector<NewRun>& runs, std::int64_t now,
                                                std::int64_t duplicate_since, std::int64_t* revision) {
    std::vector<StoredRun> stored(runs.size());
    std::map<std::string, size_t> first_in_batch;
    // runs.size() in same_as means "no earlier copy". For digests A, B, A, `fresh` becomes {0, 1}
    // and same_as {3, 3, 0}; only the fresh runs are sent.
    std::vector<size_t> same_as(runs.size(), runs.size()), fresh;
    std::string keys = "{";
    for (size_t i = 0; i < runs.size(); ++i) {
        auto [it, first] = first_in_batch.emplace(runs[i].digest, i);
        if (!first) {
            same_as[i] = it->second;
            continue;
        }
        // Builds a PostgreSQL array literal such as {12,-7}, in the same order as `fresh`.
        keys += (fresh.empty() ? "" : ",") + std::to_string(digestKey(runs[i].digest));
        fresh.push_back(i);
    }
    keys += "}";
    // Taken only now, so that no writer's slot is held while the texts are put together.
    WriterLease lease(*this);
    // Outside a transaction: the statement is its own, committed when its answer comes.
    auto rows = lease.db().query("SELECT outcome, revision FROM halcyra_store_runs($1, $2, $3, $4)",
                                 {keys, duplicate_since, now, batchJson(runs, fresh)});
    // "12,d5,b": stored as 12, a duplicate of 5, banned.
    std::string outcome = rows.at(0).at(0).value_or("");
    const char* at = outcome.c_str();
    for (size_t k = 0; k < fresh.size(); ++k) {
        StoredRun& s = stored[fresh[k]];
        if (*at == 'b') {
            s = {0, false, true};
            ++at;
        } else {
            // `duplicate` also serves as the offset past the 'd'. Of "12,d5,b" the second entry is
            // read from the 5 and gives {5, true, false}.
            bool duplicate = *at == 'd';
            char* end = nullptr;
            s = {std::strtoll(at + duplicate, &end, 10), duplicate, false};
            // strtoll leaves `end` where it began when it finds no digits.
            if (end == at + duplicate || s.id <= 0) throw std::runtime_error("database: unreadable batch outcome");
            at = end;
        }
        // A comma must follow each entry but the last, and the end of the text must follow that
        // one. With too few or too many entries ids would go to the wrong runs, so this throws
        // instead.
        if (*at != (k + 1 < fresh.size() ? ',' : '\0')) throw std::runtime_error("database: unreadable batch outcome");
        ++at;
    }
    for (size_t i = 0; i < runs.size(); ++i)
        if (same_as[i] < runs.size()) {
            // The earlier copy has its result by now, since same_as points only to runs that were
            // sent. Repeats of a banned run are reported as banned and not as duplicates.
            stored[i] = stored[same_as[i]];
            stored[i].duplicate = !stored[i].banned;
        }
    // This path does not go through write(), so it raises committed_ itself in the same way.
    std::int64_t made = asInt(rows[0].at(1)), seen = committed_;
    while (made > seen && !committed_.compare_exchange_weak(seen, made)) {}
    if (revision) *revision = made;
    return stored;
}

// The result at index i belongs to runs[i]: a new id, the id of the earlier copy with `duplicate`
// set, or id 0 with `banned` set. If this throws on the path through write(), the whole batch is
// rolled back.
std::vector<StoredRun> ScoreStore::addAll(const std::vector<NewRun>& runs, std::int64_t now,
                                          std::int64_t duplicate_since, std::int64_t* revision) {
    // On PostgreSQL a batch small enough for one statement is one round trip.
    bool digests = std::none_of(runs.begin(), runs.end(), [](const NewRun& r) { return r.digest.empty(); });
    if (postgres_ && digests && !runs.empty() && runs.size() <= kMaxRowsPerInsert)
        return addAllAtOnce(runs, now, duplicate_since, revision);
    return write(
        [&](Database& db) {
            std::vector<StoredRun> stored(runs.size());
            // A body twice in one batch: the later one is the earlier one's duplicate.
            std::map<std::string, size_t> first_in_batch;
            std::vector<size_t> same_as(runs.size(), runs.size());
            std::vector<size_t> fresh;
            std::vector<std::int64_t> keys;
            for (size_t i = 0; i < runs.size(); ++i) {
                const std::string& digest = runs[i].digest;
                if (digest.empty()) continue;  // stored alone below
                auto [it, first] = first_in_batch.emplace(digest, i);
                if (!first) {
                    same_as[i] = it->second;
                    continue;
                }
                // `fresh` and `keys` hold the first copy of each digest. The repeats wait for the
                // second pass, which can copy a finished result.
                fresh.push_back(i);
                keys.push_back(digestKey(digest));
            }
            // Another instance may be storing the same bodies: it waits here until that one commits.
            db.lockKeys(keys);
            for (size_t from = 0; from < fresh.size(); from += kMaxRowsPerInsert) {
                std::vector<size_t> part(
                    fresh.begin() + static_cast<std::ptrdiff_t>(from),
                    fresh.begin() + static_cast<std::ptrdiff_t>(std::min(fresh.size(), from + kMaxRowsPerInsert)));
                auto ids = insertRows(db, runs, part, now, duplicate_since);
                for (size_t i : part) {
                    // A returned id means the run is new. Otherwise an earlier run with the digest
                    // makes it a duplicate, and only when there is none must a ban have kept it
                    // out. A banned player's resend of a stored body is therefore reported as a
                    // duplicate.
                    auto found = ids.find(runs[i].digest);
                    if (found != ids.end()) {
                        stored[i] = {found->second, false, false};
                    } else if (std::int64_t first = firstWithDigest(db, runs[i].digest, duplicate_since)) {
                        stored[i] = {first, true, false};
                    } else {
                        stored[i] = {0, false, true};
                    }
                }
            }
            for (size_t i = 0; i < runs.size(); ++i) {
                if (same_as[i] < runs.size()) {
                    // same_as points to a smaller index whose result the loop above has already
                    // set.
                    stored[i] = stored[same_as[i]];
                    stored[i].duplicate = !stored[i].banned;
                } else if (runs[i].digest.empty()) {  // no digest: never a duplicate
                    // With the latest possible time as the start of the window no stored run
                    // counts as a duplicate, so runs with an empty digest do not shut each other
                    // out. A missing id can then only mean a ban.
                    auto ids = insertRows(db, runs, {i}, now, INT64_MAX);
                    stored[i] = ids.empty() ? StoredRun{0, false, true} : StoredRun{ids.begin()->second, false, false};
                }
            }
            // Just before the revision's own notification, from the same connection: RevisionWatch pairs them.
            if (std::string(db.kind()) == "postgresql")
                if (auto text = announcement(addedEntries(runs, stored, now)))
                    db.query("SELECT pg_notify($1, $2)", {std::string(kRunsChannel), *text});
            return stored;
        },
        revision);
}

std::vector<ScoreEntry> addedEntries(const std::vector<NewRun>& runs, const std::vector<StoredRun>& stored,
                                     std::int64_t now) {
    std::vector<ScoreEntry> added;
    for (size_t i = 0; i < runs.size() && i < stored.size(); ++i) {
        const StoredRun& s = stored[i];
        const Submission& run = runs[i].run;
        // Leaves out what adds no row to the weekly and all-time tables: duplicates, banned runs
        // and daily runs. The rest are marked unverified, as their replays cannot have been sent
        // yet.
        if (s.id != 0 && !s.duplicate && !s.banned && run.daily.empty())
            added.push_back({s.id, run.name, run.level, run.score, now, false});
    }
    return added;
}

namespace {

constexpr size_t kMaxAnnouncement = 7900;  // PostgreSQL takes payloads below 8000 bytes

}  // namespace

// "NOW ID,LEVEL,SCORE,NAME-IN-HEX ID,..."
std::optional<std::string> announcement(const std::vector<ScoreEntry>& added) {
    static const char* const kHex = "0123456789abcdef";
    // The runs of one batch share their time, so it is written once; with no runs the text is just
    // "0".
    std::string text = std::to_string(added.empty() ? 0 : added.front().submitted_at);
    for (const ScoreEntry& e : added) {
        // Run 12 at level 3 with 4500 points by "Al" adds " 12,3,4500,416c". In hex a name cannot
        // contain the spaces and commas that separate the fields.
        text += ' ' + std::to_string(e.id) + ',' + std::to_string(e.level) + ',' + std::to_string(e.score) + ',';
        for (unsigned char c : e.name) {
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
        // Nothing is returned rather than a shortened list, which a reader could not tell from a
        // complete one.
        if (text.size() > kMaxAnnouncement) return std::nullopt;
    }
    return text;
}

// Reads back what announcement() wrote. A text that departs from the format gives nothing at all,
// so a damaged message does not pass as a shorter list.
std::optional<std::vector<ScoreEntry>> announced(const std::string& text) {
    std::vector<ScoreEntry> out;
    const char* at = text.c_str();
    char* end = nullptr;
    long long now = std::strtoll(at, &end, 10);
    if (end == at) return std::nullopt;
    at = end;
    while (*at == ' ') {
        ScoreEntry e;
        long long fields[3];
        for (long long& field : fields) {
            // `at` stands on the space or comma before the number. Each of the three numbers must
            // be followed by a comma, so a missing field is noticed here.
            field = std::strtoll(at + 1, &end, 10);
            if (end == at + 1 || *end != ',') return std::nullopt;
            at = end;
        }
        ++at;
        // Accepts only the lower-case digits that announcement() writes; -1 ends the name.
        auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        // at[1] is read only if at[0] is a digit, so the loop cannot run past the terminating
        // zero. An odd digit at the end stays unread and fails the check below.
        while (nibble(at[0]) >= 0 && nibble(at[1]) >= 0) {
            e.name += static_cast<char>(nibble(at[0]) * 16 + nibble(at[1]));
            at += 2;
        }
        if (*at != ' ' && *at != '\0') return std::nullopt;
        e.id = fields[0];
        e.level = static_cast<int>(fields[1]);
        e.score = static_cast<int>(fields[2]);
        e.submitted_at = now;
        out.push_back(std::move(e));
    }
    if (*at != '\0') return std::nullopt;
    return out;
}

// The empty digest keeps the run from counting as a duplicate. Returns 0 when a ban keeps it out.
std::int64_t ScoreStore::add(const Submission& run, std::int64_t now) {
    return addAll({NewRun{run, "", "", ""}}, now, now).at(0).id;
}

std::vector<Ban> ScoreStore::bans() {
    std::vector<Ban> out;
    for (const SqlRow& row : lease()->query("SELECT kind, value FROM bans ORDER BY kind, value", {}))
        out.push_back({row[0].value_or(""), row[1].value_or("")});
    return out;
}

// Records the ban and hides the runs already stored under it in one transaction, so neither takes
// effect without the other. Runs sent later are kept out by insertRows().
void ScoreStore::ban(const Ban& ban) {
    if (ban.kind != "name" && ban.kind != "address") throw std::invalid_argument("a ban is of a name or an address");
    write([&](Database& db) {
        // Banning the same value again is no error, and it hides once more any of its runs that
        // were shown again since.
        db.query("INSERT INTO bans (kind, value) VALUES ($1, $2) ON CONFLICT DO NOTHING", {ban.kind, ban.value});
        db.query(ban.kind == "name" ? "UPDATE runs SET hidden = 1 WHERE name = $1"
                                    : "UPDATE runs SET hidden = 1 WHERE address = $1",
                 {ban.value});
        return 0;
    });
}

// Only lifts the ban: runs it had hidden stay hidden until setHidden() shows them. False when
// there was no such ban.
bool ScoreStore::unban(const Ban& ban) {
    return write([&](Database& db) {
        return !db.query("DELETE FROM bans WHERE kind = $1 AND value = $2 RETURNING kind", {ban.kind, ban.value})
                    .empty();
    });
}

// An empty name or address in the filter matches every run. Hidden runs are listed too, newest
// first.
std::vector<ListedRun> ScoreStore::list(const RunFilter& filter) {
    std::vector<ListedRun> out;
    auto rows = lease()->query(
        "SELECT id, name, level, score, time_played, daily, address, submitted_at, hidden, verified FROM runs"
        " WHERE ($1 = '' OR name = $1) AND ($2 = '' OR address = $2) ORDER BY id DESC LIMIT $3",
        {filter.name, filter.address, std::int64_t{filter.limit}});
    for (const SqlRow& row : rows)
        out.push_back({asInt(row[0]), row[1].value_or(""), static_cast<int>(asInt(row[2])),
                       static_cast<int>(asInt(row[3])), asDouble(row[4]), row[5].value_or(""), row[6].value_or(""),
                       asInt(row[7]), asInt(row[8]) != 0, static_cast<ReplayState>(asInt(row[9]))});
    return out;
}

// RETURNING yields the row whether or not its value changed, so false means only that no run has
// this id.
bool ScoreStore::setHidden(std::int64_t id, bool hidden) {
    return write([&](Database& db) {
        return !db.query("UPDATE runs SET hidden = $1 WHERE id = $2 RETURNING id", {std::int64_t{hidden}, id}).empty();
    });
}

// The replay goes with its run, which frees the recording's digest. The result tells whether the
// run existed.
bool ScoreStore::remove(std::int64_t id) {
    return write([&](Database& db) {
        db.query("DELETE FROM replays WHERE run_id = $1", {id});
        return !db.query("DELETE FROM runs WHERE id = $1 RETURNING id", {id}).empty();
    });
}

// Deletes runs stored before `before` unless they still rank. With `keep` 100 the best 100 normal
// runs stay, and the best 100 of each day. Hidden runs are in neither list, so old ones go
// whatever their score. Returns the number of runs deleted, not counting replays.
std::int64_t ScoreStore::prune(std::int64_t before, int keep) {
    return write([&](Database& db) {
        auto gone = db.query(
            "DELETE FROM runs WHERE submitted_at < $1"
            " AND id NOT IN (SELECT id FROM runs WHERE daily IS NULL AND hidden = 0 ORDER BY score DESC, id LIMIT $2)"
            " AND id NOT IN (SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY daily ORDER BY score DESC, id)"
            " AS place FROM runs WHERE daily IS NOT NULL AND hidden = 0) AS ranked WHERE place <= $2)"
            " RETURNING id",
            {before, std::int64_t{keep}});
        db.query("DELETE FROM replays WHERE NOT EXISTS (SELECT 1 FROM runs WHERE runs.id = replays.run_id)", {});
        return static_cast<std::int64_t>(gone.size());
    });
}

// Returns the stored first day or settles it on the first call. It does not go through write(), so
// the revision stays as it is.
std::int64_t ScoreStore::firstDay(std::int64_t now) {
    Lease db = lease();
    auto known = db->query("SELECT value FROM meta WHERE key = 'first_day'", {});
    if (!known.empty()) return asInt(known[0][0]);
    // A database from before this was kept starts at its oldest run.
    auto oldest = db->query("SELECT MIN(submitted_at) FROM runs", {});
    // With no runs MIN gives NULL and the start is `now`; a run dated later than `now` cannot push
    // the start into the future either.
    std::int64_t first = oldest.at(0).at(0) ? std::min(asInt(oldest[0][0]), now) : now;
    // Two instances may get here together. The second insert does nothing, and reading the value
    // again gives both the one that was stored.
    db->query("INSERT INTO meta (key, value) VALUES ('first_day', $1) ON CONFLICT DO NOTHING", {first});
    return asInt(db->query("SELECT value FROM meta WHERE key = 'first_day'", {}).at(0).at(0));
}

// Checks and claims in one transaction, so a refused replay leaves the run as it was. `claim` is
// meant for use only when the result is Taken.
ReplayTake ScoreStore::takeReplay(std::int64_t id, const std::string& key_hash, const std::string& digest,
                                  const std::string& replay, ReplayClaim* claim) {
    return write([&](Database& db) {
        auto rows = db.query(std::string("SELECT ") + kClaimColumns + ", replay_key FROM runs WHERE id = $1", {id});
        if (rows.empty()) return ReplayTake::NoSuchRun;
        // A run stored without a key, as happens when replays are not checked or through add(),
        // accepts no replay whatever key is sent.
        if (rows[0][7].value_or("").empty() || rows[0][7] != key_hash) return ReplayTake::WrongKey;
        *claim = claimOf(rows[0]);
        // Only a run that has had no replay passes. A rejected one is refused too, so a run gets
        // one verdict.
        if (claim->state != ReplayState::None) return ReplayTake::AlreadySent;
        // One recording earns one entry: the same bytes sent for another run are refused.
        if (db.query("INSERT INTO replays (run_id, digest, bytes) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"
                     " RETURNING run_id",
                     {id, digest, replay})
                .empty())
            return ReplayTake::UsedByAnotherRun;
        // 3 marks the replay as waiting. checkingReplays() looks for it after a restart, so the
        // claim outlives the process.
        db.query("UPDATE runs SET verified = 3 WHERE id = $1", {id});
        claim->state = ReplayState::Checking;
        return ReplayTake::Taken;
    });
}

// Stores the verdict, 1 or 2. A verified replay keeps its row, which verifiedReplay() serves and
// which blocks the same recording for other runs.
void ScoreStore::settleReplay(std::int64_t id, bool verified) {
    write([&](Database& db) {
        db.query("UPDATE runs SET verified = $1 WHERE id = $2", {std::int64_t{verified ? 1 : 2}, id});
        // A rejected recording is dropped, and with it its claim on its digest.
        if (!verified) db.query("DELETE FROM replays WHERE run_id = $1", {id});
        return 0;
    });
}

// Undoes takeReplay() for a replay that found no place in the queue: the run is back at 0 and the
// digest is free, so the same key and recording can be sent again.
void ScoreStore::releaseReplay(std::int64_t id) {
    write([&](Database& db) {
        db.query("UPDATE runs SET verified = 0 WHERE id = $1 AND verified = 3", {id});
        db.query("DELETE FROM replays WHERE run_id = $1", {id});
        return 0;
    });
}

// Hiding a run also withdraws its replay, without deleting it.
std::optional<std::string> ScoreStore::verifiedReplay(std::int64_t id) {
    auto rows = lease()->query(
        "SELECT r.bytes FROM replays AS r JOIN runs ON runs.id = r.run_id WHERE r.run_id = $1 AND runs.verified = 1"
        " AND runs.hidden = 0",
        {id});
    if (rows.empty()) return std::nullopt;
    return rows[0][0].value_or("");
}

// The replays claimed but not yet settled, lowest run id first, each with the text that
// takeReplay() was given.
std::vector<std::pair<ReplayClaim, std::string>> ScoreStore::checkingReplays() {
    std::vector<std::pair<ReplayClaim, std::string>> out;
    auto rows = lease()->query(std::string("SELECT ") + kClaimColumns +
                                   ", r.bytes FROM runs JOIN replays AS r ON r.run_id = runs.id"
                                   " WHERE runs.verified = 3 ORDER BY runs.id",
                               {});
    for (const SqlRow& row : rows) out.emplace_back(claimOf(row), row[7].value_or(""));
    return out;
}

std::int64_t ScoreStore::count() { return asInt(lease()->query("SELECT COUNT(*) FROM runs", {}).at(0).at(0)); }

std::int64_t ScoreStore::sizeBytes() { return lease()->sizeBytes(); }

void ScoreStore::backup(const std::string& path) { lease()->backup(path); }

std::string ScoreStore::kind() { return lease()->kind(); }

}  // namespace server
