/*
 * Keeps replays as files in one folder, with the file name as the only index: date, mode and score
 * are in it, so listing and pruning never open a file. keep() picks a free name, writes the
 * encoded replay through write_atomically and then prunes. Names that do not fit kName are ignored
 * by files() and so are never deleted.
 */
#include "replay/ReplayStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "replay/ReplayCodec.h"

namespace replay {

namespace {

// Must accept what file_name and keep produce. Group 3 is the score, and the optional group after
// it is the number keep adds when a name is taken.
const std::regex kName(R"(^(\d{8}-\d{6})-(normal|daily|continued)-(\d{7,})(-\d+)?\.hcr$)");

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take just part of the bytes, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

long long score_of(const std::string& name) {
    std::smatch match;
    return std::regex_match(name, match, kName) ? std::stoll(match[3].str()) : 0;
}

}  // namespace

bool write_atomically(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The data has to be on disk before the rename, or a power cut could leave the final name on
    // an empty or partial file.
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    // Syncing the folder makes the rename itself durable. A failure here is not reported, as the
    // file is already complete under its name.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

ReplayStore::ReplayStore(std::string dir, int keep_recent, int keep_best)
    : dir_(std::move(dir)), keep_recent_(keep_recent), keep_best_(keep_best) {}

std::string ReplayStore::file_name(const Replay& replay) {
    auto when = static_cast<std::time_t>(replay.start.started_at);
    std::tm parts{};
    gmtime_r(&when, &parts);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &parts);
    char name[96];
    std::snprintf(name, sizeof name, "%s-%s-%07d.hcr", date, mode_name(replay.start.mode),
                  std::max(0, replay.result.score));
    return name;
}

std::string ReplayStore::default_directory(const std::string& save_dir) {
    return engine::FileSettings::defaultDirectory(save_dir) + "/replays";
}

std::string ReplayStore::keep(const Replay& replay) {
    std::error_code error;
    std::filesystem::create_directories(dir_, error);
    std::string base = file_name(replay);
    std::string stem = base.substr(0, base.size() - 4), name = base;
    // The first file of a name has no number, the next ones get -2, -3 and so on.
    for (int n = 2; std::filesystem::exists(dir_ + "/" + name); ++n) name = stem + "-" + std::to_string(n) + ".hcr";
    if (!write_atomically(dir_ + "/" + name, encode(replay))) {
        engine::log("replay: cannot write %s/%s", dir_.c_str(), name.c_str());
        return "";
    }
    prune();
    return name;
}

std::vector<std::string> ReplayStore::files() const {
    std::vector<std::string> names;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(dir_, error)) {
        std::string name = entry.path().filename().string();
        if (std::regex_match(name, kName)) names.push_back(name);
    }
    // Sorting through reverse iterators gives descending order, and as names begin with a
    // fixed-width UTC time, the newest comes first.
    std::sort(names.rbegin(), names.rend());
    return names;
}

void ReplayStore::prune() const {
    if (keep_recent_ == 0 && keep_best_ == 0) return;
    auto newest = files();
    auto best = newest;
    // Stable, so among equal scores the newer stays ahead. With 2 recent and 1 best to keep,
    // scores 10, 20, 90, 30 from newest to oldest keep 10, 20 and 90; the 30 is removed.
    std::stable_sort(best.begin(), best.end(), [](auto& a, auto& b) { return score_of(a) > score_of(b); });
    std::set<std::string> kept(newest.begin(), newest.begin() + std::min<size_t>(newest.size(), keep_recent_));
    kept.insert(best.begin(), best.begin() + std::min<size_t>(best.size(), keep_best_));
    std::error_code error;
    for (auto& name : newest)
        if (!kept.count(name)) std::filesystem::remove(dir_ + "/" + name, error);
}

}  // namespace replay
