#include "server/TableCache.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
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

namespace {

// The compact writer's own quoting (valueToQuotedString is what it calls), so names come out
// escaped exactly as it escapes them; names never hold a NUL byte.
std::string rowText(const ScoreEntry& entry) {
    return ",\"level\":" + std::to_string(entry.level) + ",\"name\":" + Json::valueToQuotedString(entry.name.c_str()) +
           ",\"score\":" + std::to_string(entry.score) + ",\"v\":" + (entry.verified ? "1" : "0") + "}";
}

bool ranksBefore(const ScoreEntry& a, const ScoreEntry& b) {
    return a.score != b.score ? a.score > b.score : a.id < b.id;
}

}  // namespace

RankedTable rankedTable(std::vector<ScoreEntry> entries) {
    RankedTable table;
    table.rows.reserve(entries.size());
    for (const ScoreEntry& entry : entries) table.rows.push_back(rowText(entry));
    table.entries = std::move(entries);
    return table;
}

namespace {

// The reply written row by row; `weekly_at`, when given, gets where the weekly table's member begins.
std::string writeTables(const Tables& tables, std::int64_t own_id, const std::string& replay_key,
                        size_t* weekly_at = nullptr) {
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
    if (weekly_at) *weekly_at = out.size();
    out += ",\"weekly\":";
    appendRows(out, tables.weekly, own_id);
    return out + '}';
}

bool shows(const RankedTable& table, std::int64_t id) {
    return std::any_of(table.entries.begin(), table.entries.end(), [&](const ScoreEntry& e) { return e.id == id; });
}

}  // namespace

std::string tablesJson(const Tables& tables, std::int64_t own_id) { return tablesJson(tables, own_id, ""); }

std::string tablesJson(const Tables& tables, std::int64_t own_id, const std::string& replay_key) {
    if (shows(tables.alltime, own_id) || shows(tables.daily, own_id) || shows(tables.weekly, own_id))
        return writeTables(tables, own_id, replay_key);
    // Most runs make no table: their answer is the shared reply with the replay's member put in.
    const std::string& shared = tables.json();
    if (replay_key.empty()) return shared;
    std::string replay = ",\"replay\":{\"id\":" + std::to_string(own_id) +
                         ",\"key\":" + Json::valueToQuotedString(replay_key.c_str()) + "}";
    std::string out;
    out.reserve(shared.size() + replay.size());
    out.append(shared, 0, tables.weekly_at_).append(replay).append(shared, tables.weekly_at_, std::string::npos);
    return out;
}

const std::string& Tables::json() const {
    std::call_once(json_once_, [this] { json_ = writeTables(*this, 0, "", &weekly_at_); });
    return json_;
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
    return cached(std::max(*newest, store_.committed()), now);
}

std::shared_ptr<const Tables> TableCache::cachedHeld(std::int64_t revision, std::int64_t now) const {
    if (current_.revision >= revision && current(now) && current_.tables->day == dayKey(now)) return current_.tables;
    return nullptr;
}

std::shared_ptr<const Tables> TableCache::cached(std::int64_t revision, std::int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return cachedHeld(revision, now);
}

// How long a commit's answer waits for the watch's news of it before reading the database.
constexpr auto kHearing = std::chrono::milliseconds(50);

std::shared_ptr<const Tables> TableCache::atLeast(std::int64_t revision, std::int64_t now) {
    if (watch_) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, kHearing,
                          [&] { return cachedHeld(revision, now) || heard_ >= revision || !watch_->newest(); });
        if (auto tables = cachedHeld(revision, now)) return tables;
    } else if (auto tables = cached(revision, now)) {
        return tables;
    }
    std::shared_ptr<const Tables> tables;
    {
        std::lock_guard<std::mutex> one_rebuild(rebuild_);
        // The rebuild this one waited for may have been new enough.
        tables = cached(revision, now);
        if (!tables) tables = publish(build(now));
    }
    drain();
    return tables;
}

std::shared_ptr<const Tables> TableCache::get(std::int64_t now) {
    // Read before the tables: nothing to build when they are the cached ones.
    std::int64_t revision = store_.revision();
    std::string day = dayKey(now);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fresh(revision, day, now)) return current_.tables;
    }
    std::shared_ptr<const Tables> tables;
    {
        std::lock_guard<std::mutex> one_rebuild(rebuild_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fresh(revision, day, now)) tables = current_.tables;
        }
        if (!tables) tables = publish(build(now));
    }
    drain();
    return tables;
}

std::shared_ptr<const Tables> TableCache::publish(Entry entry) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = entry;
    }
    catchUp();
    changed_.notify_all();
    return entry.tables;
}

TableCache::Entry TableCache::build(std::int64_t now) {
    ++builds_;
    auto tables = std::make_shared<Tables>();
    tables->day = dayKey(now);
    TableRows rows = store_.tables(now - kWeekSeconds, tables->day, table_size_, verified_only_);
    tables->weekly = rankedTable(std::move(rows.weekly));
    tables->alltime = rankedTable(std::move(rows.alltime));
    tables->daily = rankedTable(std::move(rows.daily));
    return entryOf(std::move(tables), rows.revision, now);
}

