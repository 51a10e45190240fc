#pragma once
// A fresh directory under the system temp dir, removed with everything in it at scope end.
#include <string>

namespace support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `contents` to `name` inside the directory; returns the full path.
    std::string write(const std::string& name, const std::string& contents) const;

private:
    std::string path_;
};

}  // namespace support
