#pragma once
// A golden run on disk: a small versioned header that says how the run is played and how often
// it is sampled, one world digest per sample, and an end line, so a cut-off file is told apart.
#include <optional>
#include <string>
#include <vector>

#include "world/WorldDigest.h"

namespace support {

struct GoldenFile {
    static constexpr int kVersion = 1;
    struct Record {
        long long frame = 0;
        WorldDigest digest;
    };

    std::string scenario;  // how the run is played, one line
    int every = 0;  // frames from one record to the next
    std::vector<Record> records;

    std::string text() const;
    // The file read back, or nothing and a one-line reason.
    static std::optional<GoldenFile> parse(const std::string& text, std::string* reason);
    static std::optional<GoldenFile> read(const std::string& path, std::string* reason);
};

}  // namespace support
