#include "server/TableCache.h"

#include <json/json.h>

#include <algorithm>
#include <climits>

#include "server/DayKey.h"
#include "server/LeaderboardPage.h"

namespace server {

namespace {

Json::Value rows(const std::vector<ScoreEntry>& entries, std::int64_t own_id) {
    Json::Value table(Json::arrayValue);
    for (const ScoreEntry& entry : entries) {
        Json::Value row(Json::objectValue);
        row["name"] = entry.name;
        row["level"] = entry.level;
        row["score"] = entry.score;
        row["c"] = entry.id == own_id ? 1 : 0;
        table.append(row);
    }
    return table;
}

}  // namespace

std::string tablesJson(const Tables& tables, std::int64_t own_id) {
    Json::Value body(Json::objectValue);
    body["weekly"] = rows(tables.weekly, own_id);
    body["alltime"] = rows(tables.alltime, own_id);
    body["daily"] = rows(tables.daily, own_id);
    body["day"] = tables.day;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, body);
}

bool TableCache::fresh(std::int64_t revision, const std::string& day, std::int64_t now) const {
    return current_.tables && current_.revision == revision && current_.tables->day == day && now < current_.expires;
}

std::shared_ptr<const Tables> TableCache::get(std::int64_t now) {
    // Read before the tables, so tables built now are never older than the revision they carry.
    std::int64_t revision = store_.revision();
    std::string day = dayKey(now);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fresh(revision, day, now)) return current_.tables;
    }
    std::lock_guard<std::mutex> one_rebuild(rebuild_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fresh(revision, day, now)) return current_.tables;
    }
    Entry entry = build(revision, now);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = entry;
    return entry.tables;
}

TableCache::Entry TableCache::build(std::int64_t revision, std::int64_t now) {
    auto tables = std::make_shared<Tables>();
    tables->day = dayKey(now);
    tables->weekly = store_.best(now - kWeekSeconds, table_size_);
    tables->alltime = store_.best(INT64_MIN, table_size_);
    tables->daily = store_.bestOfDay(tables->day, table_size_);
    for (const Ban& ban : store_.bans())
        (ban.kind == "name" ? tables->banned_names : tables->banned_addresses).insert(ban.value);
    tables->json = tablesJson(*tables, 0);
    tables->page = leaderboardPage(*tables);
    Entry entry;
    entry.tables = tables;
    entry.revision = revision;
    entry.expires = INT64_MAX;
    // Runs only leave the week as time passes, never join it: the oldest one shown leaving is the next change.
    for (const ScoreEntry& e : tables->weekly)
        entry.expires = std::min(entry.expires, e.submitted_at + kWeekSeconds + 1);
    return entry;
}

}  // namespace server
