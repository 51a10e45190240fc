#include "server/ScoreStore.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace server {

namespace {

// What every table shows: runs nobody has hidden.
const char* const kNormalRank =
    "SELECT id, name, level, score, submitted_at FROM runs WHERE daily IS NULL AND hidden = 0"
    " AND submitted_at >= $1 ORDER BY score DESC, id LIMIT $2";
const char* const kDailyRank =
    "SELECT id, name, level, score, submitted_at FROM runs WHERE daily = $1 AND daily IS NOT NULL AND hidden = 0"
    " ORDER BY score DESC, id LIMIT $2";

std::vector<ScoreEntry> entries(const std::vector<SqlRow>& rows) {
    std::vector<ScoreEntry> out;
    out.reserve(rows.size());
    for (const SqlRow& row : rows)
        out.push_back({asInt(row[0]), row[1].value_or(""), static_cast<int>(asInt(row[2])),
                       static_cast<int>(asInt(row[3])), asInt(row[4])});
    return out;
}

// The first 64 bits of a hex digest, as the key two writers of the same body both take.
std::int64_t digestKey(const std::string& digest) {
    return static_cast<std::int64_t>(std::strtoull(digest.substr(0, 16).c_str(), nullptr, 16));
}

}  // namespace

// A connection borrowed from the pool for one operation.
class ScoreStore::Lease {
public:
    Lease(ScoreStore& store, std::unique_ptr<Database> db) : store_(store), db_(std::move(db)) {}
    ~Lease() { store_.release(std::move(db_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Database* operator->() { return db_.get(); }

private:
    ScoreStore& store_;
    std::unique_ptr<Database> db_;
};

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& target, std::string* error) {
    auto first = connectDatabase(target, error);
    if (!first) return nullptr;
    return std::unique_ptr<ScoreStore>(new ScoreStore(target, std::move(first)));
}

ScoreStore::ScoreStore(std::string target, std::unique_ptr<Database> first) : target_(std::move(target)) {
    idle_.push_back(std::move(first));
}

ScoreStore::Lease ScoreStore::lease() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(db));
        }
    }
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

template <typename Change>
auto ScoreStore::write(Change change) {
    Lease db = lease();
    db->begin();
    try {
        auto result = change(*db.operator->());
        db->query("UPDATE meta SET value = value + 1 WHERE key = 'revision'", {});
        db->commit();
        return result;
    } catch (...) {
        try {
            db->rollback();
        } catch (...) {}
        throw;
    }
}

std::int64_t ScoreStore::revision() {
    return asInt(lease()->query("SELECT value FROM meta WHERE key = 'revision'", {}).at(0).at(0));
}

std::vector<ScoreEntry> ScoreStore::best(std::int64_t since, int limit) {
    return entries(lease()->query(kNormalRank, {since, std::int64_t{limit}}));
}

std::vector<ScoreEntry> ScoreStore::bestOfDay(const std::string& day, int limit) {
    return entries(lease()->query(kDailyRank, {day, std::int64_t{limit}}));
}

std::vector<StoredRun> ScoreStore::addAll(const std::vector<NewRun>& runs, std::int64_t now,
                                          std::int64_t duplicate_since) {
    return write([&](Database& db) {
        std::vector<StoredRun> stored;
        for (const NewRun& in : runs) {
            // Another instance may be storing the same body: it waits here until that one commits.
            db.lockKey(digestKey(in.digest));
            const Submission& run = in.run;
            SqlParam daily = run.daily.empty() ? SqlParam{} : SqlParam{run.daily};
            std::int64_t since = in.digest.empty() ? INT64_MAX : duplicate_since;  // no digest: never a duplicate
            // One round trip for the common case: stored unless banned or a duplicate.
            auto id = db.query(
                "INSERT INTO runs (name, level, score, version, time_played, daily, ship, submitted_at, address, digest)"
                " SELECT CAST($1 AS TEXT), CAST($2 AS INTEGER), CAST($3 AS INTEGER), CAST($4 AS TEXT),"
                " CAST($5 AS DOUBLE PRECISION), CAST($6 AS TEXT), CAST($7 AS TEXT), CAST($8 AS BIGINT),"
                " CAST($9 AS TEXT), CAST($10 AS TEXT)"
                " WHERE NOT EXISTS (SELECT 1 FROM bans WHERE (kind = 'name' AND value = $1)"
                " OR (kind = 'address' AND value = $9))"
                " AND NOT EXISTS (SELECT 1 FROM runs WHERE digest = $10 AND submitted_at >= $11)"
                " RETURNING id",
                {run.name, std::int64_t{run.level}, std::int64_t{run.score}, run.version, run.time_played, daily,
                 run.ship, now, in.address, in.digest, since});
            if (!id.empty()) {
                stored.push_back({asInt(id[0][0]), false, false});
                continue;
            }
            auto first =
                db.query("SELECT MIN(id) FROM runs WHERE digest = $1 AND submitted_at >= $2", {in.digest, since});
            if (first.at(0).at(0))
                stored.push_back({asInt(first[0][0]), true, false});
            else
                stored.push_back({0, false, true});
        }
        return stored;
    });
}

