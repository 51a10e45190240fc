#include "server/PostgresDatabase.h"

#include <algorithm>
#include <stdexcept>

namespace server {

namespace {

// The same tables and indexes as the SQLite file; INCLUDE makes the rank indexes covering.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS runs ("
    " id BIGSERIAL PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " level INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " version TEXT NOT NULL,"
    " time_played DOUBLE PRECISION NOT NULL,"
    " daily TEXT,"
    " ship TEXT NOT NULL,"
    " submitted_at BIGINT NOT NULL,"
    " address TEXT NOT NULL DEFAULT '',"
    " digest TEXT NOT NULL DEFAULT '',"
    " hidden INTEGER NOT NULL DEFAULT 0);"
    "ALTER TABLE runs ADD COLUMN IF NOT EXISTS verified INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN IF NOT EXISTS replay_key TEXT NOT NULL DEFAULT '';"
    "CREATE TABLE IF NOT EXISTS replays (run_id BIGINT PRIMARY KEY, digest TEXT NOT NULL UNIQUE, bytes TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS bans (kind TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (kind, value));"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL);"
    "INSERT INTO meta (key, value) VALUES ('revision', 0) ON CONFLICT DO NOTHING;"
    "DROP INDEX IF EXISTS runs_normal_rank;"
    "DROP INDEX IF EXISTS runs_daily_rank;"
    "CREATE INDEX IF NOT EXISTS runs_open_rank ON runs (score DESC, id) INCLUDE (submitted_at, name, level, verified)"
    " WHERE daily IS NULL AND hidden = 0;"
    "CREATE INDEX IF NOT EXISTS runs_verified_daily_rank ON runs (daily, score DESC, id)"
    " INCLUDE (name, level, submitted_at, verified) WHERE daily IS NOT NULL AND hidden = 0 AND verified = 1;"
    // Duplicates are only ever looked up by digest equality: a hash index is cheaper to insert
    // into and to probe than a B-tree over 64 hex digits, and the batch statement does both for
    // every run (the SQLite file keeps its B-tree). Made before the B-tree goes, in the same
    // transaction, so no writer ever finds neither.
    "CREATE INDEX IF NOT EXISTS runs_by_digest_hash ON runs USING hash (digest);"
    "DROP INDEX IF EXISTS runs_by_digest;"
    "DROP INDEX IF EXISTS runs_by_age;"
    // Every bump of the revision tells the listening instances (RevisionWatch), at its commit.
    "CREATE OR REPLACE FUNCTION halcyra_revision_moved() RETURNS trigger LANGUAGE plpgsql AS"
    " $$ BEGIN PERFORM pg_notify('halcyra_revision', NEW.value::text); RETURN NEW; END $$;"
    // A batch of submissions in one statement, so in one round trip and its own transaction:
    // the digests' locks (the statements after them see what the writer they waited for
    // committed), the runs stored unless banned or duplicates, what they add to the tables
    // announced (ScoreStore's announcement text), and the revision bumped last, its row lock
    // held only until the commit that follows at once. `batch`: the runs as JSON objects in
    // their order `n`, digests all different. Returns per run, in that order, its new id, or
    // d and the first id of a duplicate, or b for a banned run; and the new revision.
    "CREATE OR REPLACE FUNCTION halcyra_store_runs(keys BIGINT[], since BIGINT, stamp BIGINT, batch JSONB)"
    " RETURNS TABLE (outcome TEXT, revision BIGINT) LANGUAGE plpgsql AS $$"
    " DECLARE added TEXT;"
    " BEGIN"
    " PERFORM pg_advisory_xact_lock(k) FROM unnest(keys) AS k ORDER BY k;"
    " WITH v AS (SELECT * FROM jsonb_to_recordset(batch) AS x(n INTEGER, name TEXT, level INTEGER, score INTEGER,"
    " version TEXT, time_played DOUBLE PRECISION, daily TEXT, ship TEXT, address TEXT, digest TEXT, replay_key TEXT)),"
    " ins AS (INSERT INTO runs (name, level, score, version, time_played, daily, ship, submitted_at, address, digest,"
    " replay_key) SELECT v.name, v.level, v.score, v.version, v.time_played, v.daily, v.ship, stamp, v.address,"
    " v.digest, v.replay_key FROM v WHERE NOT EXISTS (SELECT 1 FROM bans WHERE (kind = 'name' AND value = v.name)"
    " OR (kind = 'address' AND value = v.address))"
    " AND NOT EXISTS (SELECT 1 FROM runs AS r WHERE r.digest = v.digest AND r.submitted_at >= since)"
    " ORDER BY v.n RETURNING runs.id, runs.digest, runs.name, runs.level, runs.score, runs.daily),"
    // OFFSET 0: not MIN(id) as a walk of the whole id index.
    " other AS (SELECT v.digest, (SELECT min(f.id) FROM (SELECT r.id FROM runs AS r WHERE r.digest = v.digest"
    " AND r.submitted_at >= since OFFSET 0) AS f) AS first FROM v WHERE v.digest NOT IN (SELECT ins.digest FROM ins))"
    " SELECT (SELECT string_agg(coalesce(i.id::text, 'd' || o.first::text, 'b'), ',' ORDER BY v.n)"
    " FROM v LEFT JOIN ins AS i ON i.digest = v.digest LEFT JOIN other AS o ON o.digest = v.digest),"
    " (SELECT string_agg(ins.id || ',' || ins.level || ',' || ins.score || ',' || encode(convert_to(ins.name, 'UTF8'),"
    " 'hex'), ' ' ORDER BY ins.id) FROM ins WHERE ins.daily IS NULL)"
    " INTO outcome, added;"
    " added := stamp::text || coalesce(' ' || added, '');"
    " IF length(added) <= 7900 THEN PERFORM pg_notify('halcyra_runs', added); END IF;"
    " UPDATE meta SET value = value + 1 WHERE key = 'revision' RETURNING value INTO revision;"
    " RETURN NEXT;"
    " END $$;"
    // Created once: creating it again would lock the revision row's table against every writer.
    "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'revision_moved'"
    " AND tgrelid = 'meta'::regclass) THEN CREATE TRIGGER revision_moved AFTER UPDATE ON meta FOR EACH ROW"
    " WHEN (NEW.key = 'revision') EXECUTE FUNCTION halcyra_revision_moved(); END IF; END $$;";

std::vector<std::optional<std::string>> texts(const std::vector<SqlParam>& params) {
    std::vector<std::optional<std::string>> out;
    for (const SqlParam& p : params) {
        if (auto* n = std::get_if<std::int64_t>(&p))
            out.emplace_back(std::to_string(*n));
        else if (auto* d = std::get_if<double>(&p))
            out.emplace_back(pqxx::to_string(*d));
        else if (auto* t = std::get_if<std::string>(&p))
            out.emplace_back(*t);
        else
            out.emplace_back(std::nullopt);
    }
    return out;
}

std::vector<SqlRow> rowsOf(const pqxx::result& result) {
    std::vector<SqlRow> rows;
    for (const auto& r : result) {
        SqlRow row;
        for (const auto& field : r)
            row.emplace_back(field.is_null() ? std::nullopt : std::optional<std::string>(field.c_str()));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

PostgresDatabase::PostgresDatabase(const std::string& url) : connection_(url) { migrate(); }

void PostgresDatabase::migrate() {
    pqxx::work work(connection_);
    // Instances starting together must not race on CREATE.
    work.exec("SELECT pg_advisory_xact_lock(8642)");
    work.exec(kSchema);
    work.commit();
}

const std::string& PostgresDatabase::prepared(const std::string& sql) {
    auto found = names_.find(sql);
    if (found != names_.end()) return found->second;
    std::string name = "s" + std::to_string(names_.size());
    connection_.prepare(name, sql);
    return names_.emplace(sql, name).first->second;
}

std::vector<SqlRow> PostgresDatabase::query(const std::string& sql, const std::vector<SqlParam>& params) {
    const std::string& name = prepared(sql);
    auto values = texts(params);
    if (work_) return rowsOf(work_->exec_prepared(name, pqxx::prepare::make_dynamic_params(values)));
    pqxx::nontransaction once(connection_);
    return rowsOf(once.exec_prepared(name, pqxx::prepare::make_dynamic_params(values)));
}

void PostgresDatabase::begin() {
    work_ = std::make_unique<pqxx::nontransaction>(connection_);
    try {
        work_->exec("BEGIN");
    } catch (...) {
        work_.reset();
        throw;
    }
}

void PostgresDatabase::commit() { commitWith(""); }

std::vector<SqlRow> PostgresDatabase::commitWith(const std::string& sql) {
    auto work = std::move(work_);
    if (!work) throw std::logic_error("commit without a transaction");
    if (sql.empty()) {
        work->exec("COMMIT");
        return {};
    }
    // One message with both statements; a failing `sql` leaves COMMIT unrun and the
    // transaction open, for rollback() to end.
    try {
        pqxx::pipeline both(*work);
        both.retain(2);  // sent together when the first result is asked for
        auto last = both.insert(sql);
        auto commit = both.insert("COMMIT");
        auto rows = rowsOf(both.retrieve(last));
        both.retrieve(commit);
        return rows;
    } catch (...) {
        work_ = std::move(work);
        throw;
    }
}

void PostgresDatabase::rollback() {
    auto work = std::move(work_);
    if (work && connection_.is_open()) work->exec("ROLLBACK");
}

void PostgresDatabase::lockKeys(std::vector<std::int64_t> keys) {
    if (keys.empty()) return;
    // In ascending order (unnest keeps the array's), so two writers never wait on each other in a circle.
    std::sort(keys.begin(), keys.end());
    std::string array = "{";
    for (size_t i = 0; i < keys.size(); ++i) array += (i ? "," : "") + std::to_string(keys[i]);
    query("SELECT pg_advisory_xact_lock(k) FROM unnest(CAST($1 AS BIGINT[])) AS k", {array + "}"});
}

std::int64_t PostgresDatabase::sizeBytes() {
    return asInt(query("SELECT pg_database_size(current_database())", {}).at(0).at(0));
}

void PostgresDatabase::backup(const std::string&) {
    throw std::runtime_error("backup: a PostgreSQL database is backed up with pg_dump");
}

}  // namespace server
