#include "server/TableCache.h"

#include <json/json.h>

#include <algorithm>
#include <climits>

#include "server/DayKey.h"
#include "server/LeaderboardPage.h"

namespace server {

namespace {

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
        table.rows.push_back(
            ",\"level\":" + std::to_string(entry.level) + ",\"name\":" + Json::valueToQuotedString(entry.name.c_str()) +
            ",\"score\":" + std::to_string(entry.score) + ",\"v\":" + (entry.verified ? "1" : "0") + "}");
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
    // The writer's own quoting again: a writer built per reply cost more than the rows.
    out += ",\"day\":" + Json::valueToQuotedString(tables.day.c_str());
    if (!replay_key.empty())
        out += ",\"replay\":{\"id\":" + std::to_string(own_id) +
               ",\"key\":" + Json::valueToQuotedString(replay_key.c_str()) + "}";
    out += ",\"weekly\":";
    appendRows(out, tables.weekly, own_id);
    return out + '}';
}

const std::string& Tables::page() const {
    std::call_once(page_once_, [this] { page_ = leaderboardPage(*this); });
    return page_;
}

bool TableCache::fresh(std::int64_t revision, const std::string& day, std::int64_t now) const {
    return current_.revision == revision && current(now) && current_.tables->day == day;
}

// Nothing in the cached tables has left its week.
bool TableCache::current(std::int64_t now) const { return current_.tables && now < current_.expires; }

std::shared_ptr<const Tables> TableCache::known(std::int64_t now) {
    if (!watch_) return get(now);
    auto newest = watch_->newest();
    if (!newest) return nullptr;
    // This process's own changes show at once, before their notification comes back.
    return cachedFrom(std::max(*newest, store_.committed()), now);
}

std::shared_ptr<const Tables> TableCache::cachedFrom(std::int64_t revision, std::int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_.revision >= revision && current(now) && current_.tables->day == dayKey(now)) return current_.tables;
    return nullptr;
}

std::shared_ptr<const Tables> TableCache::atLeast(std::int64_t revision, std::int64_t now) {
    if (auto tables = cachedFrom(revision, now)) return tables;
    std::lock_guard<std::mutex> one_rebuild(rebuild_);
    // The rebuild this one waited for may have been new enough.
    if (auto tables = cachedFrom(revision, now)) return tables;
    return publish(build(now));
}

std::shared_ptr<const Tables> TableCache::get(std::int64_t now) {
    // Read before the tables: nothing to build when they are the cached ones.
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
    return publish(build(now));
}

std::shared_ptr<const Tables> TableCache::publish(Entry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = entry;
    return entry.tables;
}

TableCache::Entry TableCache::build(std::int64_t now) {
    auto tables = std::make_shared<Tables>();
    tables->day = dayKey(now);
    TableRows rows = store_.tables(now - kWeekSeconds, tables->day, table_size_, verified_only_);
    tables->weekly = rankedTable(std::move(rows.weekly));
    tables->alltime = rankedTable(std::move(rows.alltime));
    tables->daily = rankedTable(std::move(rows.daily));
    return entryOf(std::move(tables), rows.revision, now);
}

TableCache::Entry TableCache::entryOf(std::shared_ptr<Tables> tables, std::int64_t revision, std::int64_t now) {
    tables->json = tablesJson(*tables, 0);
    Entry entry;
    entry.tables = std::move(tables);
    entry.revision = revision;
    entry.built = now;
    entry.expires = INT64_MAX;
    // Runs only leave the week as time passes, never join it: the oldest one shown leaving is the next change.
    for (const ScoreEntry& e : entry.tables->weekly.entries)
        entry.expires = std::min(entry.expires, e.submitted_at + kWeekSeconds + 1);
    return entry;
}

std::shared_ptr<const Tables> TableCache::add(std::int64_t revision, std::int64_t now,
                                              const std::vector<ScoreEntry>& added) {
    std::unique_lock<std::mutex> one_rebuild(rebuild_, std::try_to_lock);
    if (!one_rebuild.owns_lock()) return nullptr;
    std::shared_ptr<const Tables> before;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An earlier `now` would widen the week past what the cached table was read for.
        if (current_.revision != revision - 1 || !current(now) || now < current_.built ||
            current_.tables->day != dayKey(now))
            return nullptr;
        before = current_.tables;
    }
    // Submitted runs are neither verified nor daily entries yet, so the daily table stays as it is.
    auto tables = std::make_shared<Tables>();
    tables->day = before->day;
    tables->weekly = ranked(before->weekly, added);
    tables->alltime = ranked(before->alltime, added);
    tables->daily = before->daily;
    Entry entry = entryOf(std::move(tables), revision, now);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = entry;
    return entry.tables;
}

// The table as the database would rank it with `added` stored: the rows below its last one
// cannot pass any of it, as nothing was removed.
RankedTable TableCache::ranked(const RankedTable& table, const std::vector<ScoreEntry>& added) const {
    std::vector<ScoreEntry> entries = table.entries;
    for (const ScoreEntry& e : added) {
        if (verified_only_ && !e.verified) continue;
        // A rebuild that read the database just after the commit may hold the run already.
        if (std::none_of(entries.begin(), entries.end(), [&](const ScoreEntry& in) { return in.id == e.id; }))
            entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const ScoreEntry& a, const ScoreEntry& b) {
        return a.score != b.score ? a.score > b.score : a.id < b.id;
    });
    if (entries.size() > static_cast<size_t>(table_size_)) entries.resize(static_cast<size_t>(table_size_));
    return rankedTable(std::move(entries));
}

}  // namespace server
