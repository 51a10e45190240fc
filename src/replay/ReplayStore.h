#pragma once
#include <string>
#include <vector>

#include "replay/Replay.h"

namespace replay {

// The folder of kept replays. Each file is named by the run's date, mode and score
// ("20240315-142501-normal-0011689.hcr") and written atomically: a temporary file, fsync,
// rename, fsync of the folder, so a crash leaves the old set or the new one. After each write
// only the most recent and the best runs are kept (no limit when both are 0).
class ReplayStore {
public:
    explicit ReplayStore(std::string dir, int keep_recent = 20, int keep_best = 10);

    // Writes the replay; its file name, or "" when it could not be written (logged).
    std::string keep(const Replay& replay);
    const std::string& dir() const { return dir_; }
    // The kept files' names, newest first.
    std::vector<std::string> files() const;

    static std::string file_name(const Replay& replay);
    // "<settings folder>/replays" (see engine::FileSettings::defaultDirectory).
    static std::string default_directory(const std::string& save_dir = "");

private:
    void prune() const;

    std::string dir_;
    int keep_recent_, keep_best_;
};

// Writes `bytes` to `path` atomically; false when it could not.
bool write_atomically(const std::string& path, const std::string& bytes);

}  // namespace replay
