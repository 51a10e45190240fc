#include "server/TableCache.h"

#include <json/json.h>

#include <algorithm>
#include <climits>

#include "server/DayKey.h"
#include "server/LeaderboardPage.h"

namespace server {

namespace {

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

void appendRows(std::string& out, const RankedTable& table, std::int64_t own_id) {
    out += '[';
    for (size_t i = 0; i < table.rows.size(); ++i) {
        if (i) out += ',';
        out += table.entries[i].id == own_id ? "{\"c\":1" : "{\"c\":0";
        out += table.rows[i];
    }
    out += ']';
}

}  // namespace

RankedTable rankedTable(std::vector<ScoreEntry> entries) {
    RankedTable table;
    table.rows.reserve(entries.size());
    // The compact writer's own quoting (valueToQuotedString is what it calls), so names come out
    // escaped exactly as it escapes them; names never hold a NUL byte.
    for (const ScoreEntry& entry : entries)
        table.rows.push_back(",\"level\":" + std::to_string(entry.level) +
                             ",\"name\":" + Json::valueToQuotedString(entry.name.c_str()) +
                             ",\"score\":" + std::to_string(entry.score) + ",\"v\":" + (entry.verified ? "1" : "0") +
                             "}");
    table.entries = std::move(entries);
    return table;
}

std::string tablesJson(const Tables& tables, std::int64_t own_id) { return tablesJson(tables, own_id, ""); }

std::string tablesJson(const Tables& tables, std::int64_t own_id, const std::string& replay_key) {
    std::string out = "{\"alltime\":";
    out.reserve(64 * (tables.alltime.rows.size() + tables.daily.rows.size() + tables.weekly.rows.size()) + 64);
    appendRows(out, tables.alltime, own_id);
    out += ",\"daily\":";
    appendRows(out, tables.daily, own_id);
    out += ",\"day\":" + compact(Json::Value(tables.day));
    if (!replay_key.empty())
        out += ",\"replay\":{\"id\":" + std::to_string(own_id) + ",\"key\":" + compact(Json::Value(replay_key)) + "}";
    out += ",\"weekly\":";
    appendRows(out, tables.weekly, own_id);
    return out + '}';
}

const std::string& Tables::page() const {
    std::call_once(page_once_, [this] { page_ = leaderboardPage(*this); });
    return page_;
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
    tables->weekly = rankedTable(store_.best(now - kWeekSeconds, table_size_, verified_only_));
    tables->alltime = rankedTable(store_.best(INT64_MIN, table_size_, verified_only_));
    tables->daily = rankedTable(store_.bestOfDay(tables->day, table_size_));
    tables->json = tablesJson(*tables, 0);
    Entry entry;
    entry.tables = tables;
    entry.revision = revision;
    entry.expires = INT64_MAX;
    // Runs only leave the week as time passes, never join it: the oldest one shown leaving is the next change.
    for (const ScoreEntry& e : tables->weekly.entries)
        entry.expires = std::min(entry.expires, e.submitted_at + kWeekSeconds + 1);
    return entry;
}

}  // namespace server
