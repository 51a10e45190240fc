/*
 * Flies waves from a fixture catalogue on a headless platform and checks which formation is
 * chosen, when its ships are released, how they fire and leave, and when the wave counts as over.
 * A Flight test first narrows the catalogue with use(), since start() generates its wave from what
 * is there. It then ticks the level through step() or fly_until() and reads the results from the
 * level, the wave and its path. Random choices repeat from run to run because the shared generator
 * is seeded for each test, and again before each wave where a test sweeps seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "formations/Path.h"
#include "formations/PathCatalogue.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"
#include "formations/Wave.h"
#include "ships/Bullet.h"
#include "ships/BulletType.h"
#include "ships/Ship.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

const std::string fixtures = std::string(HALCYRA_SOURCE_ROOT) + "/tests/fixtures";
constexpr float frame = 1.0f / 60;

// A world with no player and no scene node, flying formations from the fixture file.
class Flight : public ::testing::Test {
protected:
    // Declared before level, so it is constructed first and destroyed last: the level is released
    // and destroyed while the platform still exists.
    engine::headless::HeadlessPlatform platform{{fixtures}};
    std::shared_ptr<Level> level = std::make_shared<Level>();

    // The generator is shared through getInstance(), so without this a test would depend on how
    // many numbers the tests before it had drawn.
    Flight() { DRandom::getInstance()->seed(1); }
    ~Flight() override { level->release(); }

    // The catalogue holds only the named formations of "paths/flights.json", in file order.
    void use(const std::vector<std::string>& names) {
        std::vector<std::shared_ptr<PathType>> all;
        load_path_catalogue("paths/flights.json", all);
        level->path_types.clear();
        for (auto& type : all) {
            if (std::find(names.begin(), names.end(), type->name) == names.end()) continue;
            // The index is renumbered to the place in the narrowed catalogue, which lets a test go
            // from a path type's index back to its entry in path_types.
            type->index = static_cast<int>(level->path_types.size());
            level->path_types.push_back(type);
        }
        // Catches a name that the fixture file lacks. A fatal failure here leaves only use(), not
        // the test that called it.
        ASSERT_EQ(level->path_types.size(), names.size());
    }

    // The long default stage keeps the wave ids used here away from the last wave, which is of
    // another kind: start(1000) gives kind 0, start(900, 900) gives kind 1. The cleanup first lets
    // one test start several waves in turn.
    std::shared_ptr<Wave> start(int wave_id, int waves = 10000) {
        level->cleanup(false);
        level->wave_id = wave_id;
        level->waves = waves;
        level->wave = Wave::generate(level);
        level->wave->init(level);
        return level->wave;
    }

    // One frame is a sixtieth of a second, so step(600) is ten seconds of play.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) level->tick(frame, false);
    }

    // A weapon catalogue of plain quick guns, one bullet a shot, for ships that fire.
    void arm() {
        for (int id = 0; id <= 16; ++id) {
            auto type = std::make_shared<WeaponType>();
            type->id = id;
            type->power = 1;
            type->max_upgrades = 1;
            auto upgrade = std::make_shared<WeaponUpgrade>();
            // Shorter than the quickest path interval of 0.2 s, so the path and not the gun sets
            // the pace of fire.
            upgrade->cooldown = 0.1f;
            auto bullet = std::make_shared<BulletType>();
            bullet->damage = 1;
            bullet->speed = 30000;
            bullet->width = bullet->height = 4;
            upgrade->bullets.push_back(bullet);
            type->upgrades.push_back(upgrade);
            level->weapon_types.push_back(type);
        }
        // Kept beside the vector and set by hand: ids 0 to 16 make 17 types.
        level->weapon_type_count = 17;
    }

    // Keeps the order of level->ships, which the tests rely on when they take front() or back().
    // The returned pointers also keep the ships alive for checks after they have left.
    std::vector<std::shared_ptr<Ship>> active() const {
        std::vector<std::shared_ptr<Ship>> ships;
        for (auto& ship : level->ships)
            if (ship->active) ships.push_back(ship);
        return ships;
    }

    // Steps until `done` holds; false when it did not within `limit` frames.
    template <typename Condition>
    bool fly_until(Condition done, int limit) {
        // The condition is tested before each step and once more after the last, so it also sees
        // the state at the start. Some callers gather data inside it and depend on being called
        // for every frame.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // Counts over all that the platform has printed since the test began, so a test with many
    // waves gets their total.
    int merges_printed() const {
        std::string printed = platform.printed();
        int count = 0;
        for (size_t at = printed.find("Merged in other path"); at != std::string::npos;
             at = printed.find("Merged in other path", at + 1))
            ++count;
        return count;
    }
};

TEST_F(Flight, TemplatesAreDesignedOncePerGroupAndReleasedShipsShareTheirTextures) {
    use({"Escorted"});
    auto wave = start(7);
    ASSERT_EQ(wave->templates.size(), 2u);
    ASSERT_EQ(wave->textures.size(), 2u);
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(wave->templates[g]->power, 8);
        EXPECT_EQ(wave->templates[g]->tier, 1);
        EXPECT_EQ(wave->templates[g]->active, 0) << "templates never fly";
        ASSERT_NE(wave->textures[g], nullptr);
        EXPECT_EQ(wave->textures[g], wave->templates[g]->texture);
    }

    step();
    auto ships = active();
    ASSERT_EQ(ships.size(), 2u) << "both groups release their first ship at once";
    for (int g = 0; g < 2; ++g) {
        const Ship& ship = *ships[g];
        EXPECT_EQ(ship.template_index, g);
        EXPECT_EQ(ship.clone_of, g);
        EXPECT_EQ(ship.path_id, g);
        EXPECT_EQ(ship.path_ship, wave->path->path_ships[g]);
        EXPECT_EQ(ship.texture, wave->textures[g]);
        // Ids count within a group: both ships are the first of theirs and have id 0, although the
        // level has spawned two.
        EXPECT_EQ(ship.id, 0);
    }
    EXPECT_EQ(ships[0]->path_target, Vec2f(100, 500));
    EXPECT_EQ(level->spawned, 2);
}

TEST_F(Flight, ZeroSeparationReleasesAWholeGroupInOneFrameUpToThirty) {
    use({"Flood"});
    auto wave = start(1);
    step();
    auto ships = active();
    ASSERT_EQ(ships.size(), 30u);
    EXPECT_EQ(level->spawned, 30);
    EXPECT_EQ(wave->path->spawned_counts[0], 30);
    for (int id = 0; id < 30; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ships[id]->id, id);
        EXPECT_FLOAT_EQ(ships[id]->x, 240);
        // Checked right after the release frame, while the ships still stand at their starting
        // places: ship 0 at 850, ship 29 at 1140.
        EXPECT_FLOAT_EQ(ships[id]->y, 850 + 10.0f * id) << "each ship starts one offset further";
    }

    step(10);
    EXPECT_EQ(level->spawned, 30) << "no more while thirty are active";

    // Four deaths leave 26 active, so the next frame may release four more: ids 30 to 33, for 34
    // spawned in all.
    for (int i = 0; i < 4; ++i) ships[i]->die(false);
    step();
    EXPECT_EQ(level->spawned, 34) << "the freed places are filled in the next frame";
    EXPECT_EQ(active().size(), 30u);
    EXPECT_EQ(active().back()->id, 33);
    EXPECT_FALSE(wave->path->finished());
}

TEST_F(Flight, GroupOfThreeReleasesOnItsDelaysAndStops) {
    use({"Trio"});
    auto wave = start(1);
    std::vector<int> release_frames;
    // Counting from 1 makes f the number of steps taken, so a delay of 1.0 s falls on frame 60 and
    // the next two releases near 90 and 120. Running on to frame 600 would expose a fourth ship.
    for (int f = 1; f <= 600; ++f) {
        int before = level->spawned;
        step();
        if (level->spawned > before) release_frames.push_back(f);
    }
    ASSERT_EQ(release_frames.size(), 3u);
    EXPECT_NEAR(release_frames[0], 60, 1) << "creation_delay 1.0 s";
    EXPECT_NEAR(release_frames[1] - release_frames[0], 30, 1) << "separation_delay 0.5 s";
    EXPECT_NEAR(release_frames[2] - release_frames[1], 30, 1);
    EXPECT_EQ(wave->path->spawned_counts[0], 3);
    EXPECT_TRUE(wave->path->finished());
}

TEST_F(Flight, ShipAtTheEndOfItsPathLeavesWithoutReward) {
    use({"Through"});
    auto wave = start(1);
    step();
    ASSERT_EQ(active().size(), 1u);
    auto ship = active().front();
    EXPECT_FALSE(wave->over());

    bool sideways = false;  // the last point is 10 to the right: inside the half-size dead zone
    ASSERT_TRUE(fly_until(
        [&] {
            // Gathered over every frame, as a look at the final position alone would miss a drift
            // that was later corrected.
            sideways |= ship->x != 100;
            return !ship->active;
        },
        1200))
        << "the ship never reached its last point";
    EXPECT_FALSE(sideways);
    EXPECT_EQ(ship->point_index, 2);
    // As x stays at 100, the ship ends at least 10 away from its last point at (110, 100). The
    // distance is cut to a whole number before it is compared with the ship's size.
    EXPECT_LE(static_cast<int>(std::hypot(ship->x - 110, ship->y - 100)), ship->size_x)
        << "it leaves where its path ends";
    EXPECT_EQ(ship->hp, ship->max_hp);
    EXPECT_EQ(level->kills, 0);
    EXPECT_EQ(level->cash, 0);
    EXPECT_EQ(level->score, 0);
    EXPECT_TRUE(level->particles.empty()) << "no explosion for a ship that leaves";
    EXPECT_TRUE(wave->over());
}

TEST_F(Flight, ShipOnALoopKeepsFlyingItsRound) {
    use({"Circuit"});
    auto wave = start(1);
    step();
    auto ship = active().front();
    std::set<int> corners_reached;
    for (int f = 0; f < 60 * 60; ++f) {
        step();
        ASSERT_TRUE(ship->active) << "a looping ship never leaves (frame " << f << ")";
        // point_index keeps growing instead of wrapping at the end of a round, so the remainder by
        // 3 gives the corner and an index of 6 means two full rounds.
        corners_reached.insert(ship->point_index % 3);
    }
    EXPECT_GE(ship->point_index, 6) << "at least two rounds in a minute";
    EXPECT_EQ(corners_reached, (std::set<int>{0, 1, 2}));
    EXPECT_FALSE(wave->over());
}

TEST_F(Flight, EachPointSaysHowOftenAShipFiresThere) {
    arm();
    use({"Gunner"});
    start(1);  // 0.8 s between shots: a 5 s pause allows six
    step();
    auto ship = active().front();
    ASSERT_FALSE(ship->hardpoints.empty());

    // a volley is a frame in which new bullets appear; every one seen is kept so none is missed
    std::vector<std::shared_ptr<Bullet>> seen;
    // Keyed by the ship's point_index when the bullets appeared. A point without a volley has no
    // entry and reads as 0.
    std::map<int, int> volleys_at;
    ASSERT_TRUE(fly_until(
        [&] {
            bool volley = false;
            for (auto& bullet : level->bullets) {
                if (std::find(seen.begin(), seen.end(), bullet) != seen.end()) continue;
                // Holding the bullet also keeps its address from being reused, so a later bullet
                // cannot compare equal to one already seen.
                seen.push_back(bullet);
                volley = true;
            }
            if (volley) volleys_at[ship->point_index] += 1;
            return !ship->active;
        },
        60 * 60));
    EXPECT_EQ(volleys_at[0], 0) << "\"fire\" 0 while flying in";
    EXPECT_EQ(volleys_at[1], 2);
    EXPECT_GE(volleys_at[2], 6) << "-1 has no limit";
    EXPECT_EQ(volleys_at[3], 3) << "the count starts again at each point";
}

TEST(PathFireInterval, ShortensEveryFiftyWavesDownToAFifthOfASecond) {
    struct Case {
        int wave_id;
        float interval;
    };
    // The waves sit on both sides of each step: 49 still has 0.8 and 50 has 0.6, 149 has 0.4 and
    // 150 has 0.2. Waves 200 and 5000 show that it goes no lower.
    for (const Case& c : {Case{0, 0.8f}, Case{49, 0.8f}, Case{50, 0.6f}, Case{99, 0.6f}, Case{100, 0.4f},
                          Case{149, 0.4f}, Case{150, 0.2f}, Case{200, 0.2f}, Case{5000, 0.2f}}) {
        SCOPED_TRACE(c.wave_id);
        EXPECT_NEAR(Path::fire_interval(c.wave_id), c.interval, 1e-5);
    }
}

TEST_F(Flight, HoveringShipFiresAtTheWavesPace) {
    use({"Hover"});
    for (int wave_id : {1, 50, 200}) {
        SCOPED_TRACE(wave_id);
        start(wave_id);
        step();
        auto ship = active().front();
        // Counting starts only once the ship waits at point 1, so the approach does not blur the
        // rate.
        ASSERT_TRUE(fly_until([&] { return ship->waiting && ship->point_index == 1; }, 1200));
        // No weapons are loaded in this test, so the pace is read from the ship's own counter
        // rather than from bullets.
        int before = ship->shots_fired;
        step(600);
        int shots = ship->shots_fired - before;
        // a shot goes once the timer has passed the interval, so a frame may be added to it
        float f = Path::fire_interval(wave_id);
        // For wave 1 the interval is 0.8 s: 10 / 0.8167 gives 12, less one is 11, and 10 / 0.8
        // gives 12, plus one is 13. Ten seconds must therefore hold 11 to 13 shots.
        EXPECT_GE(shots, static_cast<int>(10 / (f + frame)) - 1);
        EXPECT_LE(shots, static_cast<int>(10 / f) + 1);
    }
}

TEST_F(Flight, LastWaveOfAStageFliesOnlyAFinaleAndNeverMerges) {
    use({"Flood", "Trio", "Finale", "Escorted"});
    // One seed could pick the finale by luck among four formations; a hundred make that
    // implausible.
    for (int seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        DRandom::getInstance()->seed(seed);
        auto wave = start(900, 900);  // chance 115: an ordinary wave this late always merges
        EXPECT_EQ(wave->kind, 1);
        ASSERT_NE(wave->path, nullptr);
        EXPECT_EQ(wave->path->path_type->name, "Finale");
        // The finale has two groups of its own, so a larger number would mean that something was
        // merged in.
        EXPECT_EQ(wave->path->path_ships.size(), 2u);
    }
    EXPECT_EQ(merges_printed(), 0);
}

TEST_F(Flight, MergedFormationsFollowTheFirstAfterOneExtraDelay) {
    use({"Trio", "Escorted"});
    int twice_merged = 0;
    for (int seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        DRandom::getInstance()->seed(seed);
        auto wave = start(1000);  // chance 130: one merge always, a second one sometimes
        ASSERT_EQ(wave->kind, 0);
        const Path& path = *wave->path;
        const PathType& first = *path.path_type;
        // With two formations in the catalogue, whichever was not chosen first is the only one
        // that can be merged in.
        const PathType& other = *level->path_types[first.index == 0 ? 1 : 0];
        size_t n = first.ships.size(), m = other.ships.size();
        // Trio has one group and Escorted two. With Trio first the path holds 3 or 5 groups, with
        // Escorted first 3 or 4, for one or two merges.
        ASSERT_TRUE(path.path_ships.size() == n + m || path.path_ships.size() == n + 2 * m);
        if (path.path_ships.size() == n + 2 * m) ++twice_merged;
        ASSERT_EQ(path.spawn_timers.size(), path.path_ships.size());
        ASSERT_EQ(path.spawned_counts.size(), path.path_ships.size());

        // Compared by pointer: the path uses the first formation's groups straight from the
        // catalogue, and only merged ones are copied.
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(path.path_ships[i], first.ships[i]);
        for (size_t start = n; start < path.path_ships.size(); start += m) {
            // The delay is worked out from the first group of each merged block. The loop below
            // then expects the same shift on every group of that block, so the formation keeps its
            // inner timing.
            float extra = path.path_ships[start]->creation_delay - other.ships[0]->creation_delay;
            EXPECT_TRUE(std::fabs(extra - 1.2f) < 1e-4 || std::fabs(extra - 2.2f) < 1e-4 ||
                        std::fabs(extra - 3.2f) < 1e-4 || std::fabs(extra - 4.2f) < 1e-4)
                << extra;
            for (size_t j = 0; j < m; ++j) {
                const auto& merged = path.path_ships[start + j];
                EXPECT_NE(merged, other.ships[j]) << "merged groups are copies";
                // Copies are renumbered to their place in the combined list: behind Trio,
                // Escorted's groups become 1 and 2, and 3 and 4 if it is merged a second time.
                EXPECT_EQ(merged->index, static_cast<int>(start + j));
                EXPECT_EQ(merged->qty, other.ships[j]->qty);
                EXPECT_NEAR(merged->creation_delay, other.ships[j]->creation_delay + extra, 1e-4);
            }
        }
        EXPECT_EQ(wave->templates.size(), path.path_ships.size());
    }
    // A second merge must happen for some seeds but for fewer than half of them. The seeds are
    // fixed, so the count does not vary between runs.
    EXPECT_GT(twice_merged, 0);
    EXPECT_LT(twice_merged, 50);
    // Each merge prints one line: a hundred first merges, plus one for each wave that merged
    // twice.
    EXPECT_EQ(merges_printed(), 100 + twice_merged);
    // the catalogue itself is never changed by a merge
    EXPECT_FLOAT_EQ(level->path_types[0]->ships[0]->creation_delay, 1.0f);
    // Escorted's second group gets index 2 when merged behind Trio, so a renumbering written to
    // the shared group instead of a copy would show here.
    EXPECT_EQ(level->path_types[1]->ships[1]->index, 1);
}

TEST_F(Flight, MergeWithoutAnotherFormationKeepsTheFirst) {
    use({"Trio"});
    // Wave 1000 is late enough to always merge when it can, but Trio is not merged with itself:
    // one group remains and nothing is printed.
    auto wave = start(1000);
    ASSERT_NE(wave->path, nullptr);
    EXPECT_EQ(wave->path->path_ships.size(), 1u);
    EXPECT_EQ(merges_printed(), 0);
}

TEST_F(Flight, WaveWithoutAnEligibleFormationSaysSoAndEndsAtOnce) {
    struct Case {
        std::vector<std::string> catalogue;
        int wave_id, waves;
        const char* line;
    };
    // Three ways to find nothing: an ordinary wave with only a finale and a formation not open to
    // wave 1, a last wave without a finale, and an empty catalogue.
    const Case cases[] = {
        {{"Finale", "Late"}, 1, 4, "No formation for wave 1 (kind 0)"},
        {{"Trio"}, 4, 4, "No formation for wave 4 (kind 1)"},
        {{}, 2, 4, "No formation for wave 2 (kind 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        use(c.catalogue);
        auto wave = start(c.wave_id, c.waves);
        // The log grows across the cases, but each expected line is different, so an earlier case
        // cannot satisfy a later one.
        auto lines = platform.logLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        EXPECT_EQ(wave->path, nullptr);
        EXPECT_EQ(wave->running, 1);
        EXPECT_TRUE(wave->over());
        step(3);
        EXPECT_TRUE(level->ships.empty());
    }
}

TEST_F(Flight, GroupWithoutWaypointsSendsNothingAndHoldsNothing) {
    use({"Hollow"});
    auto wave = start(1);
    step();
    ASSERT_EQ(active().size(), 1u);
    // The one ship flying belongs to group 1, so group 0 is the one that sent nothing.
    EXPECT_EQ(active().front()->path_id, 1);
    ASSERT_TRUE(fly_until([&] { return wave->over(); }, 60 * 20)) << "a data mistake must not freeze the game";
    EXPECT_EQ(level->spawned, 1);
}

// "Lone" has a single waypoint; in "Corner" the second ship's next waypoint works out to (0, 0).
TEST_F(Flight, AShipWithNowhereLeftToGoLeavesAndTheWaveEnds) {
    for (const char* name : {"Lone", "Corner"}) {
        SCOPED_TRACE(name);
        use({name});
        // Both formations fly in the same level, so the counters are zeroed to keep the first
        // one's ships out of the second one's totals.
        level->spawned = level->kills = 0;
        auto wave = start(1);
        ASSERT_TRUE(fly_until([&] { return wave->over(); }, 60 * 20)) << "a parked ship holds the wave for ever";
        EXPECT_EQ(level->spawned, 2);
        for (auto& ship : level->ships) EXPECT_GT(ship->hp, 0) << "it left; nothing destroyed it";
        EXPECT_EQ(level->kills, 0);
    }
}

TEST_F(Flight, EscortsNeverHoldTheWaveOpen) {
    use({"Escorted"});
    auto wave = start(1);
    step();
    // Collected across frames, because active() no longer lists a leader once it has left.
    std::vector<std::shared_ptr<Ship>> leaders;
    ASSERT_TRUE(fly_until(
        [&] {
            for (auto& ship : active())
                if (ship->path_id == 0 && std::find(leaders.begin(), leaders.end(), ship) == leaders.end())
                    leaders.push_back(ship);
            bool leader_flying = std::any_of(leaders.begin(), leaders.end(), [](auto& s) { return s->active; });
            // Only this direction is checked. With no leader in flight the wave may still be open,
            // as the second leader may not have been released yet.
            if (leader_flying) {
                EXPECT_FALSE(wave->over());
            }
            return wave->over();
        },
        1200));
    EXPECT_EQ(leaders.size(), 2u);
    for (auto& leader : leaders) EXPECT_FALSE(leader->active);
    EXPECT_FALSE(active().empty()) << "escorts are still flying when the wave is over";
    for (auto& escort : active()) EXPECT_EQ(escort->path_id, 1);
}

TEST_F(Flight, EndlessGroupHoldsTheWaveWhileItsShipsFly) {
    use({"Patrol"});
    auto wave = start(1);
    // Three seconds cover both patrol releases, at the start and at two seconds, but not yet that
    // of the single ship in group 1.
    step(60 * 3);
    ASSERT_EQ(active().size(), 2u) << "one at once, one two seconds later";
    EXPECT_FALSE(wave->over()) << "the single ship has not been sent";

    ASSERT_TRUE(fly_until(
        [&] {
            return wave->path->spawned_counts[1] == 1 && active().front()->path_id == 0 &&
                   active().back()->path_id == 0;
        },
        60 * 20));
    // The two differ here: finished() is already true once the releases are done, while over()
    // also waits for the ships that hold the wave.
    EXPECT_TRUE(wave->path->finished());
    EXPECT_FALSE(wave->over()) << "the patrol holds the wave while it flies";
    // No step follows the deaths, so over() has to reflect them at once rather than at the next
    // tick.
    for (auto& ship : active()) ship->die(false);
    EXPECT_TRUE(wave->over());
}

TEST_F(Flight, WaveOfEscortsAloneEndsOnItsFirstFrame) {
    use({"Drifters"});
    auto wave = start(1);
    // Already true before the first tick, since no group in this formation can hold the wave open.
    EXPECT_TRUE(wave->over());
    step();
    EXPECT_TRUE(level->ships.empty()) << "it ends before anything is released";
}

}  // namespace
