#pragma once
// Accepted runs, bans and the revision counter, in SQLite or PostgreSQL (Database.h). Every
// change bumps the revision in the same transaction, so any instance can tell with one cheap
// read whether its cached tables are still current. A failing database throws.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/Database.h"
#include "server/Submission.h"

namespace server {

// A table row.
struct ScoreEntry {
    std::int64_t id = 0;
    std::string name;
    int level = 0;
    int score = 0;
    std::int64_t submitted_at = 0;
    bool verified = false;  // its replay was re-played here and came out as sent
};

// Where a run's replay stands. Checking: stored and waiting for (or in) a worker.
enum class ReplayState { None = 0, Verified = 1, Rejected = 2, Checking = 3 };

// What a stored run claims, for checking its replay against.
struct ReplayClaim {
    std::int64_t id = 0;
    std::string name;
    int level = 0;
    int score = 0;
    double time_played = 0;
    std::string daily;
    ReplayState state = ReplayState::None;
};

enum class ReplayTake { Taken, NoSuchRun, WrongKey, AlreadySent, UsedByAnotherRun };

// A run on its way in, with what is kept about where it came from.
struct NewRun {
    Submission run;
    std::string address;
    std::string digest;  // of the whole body: the same body again is a duplicate
    std::string replay_key;  // SHA-256 (hex) of the key the client must show to send the run's replay
};

struct StoredRun {
    std::int64_t id = 0;
    bool duplicate = false;  // the body was already stored; `id` is the first one's
    bool banned = false;  // its name or address is banned: not stored, `id` 0
};

// A run as the operator's list shows it.
struct ListedRun {
    std::int64_t id = 0;
    std::string name;
    int level = 0;
    int score = 0;
    double time_played = 0;
    std::string daily;
    std::string address;
    std::int64_t submitted_at = 0;
    bool hidden = false;
    ReplayState replay = ReplayState::None;
};

struct RunFilter {
    std::string name;  // empty: any
    std::string address;  // empty: any
    int limit = 50;
};

// The three tables and the revision they are as of, read at one moment.
struct TableRows {
    std::int64_t revision = 0;
    std::vector<ScoreEntry> weekly, alltime, daily;
};

// What a commit of submissions adds to the tables: the runs it stored, without duplicates,
// banned runs or daily entries (those count only once verified), at `now`.
std::vector<ScoreEntry> addedEntries(const std::vector<NewRun>& runs, const std::vector<StoredRun>& stored,
                                     std::int64_t now);
// Those entries as the text of a PostgreSQL notification (names in hex, so any name fits),
// or nothing when they would not fit in one.
std::optional<std::string> announcement(const std::vector<ScoreEntry>& added);
// The entries back from announcement()'s text; nothing when it is not one.
std::optional<std::vector<ScoreEntry>> announced(const std::string& text);

struct Ban {
    std::string kind;  // "name" or "address"
    std::string value;
};

class ScoreStore {
public:
    // `target`: a SQLite file or a postgresql:// URL. Nothing, with `error` set, when it cannot be opened.
    // `writers`: connections that write at once; a SQLite file always gets one.
    static std::unique_ptr<ScoreStore> open(const std::string& target, std::string* error,
                                            size_t writers = kDefaultWriters);

    // More PostgreSQL writers overlap round trips, but split batches into more, smaller transactions:
    // on one machine one writer stored the most (server/README.md).
    static constexpr size_t kDefaultWriters = 1;
    static constexpr size_t kMaxWriters = 32;
    // Transactions that can be written at the same time (SubmitQueue runs one batch on each).
    size_t writers() const { return writers_.size(); }

    std::int64_t revision();
    // The newest revision a change through this store committed, with no database read.
    std::int64_t committed() const { return committed_; }

