#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

struct VerifyOptions {
    // Where the game's assets and data catalogues are found.
    std::vector<std::string> asset_dirs;
    // A run longer than this many frames is refused unplayed (three hours by default).
    uint64_t max_frames = 60ull * 60 * 60 * 3;
};

// What re-simulating a replay found.
struct Verdict {
    enum class Kind { Verified, Diverged, Unreadable };
    Kind kind = Kind::Unreadable;
    int waves = 0, score = 0;  // verified: the run's result
    // diverged: the first frame whose digest (or result) differs, and the field that does
    uint32_t frame = 0;
    int wave = 0;
    std::string field, expected, got;
    std::string reason;  // unreadable: why the file cannot be played
    uint64_t frames_played = 0;

    // "verified: waves W score S", "diverged at frame F (wave W): FIELD expected X got Y" or
    // "unreadable: REASON".
    std::string text() const;
    int exit_code() const { return kind == Kind::Verified ? 0 : kind == Kind::Diverged ? 1 : 2; }
};

struct Replay;
// Why the replay cannot be played here (another game version, other data catalogues, longer
// than `max_frames`); "" when it can.
std::string why_refused(const Replay& replay, uint64_t max_frames);

// Re-plays the file in a headless game, as fast as it runs, comparing every recorded digest.
// Uses the process's one headless platform: nothing else may run a game meanwhile.
Verdict verify(std::string_view bytes, const VerifyOptions& options);

}  // namespace replay