TableCache::Entry TableCache::entryOf(std::shared_ptr<Tables> tables, std::int64_t revision, std::int64_t now) {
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
    keep(revision, {now, added});
    drain();
    return cached(revision, now);
}

void TableCache::heard(std::int64_t revision, const std::vector<ScoreEntry>* added) {
    if (added) keep(revision, {added->empty() ? 0 : added->front().submitted_at, *added});
    drain();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_ = std::max(heard_, revision);
    }
    changed_.notify_all();
}

void TableCache::drain() {
    for (;;) {
        {
            std::unique_lock<std::mutex> one_rebuild(rebuild_, std::try_to_lock);
            // Whoever holds it looks again once it lets go, and finds what was kept before that.
            if (!one_rebuild.owns_lock()) return;
            catchUp();
        }
        changed_.notify_all();
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_.find(current_.revision + 1) == waiting_.end()) return;
    }
}

void TableCache::keep(std::int64_t revision, Change change) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (revision <= current_.revision) return;
    waiting_[revision] = std::move(change);
    if (waiting_.size() > kMaxWaiting) waiting_.erase(waiting_.begin());
}

void TableCache::catchUp() {
    for (;;) {
        Change next;
        std::int64_t revision = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.erase(waiting_.begin(), waiting_.upper_bound(current_.revision));
            auto found = waiting_.find(current_.revision + 1);
            if (found == waiting_.end()) return;
            revision = found->first;
            next = std::move(found->second);
            waiting_.erase(found);
        }
        if (!rankIn(revision, next)) return;
    }
}

std::shared_ptr<const Tables> TableCache::rankIn(std::int64_t revision, const Change& change) {
    std::shared_ptr<const Tables> before;
    std::int64_t now = change.now;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Ranked in as of when the cached tables were read, when that is later: the runs are in
        // that week too. An earlier `now` would widen the week past what they were read for.
        now = std::max(now, current_.built);
        if (current_.revision != revision - 1 || !current(now) || current_.tables->day != dayKey(now)) return nullptr;
        before = current_.tables;
    }
    Entry entry;
    if (!enters(before->weekly, change.added, now - kWeekSeconds) &&
        !enters(before->alltime, change.added, INT64_MIN)) {
        // Nothing reaches a table (the usual run, once the tables are full): the same tables, now of `revision`.
        std::lock_guard<std::mutex> lock(mutex_);
        current_.revision = revision;
        current_.built = now;
        return current_.tables;
    }
    // Submitted runs are neither verified nor daily entries yet, so the daily table stays as it is.
    auto tables = std::make_shared<Tables>();
    tables->day = before->day;
    tables->weekly = ranked(before->weekly, change.added, now - kWeekSeconds);
    tables->alltime = ranked(before->alltime, change.added, INT64_MIN);
    tables->daily = before->daily;
    entry = entryOf(std::move(tables), revision, now);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = entry;
    return entry.tables;
}

bool TableCache::enters(const RankedTable& table, const std::vector<ScoreEntry>& added, std::int64_t since) const {
    for (const ScoreEntry& e : added) {
        if ((verified_only_ && !e.verified) || e.submitted_at < since || shows(table, e.id)) continue;
        if (table.entries.size() < static_cast<size_t>(table_size_) || ranksBefore(e, table.entries.back()))
            return true;
    }
    return false;
}

// The table as the database would rank it with `added` stored: the rows below its last one
// cannot pass any of it, as nothing was removed. Rows already written are kept as they are.
RankedTable TableCache::ranked(const RankedTable& table, const std::vector<ScoreEntry>& added,
                               std::int64_t since) const {
    std::vector<ScoreEntry> fresh;
    for (const ScoreEntry& e : added) {
        if ((verified_only_ && !e.verified) || e.submitted_at < since) continue;
        // A rebuild that read the database just after the commit may hold the run already.
        if (std::none_of(table.entries.begin(), table.entries.end(),
                         [&](const ScoreEntry& in) { return in.id == e.id; }))
            fresh.push_back(e);
    }
    std::sort(fresh.begin(), fresh.end(), ranksBefore);
    RankedTable out;
    size_t size = std::min(static_cast<size_t>(table_size_), table.entries.size() + fresh.size());
    out.entries.reserve(size);
    out.rows.reserve(size);
    for (size_t old = 0, next = 0; out.entries.size() < size;) {
        if (next < fresh.size() && (old == table.entries.size() || ranksBefore(fresh[next], table.entries[old]))) {
            out.rows.push_back(rowText(fresh[next]));
            out.entries.push_back(std::move(fresh[next++]));
        } else {
            out.entries.push_back(table.entries[old]);
            out.rows.push_back(table.rows[old++]);
        }
    }
    return out;
}

}  // namespace server
