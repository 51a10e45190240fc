#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class Level;

// A fingerprint of the world at one frame: every ship's, bullet's and powerup's position, hp and
// state, the run's counters, and where the random streams stand. The fields stay apart, so a
// mismatch names the first field that differs. Golden runs (and replays) compare these.
class WorldDigest {
public:
    enum Field {
        WaveId,
        GameplaySeed,
        GameplayDraws,
        CosmeticSeed,
        CosmeticDraws,
        CLibrary,
        PlayerPosition,
        PlayerHp,
        PlayerState,
        Ships,
        ShipPositions,
        ShipHp,
        ShipStates,
        Bullets,
        BulletPositions,
        BulletStates,
        Powerups,
        PowerupPositions,
        PowerupStates,
        Waves,
        Score,
        Cash,
        Lives,
        FieldCount
    };
    static const char* name(int field);
    // The field names in order, separated by spaces: the column heads of text().
    static std::string names();

    static WorldDigest of(const Level& level);  // the random streams are read from DRandom

    std::array<int64_t, FieldCount> values{};
    int64_t operator[](Field field) const { return values[field]; }

    // One line of space-separated fields: counters in decimal, hashes in hexadecimal.
    std::string text() const;
    // The inverse of text(); nothing (and `error` says why) for a line that is not one.
    static std::optional<WorldDigest> parse(const std::string& line, std::string* error);
    // "gameplay_draws is 813, recorded 812" for the first field that differs from `recorded`,
    // followed by the names of the others that differ; empty when the two are equal.
    std::string difference_from(const WorldDigest& recorded) const;

    bool operator==(const WorldDigest&) const = default;
};
