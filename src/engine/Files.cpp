/*
 * Finds assets by probing the search paths in order, then reads whole files as raw bytes. Every
 * named lookup goes through fullPathForFilename, while readFile and fileExists take the resulting
 * path as it stands. readFile reports failure by its return value, which getStringFromFile turns
 * into a log line and an empty string.
 */
#include "engine/Files.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/Log.h"

namespace engine {

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty() || name.front() == '/') return name;
    for (const std::string& dir : search_paths_) {
        // With the name "a.png", the entries "data" and "data/" both give "data/a.png"; an empty
        // entry tries the bare name.
        std::string candidate = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
        if (fileExists(candidate)) return candidate;
    }
    return name;
}

bool FileUtils::isFileExist(const std::string& name) const { return fileExists(fullPathForFilename(name)); }

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    std::string contents;
    if (!readFile(path, &contents)) {
        log("FileUtils: cannot read %s", path.c_str());
        return {};
    }
    return contents;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string contents = getStringFromFile(name);
    return {contents.begin(), contents.end()};
}

bool readFile(const std::string& path, std::string* contents) {
    if (!fileExists(path)) return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    // Assigned only after an error-free read, so on failure the caller's string is untouched.
    if (ok) *contents = std::move(data);
    return ok;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace engine
