/*
 * Reduces a level and the random streams to one array of 64-bit values, then prints, reads back
 * and compares such arrays field by field. of() copies the counters in directly, while the add_
 * helpers fold positions, hp and states into 32-bit hashes. text() and parse() both ask hashed()
 * for a field's number base, which keeps them inverse to each other. The order in which values
 * enter a hash is part of its result, so reordering or adding one makes lines recorded earlier
 * differ.
 */
#include "world/WorldDigest.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fx/Powerup.h"
#include "ships/Bullet.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "world/DRandom.h"
#include "world/Level.h"

#ifdef __FAST_MATH__
#error "fast-math makes float results differ between builds; the digests compare them bit for bit"
#endif

namespace {

// Indexed by Field, so the names must keep the enum's order. A field added without a name leaves a
// null pointer at the end of the array.
const char* const kNames[WorldDigest::FieldCount] = {
    "wave_id",       "gameplay_seed", "gameplay_draws", "cosmetic_seed", "cosmetic_draws", "c_library",
    "player_pos",    "player_hp",     "player_state",   "ships",         "ship_pos",       "ship_hp",
    "ship_state",    "bullets",       "bullet_pos",     "bullet_state",  "powerups",       "powerup_pos",
    "powerup_state", "waves",         "score",          "cash",          "lives"};

// Picks hexadecimal or decimal for writing and for reading alike. CLibrary is packed state and not
// a hash, but it is listed here because its 16-bit words can be told apart in hexadecimal.
bool hashed(int field) {
    switch (field) {
    case WorldDigest::CLibrary:
    case WorldDigest::PlayerPosition:
    case WorldDigest::PlayerHp:
    case WorldDigest::PlayerState:
    case WorldDigest::ShipPositions:
    case WorldDigest::ShipHp:
    case WorldDigest::ShipStates:
    case WorldDigest::BulletPositions:
    case WorldDigest::BulletStates:
    case WorldDigest::PowerupPositions:
    case WorldDigest::PowerupStates:
        return true;
    default:
        return false;
    }
}

// 32-bit FNV-1a over whole values; floats by their bit pattern, so any change at all shows.
class Hash {
public:
    // Takes the word's bytes lowest first by shifting, so 0x01020304 goes in as 04, 03, 02, 01 on
    // any machine.
    Hash& operator<<(uint32_t word) {
        for (int i = 0; i < 4; ++i) value_ = (value_ ^ ((word >> (8 * i)) & 0xff)) * 16777619u;
        return *this;
    }
    Hash& operator<<(int v) { return *this << static_cast<uint32_t>(v); }
    // 0.0f and -0.0f hash differently here, although they compare equal.
    Hash& operator<<(float v) { return *this << std::bit_cast<uint32_t>(v); }
    Hash& operator<<(bool v) { return *this << static_cast<uint32_t>(v); }
    // Widened from an unsigned value, so the result is not negative and prints as at most eight
    // hexadecimal digits.
    int64_t value() const { return value_; }

private:
    uint32_t value_ = 2166136261u;
};

// Feeds one ship's flags, motion and timers, then its weapons in mount order. A mount without a
// weapon adds nothing, as there is nothing to read from it.
void add_state(Hash& hash, const Ship& ship) {
    hash << ship.active << ship.activated << ship.in_scene << ship.waiting << ship.vx << ship.vy << ship.rotation
         << ship.shield_timer << ship.salvo_count << ship.point_index << ship.wait_timer << ship.fire_timer;
    for (const auto& hardpoint : ship.hardpoints) {
        if (!hardpoint->weapon) continue;
        const Weapon& weapon = *hardpoint->weapon;
        hash << weapon.type_id << weapon.upgrade_level << weapon.cooldown_timer;
    }
}

// The caller owns the three hashes and passes the same ones for one ship after another, so the
// order of the ships counts as well as their values.
void add_ship(const Ship& ship, Hash& position, Hash& hp, Hash& state) {
    position << ship.x << ship.y;
    hp << ship.hp << ship.max_hp;
    add_state(state, ship);
}

// Without a player the three hashes keep their starting value and print as 811c9dc5, so the line
// still has its full number of fields.
void add_player(WorldDigest& digest, const Ship* player) {
    Hash position, hp, state;
    if (player) add_ship(*player, position, hp, state);
    digest.values[WorldDigest::PlayerPosition] = position.value();
    digest.values[WorldDigest::PlayerHp] = hp.value();
    digest.values[WorldDigest::PlayerState] = state.value();
}

// The count goes in beside the hashes, so a ship gained or lost shows as a plain number and not
// just as changed hashes.
void add_ships(WorldDigest& digest, const Level& level) {
    Hash position, hp, state;
    for (const auto& ship : level.ships) add_ship(*ship, position, hp, state);
    digest.values[WorldDigest::Ships] = static_cast<int64_t>(level.ships.size());
    digest.values[WorldDigest::ShipPositions] = position.value();
    digest.values[WorldDigest::ShipHp] = hp.value();
    digest.values[WorldDigest::ShipStates] = state.value();
}

void add_bullets(WorldDigest& digest, const Level& level) {
    Hash position, state;
    for (const auto& bullet : level.bullets) {
        position << bullet->x << bullet->y;
        state << bullet->alive << bullet->faction << bullet->direction.x << bullet->direction.y << bullet->age;
    }
    digest.values[WorldDigest::Bullets] = static_cast<int64_t>(level.bullets.size());
    digest.values[WorldDigest::BulletPositions] = position.value();
    digest.values[WorldDigest::BulletStates] = state.value();
}

void add_powerups(WorldDigest& digest, const Level& level) {
    Hash position, state;
    for (const auto& powerup : level.powerups) {
        position << powerup->position.x << powerup->position.y;
        state << powerup->kind << powerup->active << powerup->age;
    }
    digest.values[WorldDigest::Powerups] = static_cast<int64_t>(level.powerups.size());
    digest.values[WorldDigest::PowerupPositions] = position.value();
    digest.values[WorldDigest::PowerupStates] = state.value();
}

std::string field_text(int field, int64_t value) {
    // The longest text is the lowest 64-bit number in decimal, 20 characters with its sign, plus
    // the terminator.
    char buffer[32];
    if (hashed(field))
        std::snprintf(buffer, sizeof buffer, "%" PRIx64, static_cast<uint64_t>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return buffer;
}

}  // namespace

const char* WorldDigest::name(int field) { return field >= 0 && field < FieldCount ? kNames[field] : "?"; }

std::string WorldDigest::names() {
    std::string all;
    for (int i = 0; i < FieldCount; ++i) all += (i ? " " : "") + std::string(kNames[i]);
    return all;
}

WorldDigest WorldDigest::of(const Level& level) {
    WorldDigest digest;
    // One snapshot supplies the seeds, the draw counts and the library state, so they belong to
    // the same moment.
    DRandom::State random = DRandom::getInstance()->state();
    digest.values[WaveId] = level.wave_id;
    digest.values[GameplaySeed] = random.gameplay.seed;
    digest.values[GameplayDraws] = static_cast<int64_t>(random.gameplay.draws);
    digest.values[CosmeticSeed] = random.cosmetic.seed;
    digest.values[CosmeticDraws] = static_cast<int64_t>(random.cosmetic.draws);
    // Packs three 16-bit words with the first one lowest: 1, 2, 3 become 0x300020001. Each is
    // widened before its shift, because shifting a 32-bit value by 32 is undefined.
    digest.values[CLibrary] = static_cast<int64_t>(random.c_library[0]) |
                              static_cast<int64_t>(random.c_library[1]) << 16 |
                              static_cast<int64_t>(random.c_library[2]) << 32;
    add_player(digest, level.player.get());
    add_ships(digest, level);
    add_bullets(digest, level);
    add_powerups(digest, level);
    digest.values[Waves] = level.waves;
    digest.values[Score] = level.score;
    digest.values[Cash] = level.cash;
    digest.values[Lives] = level.lives;
    return digest;
}

std::string WorldDigest::text() const {
    std::string line;
    for (int i = 0; i < FieldCount; ++i) line += (i ? " " : "") + field_text(i, values[i]);
    return line;
}

// Accepts exactly FieldCount numbers separated by any white space. `error` must point to a string,
// since the failure paths write to it unchecked; on success it is left alone.
std::optional<WorldDigest> WorldDigest::parse(const std::string& line, std::string* error) {
    std::istringstream in(line);
    WorldDigest digest;
    for (int i = 0; i < FieldCount; ++i) {
        std::string token;
        if (!(in >> token)) {
            *error = "ends after " + std::to_string(i) + " of " + std::to_string(FieldCount) + " fields";
            return std::nullopt;
        }
        char* end = nullptr;
        digest.values[i] = hashed(i) ? static_cast<int64_t>(std::strtoull(token.c_str(), &end, 16))
                                     : std::strtoll(token.c_str(), &end, 10);
        // Two ways to fail: no digits were read at all, or something follows them, as in "12x",
        // where the reading stops at the x.
        if (end == token.c_str() || *end != '\0') {
            *error = std::string(kNames[i]) + " is not a number: '" + token + "'";
            return std::nullopt;
        }
    }
    // Trailing blanks yield no further token and are accepted; one more word is an error.
    std::string extra;
    if (in >> extra) {
        *error = "more than " + std::to_string(FieldCount) + " fields";
        return std::nullopt;
    }
    return digest;
}

// Walks the fields in enum order and gives both values just for the first difference, as in "score
// is 10, recorded 5 (also cash, lives)".
std::string WorldDigest::difference_from(const WorldDigest& recorded) const {
    std::string first, others;
    for (int i = 0; i < FieldCount; ++i) {
        if (values[i] == recorded.values[i]) continue;
        if (first.empty())
            first = std::string(kNames[i]) + " is " + field_text(i, values[i]) + ", recorded " +
                    field_text(i, recorded.values[i]);
        else
            others += std::string(others.empty() ? "" : ", ") + kNames[i];
    }
    // A single difference needs no bracket, and with no difference `first` is itself still empty.
    if (first.empty() || others.empty()) return first;
    return first + " (also " + others + ")";
}
