/*
 * Tests the world alone: a Level is built directly, with no launched game and no scene layer, and
 * filled by hand with ships, bullets, particles or a wave. Some tests run one tick of a sixtieth
 * of a second and check what moved, expired or was paid for; others ask getClosest for a target
 * without any tick. Since nothing else feeds the level, each expected value follows from the few
 * entries that the test put in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Sprite.h"
#include "formations/Wave.h"
#include "fx/Particle.h"
#include "ships/Bullet.h"
#include "ships/Ship.h"
#include "world/Level.h"

namespace {

// Sets active directly instead of going through init, and gives the ship no sprite and no level; a
// test that needs a collision adds the sprites itself.
std::shared_ptr<Ship> ship_at(float x, float y, int faction = 1) {
    auto ship = std::make_shared<Ship>();
    ship->x = x;
    ship->y = y;
    ship->faction = faction;
    ship->active = 1;
    return ship;
}

struct LevelTest : ::testing::Test {
    std::shared_ptr<Level> level = std::make_shared<Level>();
    // A destructor's body runs before the members are destroyed, so the level is still whole when
    // it is released.
    ~LevelTest() override { level->release(); }
};

}  // namespace

TEST_F(LevelTest, StartsWithTheDefaults) {
    EXPECT_EQ(level->layer(), nullptr);
    // The flag starts at 1 although there is no wave yet, so it cannot be used to tell whether one
    // exists.
    EXPECT_EQ(level->wave_running, 1);
    EXPECT_EQ(level->ship_power_factor, 1);
    EXPECT_EQ(level->waves, 4);
    EXPECT_EQ(level->wave_id, 0);
    EXPECT_EQ(level->score, 0);
    EXPECT_EQ(level->cash, 0);
    EXPECT_EQ(level->special_powerup, 0);
    EXPECT_EQ(level->spawned, 0);
    EXPECT_EQ(level->kills, 0);
    EXPECT_EQ(level->lives, 0);
    EXPECT_EQ(level->lives_used, 0);
    EXPECT_FALSE(level->wave || level->player || level->starmap);
    EXPECT_TRUE(level->ships.empty() && level->bullets.empty() && level->particles.empty() && level->powerups.empty());
    EXPECT_EQ(level->ship_names, std::vector<std::string>{"Exception"});
}

TEST_F(LevelTest, RestartResetsTheRunAndCleanupEmptiesLists) {
    level->waves = 20;
    level->wave_id = 17;
    level->score = 5;
    level->cash = 6;
    level->special_powerup = 1;
    level->lives_used = 3;
    level->ships.push_back(ship_at(0, 0));
    level->bullets.push_back(std::make_shared<Bullet>());
    // With false, cleanup empties the ships but leaves the bullets; it is restart that clears
    // those, along with the run's counters.
    level->cleanup(false);
    EXPECT_TRUE(level->ships.empty());
    EXPECT_EQ(level->bullets.size(), 1u);
    level->restart();
    EXPECT_TRUE(level->bullets.empty());
    EXPECT_EQ(level->waves, 4);
    EXPECT_EQ(level->wave_id, 0);
    EXPECT_EQ(level->score, 0);
    EXPECT_EQ(level->cash, 0);
    EXPECT_EQ(level->special_powerup, 0) << "no boost is fitted to a new run's ship";
    EXPECT_EQ(level->lives_used, 0);
}

// With the flash running (frozen) ships and bullets stand still while effects go on.
TEST_F(LevelTest, FrozenTickStopsShipsAndBulletsButNotParticles) {
    for (bool frozen : {false, true}) {
        // Both rounds share one level, so what the first round left must go before the second is
        // set up, or its entries would upset the counts.
        level->release();
        level->player = ship_at(100, 100, 0);
        level->player->vx = 6000;
        auto enemy = ship_at(300, 300);
        enemy->vy = -6000;
        level->ships.push_back(enemy);
        level->bullets.push_back(std::make_shared<Bullet>());  // no sprite: spent on its first tick
        auto particle = std::make_shared<Particle>();
        particle->lifetime = 10;
        particle->direction = Vec2f(1, 0);
        particle->speed = 60000;
        level->particles.push_back(particle);

        level->tick(1.0f / 60, frozen);

        EXPECT_EQ(level->player->x != 100, !frozen) << frozen;
        EXPECT_EQ(enemy->y != 300, !frozen) << frozen;
        EXPECT_EQ(level->bullets.size(), frozen ? 1u : 0u) << frozen;
        // The same 16 is expected in both rounds: the freeze must not even slow an effect down.
        EXPECT_EQ(particle->x, 16) << frozen;
    }
}

TEST_F(LevelTest, SweepDropsFinishedEntriesAndKeepsTheOrder) {
    std::vector<std::shared_ptr<Particle>> made;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_shared<Particle>();
        p->lifetime = i % 2 ? 0.0f : 10.0f;  // odd ones expire on this tick
        made.push_back(p);
        level->particles.push_back(p);
    }
    // The tick has to step over the empty entry without using it, and the sweep drops it together
    // with 1 and 3.
    level->particles.push_back(nullptr);
    level->tick(1.0f / 60, false);
    std::vector<std::shared_ptr<Particle>> left(level->particles.begin(), level->particles.end());
    EXPECT_EQ(left, (std::vector<std::shared_ptr<Particle>>{made[0], made[2], made[4]}));
}

TEST_F(LevelTest, RammingKillIsRewardedOnce) {
    level->player = ship_at(100, 100, 0);
    // The player has hit points to spare, so it outlives the collision while the enemy's single
    // point does not.
    level->player->max_hp = level->player->hp = 1000;
    level->player->sprite = engine::Sprite::create();
    level->player->sprite->setContentSize({32, 32});
    auto enemy = ship_at(100, 100);
    enemy->tier = 1;
    enemy->max_hp = 10;
    enemy->hp = 1;
    enemy->value = 390;
    enemy->sprite = engine::Sprite::create();
    enemy->sprite->setContentSize({32, 32});
    enemy->sprite->setPosition(100, 100);
    level->player->sprite->setPosition(100, 100);
    level->ships.push_back(enemy);

    level->tick(1.0f / 60, false);
    EXPECT_FALSE(enemy->active);
    EXPECT_EQ(level->cash, 40);  // 390 / 10 + 1
    // The 78 equals 390 / 5; 78 * 1.3 + 2 is 103.4, cut to 103.
    EXPECT_EQ(level->score, 103);  // trunc(78 * 1.3 + 2)
    // The two ships still share one spot, so this second tick would pay again if a dead enemy
    // could still be rammed.
    level->tick(1.0f / 60, false);
    EXPECT_EQ(level->cash, 40);
    EXPECT_EQ(level->score, 103);
}

TEST_F(LevelTest, ClosestEnemyPrefersTheOneStraightAheadAndEarlierOnTies) {
    level->player = ship_at(0, 0, 0);
    EXPECT_EQ(level->getClosest(Vec2f(0, 0), 0), level->player);  // nobody alive

    auto near_above = ship_at(0, -50);  // direction to the point 90 degrees: no bonus
    auto far_level = ship_at(-100, 0);  // direction 0 degrees: the bonus of 1024 wins
    // The distances are 50 and 100, a gap far smaller than the bonus, so the aligned ship wins
    // although it is farther away and second in the list.
    level->ships = {near_above, far_level};
    EXPECT_EQ(level->getClosest(Vec2f(0, 0), 0), far_level);
    far_level->active = 0;
    EXPECT_EQ(level->getClosest(Vec2f(0, 0), 0), near_above);
    EXPECT_EQ(level->getClosest(Vec2f(0, 0), 1), level->player);  // enemies always aim at the player

    // Both are about 51 away, at roughly 79 and 101 degrees. Swapping the list then swaps the
    // answer, which shows that order alone breaks the tie.
    auto left = ship_at(-10, -50), right = ship_at(10, -50);  // equal distance, no bonus
    level->ships = {left, right};
    EXPECT_EQ(level->getClosest(Vec2f(0, 0), 0), left);
    level->ships = {right, left};
    EXPECT_EQ(level->getClosest(Vec2f(0, 0), 0), right);
}

// Whole degrees of the direction's angle, truncated, under 15 or over 345: the targeting rule
// written out longhand, to hold the level's quicker test to it in every direction.
bool ahead_by_the_angle(Vec2f d) {
    Vec2f n = d.normalized();
    // The cast cuts toward zero, so 14.999 becomes 14 and counts as ahead, while 15.001 becomes 15
    // and does not. The remainder keeps its sign: -90 stays -90, which is under 15 and counts as
    // ahead too. That is why the sign of a zero y matters when x is negative: atan2 gives 180
    // degrees for one sign and -180 for the other.
    int angle = static_cast<int>(std::atan2(n.y, n.x) / 0.0174532925f) % 360;
    return angle < 15 || angle > 345;
}

TEST_F(LevelTest, ClosestGivesTheAheadBonusByTheAngleRuleInEveryDirection) {
    level->player = ship_at(0, 0, 0);
    std::vector<Vec2f> directions = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {-1, -0.0f}, {-0.0f, 1}, {0, 0}, {1e-30f, 1}};
    // Quarter degrees from -180 to 180; the list below adds values just beside the edges at 15, 0
    // and 180.
    for (int quarter = -720; quarter <= 720; ++quarter) {
        float a = quarter * 0.25f * 0.0174532925f;
        directions.push_back({std::cos(a), std::sin(a)});
    }
    for (float deg : {14.999f, 15.0f, 15.001f, -0.001f, 179.999f, -179.999f}) {
        float a = deg * 0.0174532925f;
        directions.push_back({std::cos(a), std::sin(a)});
    }
    for (Vec2f d : directions) {
        // a near ship without the bonus against a far one that wins only with it
        Vec2f point(0, 0);
        auto near = ship_at(0, -50);
        // Placed so that the point minus the ship gives d back, at 300 against the near ship's 50.
        auto far = ship_at(point.x - d.x * 300, point.y - d.y * 300);
        level->ships = {near, far};
        if (d.x == 0 && d.y == 0) {
            far->x = point.x;
            far->y = point.y;
        } else if (std::signbit(d.y) && d.y == 0) {
            // Subtracting equal zeros gives plain 0, so the ship's y could not carry the sign,
            // whereas -0 minus 0 stays -0.
            point = Vec2f(0, -0.0f);  // a negative zero across the axis comes from the point
            far->y = 0;
        }
        // The direction is worked out again from the stored coordinates, because rounding may have
        // moved it off d and across an edge of the rule.
        Vec2f seen = point - Vec2f(far->x, far->y);
        EXPECT_EQ(level->getClosest(point, 0), ahead_by_the_angle(seen) ? far : near)
            << "direction " << seen.x << ", " << seen.y;

        // The overload that takes a ship is held to the same rule, with distances of 5 and 10.
        auto from = ship_at(0, 0, 0);
        auto close = ship_at(0, -5);
        auto farther = ship_at(-seen.x / seen.length() * 10, -seen.y / seen.length() * 10);
        // A zero direction has no unit vector and the division above yields NaN, so the ship is
        // put on the spot instead.
        if (seen.length() == 0) farther = ship_at(0, 0);
        level->ships = {close, farther};
        bool ship_ahead = ahead_by_the_angle(Vec2f(from->x, from->y) - Vec2f(farther->x, farther->y));
        EXPECT_EQ(level->getClosest(from), ship_ahead ? farther : close) << "direction " << seen.x << ", " << seen.y;
    }
}

TEST_F(LevelTest, ClosestForAShipSkipsWrecksAndFallsBackToItself) {
    auto me = ship_at(0, 0, 0);
    EXPECT_EQ(level->getClosest(me), me);
    auto wreck = ship_at(0, 30);
    wreck->active = 0;
    level->ships = {wreck};
    EXPECT_EQ(level->getClosest(me), me) << "a wreck is no enemy";
    // Ten times farther away than the wreck, so it is chosen only if the wreck is left out.
    auto far = ship_at(0, 300);
    level->ships = {wreck, far};
    EXPECT_EQ(level->getClosest(me), far);
    level->ships = {nullptr, wreck, far};  // empty entries wait for the sweep and are no target either
    EXPECT_EQ(level->getClosest(me), far);
    EXPECT_EQ(level->getClosest(Vec2f(0, 290), 0), far);
    // Until here the level had no player, so the searches above had to find their target, or fall
    // back, without one.
    level->player = me;
    EXPECT_EQ(level->getClosest(ship_at(5, 5, 1)), me);
}

TEST_F(LevelTest, SpecialPowerupFitsTwoMountsOnceAndComesOff) {
    level->player = ship_at(240, 100, 0);
    level->player->max_weapons = 8;
    // Removing a boost that was never fitted must change nothing. Fitting it twice must count
    // once, so the limit goes from 8 to 10, not 12, and one removal brings it back to 8.
    level->remove_special_powerup();
    EXPECT_EQ(level->player->max_weapons, 8);
    level->add_special_powerup();
    level->add_special_powerup();
    EXPECT_EQ(level->special_powerup, 1);
    EXPECT_EQ(level->player->hardpoints.size(), 2u);
    EXPECT_EQ(level->player->max_weapons, 10);
    level->remove_special_powerup();
    EXPECT_EQ(level->special_powerup, 0);
    EXPECT_TRUE(level->player->hardpoints.empty());
    EXPECT_EQ(level->player->max_weapons, 8);
}

// The world only reports the end of a wave: the scene starts the next one after the step.
TEST_F(LevelTest, AWaveThatIsOverRaisesTheFlagAndLeavesTheWorldAsItWas) {
    auto wave = std::make_shared<Wave>();  // no formation: over at once
    wave->level = level;
    wave->running = 1;
    level->wave = wave;
    // This ship is still active when the wave is reported over, so the flag does not wait for the
    // ships to be gone.
    level->ships.push_back(ship_at(300, 300));
    level->tick(1.0f / 60, false);
    EXPECT_TRUE(level->scene.wave_finished);
    EXPECT_EQ(level->wave, wave);
    EXPECT_EQ(level->ships.size(), 1u);
}
