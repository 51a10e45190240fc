#include "engine/CorruptBackup.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/Log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Names sort in the order the backups were made: fixed-width time, then a fixed-width serial.
std::string stamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::vector<fs::path> backupsOf(const fs::path& file) {
    std::vector<fs::path> found;
    std::string prefix = file.filename().string() + ".corrupt-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path().empty() ? "." : file.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// The serial after the last backup made in the same second, so the newest always sorts last.
int nextSerial(const std::vector<fs::path>& backups, const std::string& name_of_second) {
    int serial = 1;
    for (const fs::path& backup : backups) {
        std::string name = backup.filename().string();
        if (name.rfind(name_of_second, 0) == 0) serial = std::atoi(name.c_str() + name_of_second.size()) + 1;
    }
    return serial;
}

void prune(const fs::path& file) {
    std::vector<fs::path> backups = backupsOf(file);
    if (backups.size() <= kKeptCorruptBackups) return;
    std::error_code ec;
    for (size_t i = 1; i + kKeptCorruptBackups - 1 < backups.size(); ++i) {
        log("Settings: removing the old backup %s", backups[i].c_str());
        fs::remove(backups[i], ec);
    }
}

}  // namespace

bool keepCorruptFile(const std::string& path, std::string* aside, std::string* error) {
    fs::path file(path);
    std::string name_of_second = file.filename().string() + ".corrupt-" + stamp() + "-";
    char serial[16];
    std::snprintf(serial, sizeof serial, "%03d", nextSerial(backupsOf(file), name_of_second));
    *aside = (file.parent_path() / (name_of_second + serial)).string();
    // never over an existing file, even one another process has just made
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside->c_str(), RENAME_NOREPLACE) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    prune(file);
    return true;
}

}  // namespace engine