std::int64_t ScoreStore::add(const Submission& run, std::int64_t now) {
    return addAll({NewRun{run, "", ""}}, now, now).at(0).id;
}

std::vector<Ban> ScoreStore::bans() {
    std::vector<Ban> out;
    for (const SqlRow& row : lease()->query("SELECT kind, value FROM bans ORDER BY kind, value", {}))
        out.push_back({row[0].value_or(""), row[1].value_or("")});
    return out;
}

void ScoreStore::ban(const Ban& ban) {
    if (ban.kind != "name" && ban.kind != "address") throw std::invalid_argument("a ban is of a name or an address");
    write([&](Database& db) {
        db.query("INSERT INTO bans (kind, value) VALUES ($1, $2) ON CONFLICT DO NOTHING", {ban.kind, ban.value});
        db.query(ban.kind == "name" ? "UPDATE runs SET hidden = 1 WHERE name = $1"
                                    : "UPDATE runs SET hidden = 1 WHERE address = $1",
                 {ban.value});
        return 0;
    });
}

bool ScoreStore::unban(const Ban& ban) {
    return write([&](Database& db) {
        return !db.query("DELETE FROM bans WHERE kind = $1 AND value = $2 RETURNING kind", {ban.kind, ban.value})
                    .empty();
    });
}

std::vector<ListedRun> ScoreStore::list(const RunFilter& filter) {
    std::vector<ListedRun> out;
    auto rows = lease()->query(
        "SELECT id, name, level, score, time_played, daily, address, submitted_at, hidden FROM runs"
        " WHERE ($1 = '' OR name = $1) AND ($2 = '' OR address = $2) ORDER BY id DESC LIMIT $3",
        {filter.name, filter.address, std::int64_t{filter.limit}});
    for (const SqlRow& row : rows)
        out.push_back({asInt(row[0]), row[1].value_or(""), static_cast<int>(asInt(row[2])),
                       static_cast<int>(asInt(row[3])), asDouble(row[4]), row[5].value_or(""), row[6].value_or(""),
                       asInt(row[7]), asInt(row[8]) != 0});
    return out;
}

bool ScoreStore::setHidden(std::int64_t id, bool hidden) {
    return write([&](Database& db) {
        return !db.query("UPDATE runs SET hidden = $1 WHERE id = $2 RETURNING id", {std::int64_t{hidden}, id}).empty();
    });
}

bool ScoreStore::remove(std::int64_t id) {
    return write([&](Database& db) { return !db.query("DELETE FROM runs WHERE id = $1 RETURNING id", {id}).empty(); });
}

std::int64_t ScoreStore::prune(std::int64_t before, int keep) {
    return write([&](Database& db) {
        auto gone = db.query(
            "DELETE FROM runs WHERE submitted_at < $1"
            " AND id NOT IN (SELECT id FROM runs WHERE daily IS NULL AND hidden = 0 ORDER BY score DESC, id LIMIT $2)"
            " AND id NOT IN (SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY daily ORDER BY score DESC, id)"
            " AS place FROM runs WHERE daily IS NOT NULL AND hidden = 0) AS ranked WHERE place <= $2)"
            " RETURNING id",
            {before, std::int64_t{keep}});
        return static_cast<std::int64_t>(gone.size());
    });
}

std::int64_t ScoreStore::firstDay(std::int64_t now) {
    Lease db = lease();
    auto known = db->query("SELECT value FROM meta WHERE key = 'first_day'", {});
    if (!known.empty()) return asInt(known[0][0]);
    // A database from before this was kept starts at its oldest run.
    auto oldest = db->query("SELECT MIN(submitted_at) FROM runs", {});
    std::int64_t first = oldest.at(0).at(0) ? std::min(asInt(oldest[0][0]), now) : now;
    db->query("INSERT INTO meta (key, value) VALUES ('first_day', $1) ON CONFLICT DO NOTHING", {first});
    return asInt(db->query("SELECT value FROM meta WHERE key = 'first_day'", {}).at(0).at(0));
}

std::int64_t ScoreStore::count() { return asInt(lease()->query("SELECT COUNT(*) FROM runs", {}).at(0).at(0)); }

std::int64_t ScoreStore::sizeBytes() { return lease()->sizeBytes(); }

void ScoreStore::backup(const std::string& path) { lease()->backup(path); }

std::string ScoreStore::kind() { return lease()->kind(); }

}  // namespace server
