#pragma once
// Asset access: relative names ("data/weapons.json", "fonts/score.fnt") resolved through
// search paths, whole-file reads that return empty on failure (and log it).
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The platform keeps the one the game uses (engine::files()).
class FileUtils {
public:
    void setSearchPaths(std::vector<std::string> dirs) {
        search_paths_ = std::move(dirs);
        ++generation_;
    }
    void addSearchPath(const std::string& dir) {
        search_paths_.push_back(dir);
        ++generation_;
    }
    const std::vector<std::string>& getSearchPaths() const { return search_paths_; }
    // Moves whenever the search paths change, so a cache of resolved names knows to forget them.
    uint64_t generation() const { return generation_; }

    // First existing "<dir>/<name>" over the search paths; an absolute name is returned as is;
    // `name` itself when nothing matches (so a later read fails and logs the full name).
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;

private:
    std::vector<std::string> search_paths_;
    uint64_t generation_ = 0;
};

// Whole-file helpers on real paths (no search).
bool readFile(const std::string& path, std::string* contents);
bool fileExists(const std::string& path);

}  // namespace engine