    // Visible normal runs submitted at or after `since`, best score first, earlier first on ties;
    // with `verified_only`, only those whose replay was verified.
    std::vector<ScoreEntry> best(std::int64_t since, int limit, bool verified_only = false);
    // Visible daily-challenge runs of the day `day` whose replay was verified, ordered the same way.
    std::vector<ScoreEntry> bestOfDay(const std::string& day, int limit);
    // best(week_since), best(all time) and bestOfDay(day) with the revision, in one statement:
    // one round trip, and one snapshot, so the tables hold exactly the changes up to `revision`.
    TableRows tables(std::int64_t week_since, const std::string& day, int limit, bool verified_only = false);

    // Keeps `replay` (base64, with its SHA-256 `digest`) for run `id` when `key_hash` is the run's
    // and it has none yet; the run is then Checking and `claim` holds what it claims.
    ReplayTake takeReplay(std::int64_t id, const std::string& key_hash, const std::string& digest,
                          const std::string& replay, ReplayClaim* claim);
    // A checked replay: kept for download when verified (no other run can then use the same
    // bytes), dropped when rejected.
    void settleReplay(std::int64_t id, bool verified);
    // Back to None with its bytes dropped, for a replay that could not be queued.
    void releaseReplay(std::int64_t id);
    // The verified replay of run `id` (base64), or nothing.
    std::optional<std::string> verifiedReplay(std::int64_t id);
    // Runs still Checking (a restart lost their place in the queue), with their replays.
    std::vector<std::pair<ReplayClaim, std::string>> checkingReplays();

    // Stores the runs in one transaction; a run whose digest was stored at or after
    // `duplicate_since` (or earlier in the same batch) is not stored again, nor one whose name
    // or address is banned. `revision`, when given, gets the revision that transaction committed.
    // On PostgreSQL the transaction also announces what it adds to the tables (kRunsChannel),
    // so that other instances can rank it in as this one does.
    std::vector<StoredRun> addAll(const std::vector<NewRun>& runs, std::int64_t now, std::int64_t duplicate_since,
                                  std::int64_t* revision = nullptr);
    static constexpr const char* kRunsChannel = "halcyra_runs";
    static constexpr size_t kMaxRowsPerInsert = 256;  // 2,561 bound values, inside both databases' limits
    std::int64_t add(const Submission& run, std::int64_t now);

    std::vector<Ban> bans();
    // Refuses later submissions and hides the stored runs of that name or address.
    void ban(const Ban& ban);
    bool unban(const Ban& ban);

    std::vector<ListedRun> list(const RunFilter& filter);
    bool setHidden(std::int64_t id, bool hidden);
    bool remove(std::int64_t id);
    // Deletes runs submitted before `before` that are in no table's top `keep`; how many.
    std::int64_t prune(std::int64_t before, int keep);

    // Unix seconds of the first day runs could be sent: fixed when the database is first used.
    std::int64_t firstDay(std::int64_t now);

    std::int64_t count();
    std::int64_t sizeBytes();
    void backup(const std::string& path);
    std::string kind();
    // The SQLite file or postgresql:// URL it was opened with.
    const std::string& target() const { return target_; }

private:
    class Lease;
    class WriterLease;
    ScoreStore(std::string target, std::unique_ptr<Database> first, size_t writers);
    Lease lease();
    void release(std::unique_ptr<Database> db);
    // The writer's connection in slot `slot` (taken by a WriterLease), opened again when lost.
    Database& writer(size_t slot);
    // Runs `change` in a write transaction that also bumps the revision (the new one in `revision`).
    template <typename Change>
    auto write(Change change, std::int64_t* revision = nullptr);
    // addAll() on PostgreSQL in one statement, for runs that all have a digest.
    std::vector<StoredRun> addAllAtOnce(const std::vector<NewRun>& runs, std::int64_t now, std::int64_t duplicate_since,
                                        std::int64_t* revision);

    std::string target_;
    bool postgres_ = false;
    std::atomic<std::int64_t> committed_{-1};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Database>> idle_;  // connections not in use
    // Writes go through connections of their own, so that their page cache is sized for writing
    // and readers' caches are not handed to them. Each slot is used by one transaction at a time.
    std::mutex write_mutex_;
    std::condition_variable writer_free_;
    std::vector<size_t> free_writers_;
    std::vector<std::unique_ptr<Database>> writers_;
};

}  // namespace server
