#pragma once
// The newest revision of a PostgreSQL score database, known without asking: every bump of the
// revision row notifies (a trigger in the schema, so operator commands and other instances do
// too), and a connection of this watch listens on a thread of its own. A read whose cached
// tables are that new then costs no round trip. While the connection is down the watch knows
// nothing, and reads ask the database as before. A commit of submissions also announces the
// entries it adds (ScoreStore::kRunsChannel), so every instance can rank them in without a read.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/ScoreStore.h"

namespace server {

class RevisionWatch {
public:
    explicit RevisionWatch(std::string url);
    ~RevisionWatch();
    RevisionWatch(const RevisionWatch&) = delete;
    RevisionWatch& operator=(const RevisionWatch&) = delete;

    // The newest revision committed that the watch has heard of; nothing while it is not listening.
    std::optional<std::int64_t> newest() const;

    // Told each revision heard of, in commit order, before newest() shows it; with the entries
    // that commit added when it was a commit of submissions that announced them (every change
    // of that revision), else nothing. On the watch's thread; `heard` is replaced, or cleared
    // with null, only between calls.
    using Heard = std::function<void(std::int64_t revision, const std::vector<ScoreEntry>* added)>;
    void onHeard(Heard heard);

    static constexpr const char* kChannel = "halcyra_revision";

private:
    void loop();
    // Listens until the connection fails or the watch stops.
    void listen();
    void raise(std::int64_t revision, const std::vector<ScoreEntry>* added = nullptr);

    std::string url_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::atomic<std::int64_t> newest_{-1};
    std::mutex heard_mutex_;
    Heard heard_;
    std::thread thread_;
};

}  // namespace server
