/*
 * Mounts weapons on ships in a small test world and drives them through prices, loading, cooldown,
 * firing and aiming. The weapon types come from the world's catalogue; the tests shape them, set
 * the cooldown timers directly, then fire or tick and look at the level's bullets, the timers and
 * the mount angles. A weapon reaches the level through its hardpoint and that hardpoint's ship, so
 * a case has to build this chain before the weapon can act. Parameterised suites cover the tables
 * of load, cooldown and aim cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ships/Bullet.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "support/ShipsWorld.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

// The checked access throws when the ship has no such mount, so a faulty setup fails there and not
// later through a bad pointer.
std::shared_ptr<Weapon> weapon_of(const std::shared_ptr<Ship>& ship, size_t i = 0) {
    return ship->hardpoints.at(i)->weapon;
}

}  // namespace

TEST(WeaponPrices, UpgradeCostAndTheSumUpToTheTop) {
    ShipsWorld world;
    world.add_weapon(1, 3);  // upgrade costs 0, 100, 200
    auto ship = world.make_player(240, 100);
    ShipsWorld::mount(ship, 0, 0, 0, 0);
    auto weapon = weapon_of(ship);
    // The argument counts from the current level, not from the bottom. At level 0, 1 means entry 1
    // at 100 and 2 means entry 2 at 200, and the sum to the top is 300.
    EXPECT_EQ(weapon->upgradeCost(1), 100);
    EXPECT_EQ(weapon->upgradeCost(2), 200);
    EXPECT_EQ(weapon->upgradeMaxCost(), 300);
    weapon->upgrade();
    weapon->upgrade();
    EXPECT_EQ(weapon->upgrade_level, 2);
    EXPECT_EQ(weapon->upgradeCost(1), 0);  // the top: shown as maxed
    EXPECT_EQ(weapon->upgradeMaxCost(), 0);
    // Upgrading at the top changes nothing; the level stays at 2, the last of the three entries.
    weapon->upgrade();
    EXPECT_EQ(weapon->upgrade_level, 2);

    world.level->weapon_types[0]->max_upgrades = 10;  // promises more than the data lists
    weapon->upgrade();
    EXPECT_EQ(weapon->upgrade_level, 2);
    EXPECT_EQ(weapon->upgradeCost(1), 0);
}

// The running sum stops at the first entry that costs 0. With entry 2 made free, only the 100 of
// entry 1 is counted and the entries beyond it are never reached.
TEST(WeaponPrices, AFreeUpgradeEndsTheSum) {
    ShipsWorld world;
    auto type = world.add_weapon(1, 5);
    type->upgrades[2]->cost = 0;
    auto ship = world.make_player(240, 100);
    ShipsWorld::mount(ship, 0, 0, 0, 0);
    EXPECT_EQ(weapon_of(ship)->upgradeMaxCost(), 100);
    // Asking for the total must not move the weapon up while it walks the levels.
    EXPECT_EQ(weapon_of(ship)->upgrade_level, 0);
}

namespace {

// The first pair is what is asked for, the second what the weapon must end up with after loading.
struct LoadCase {
    int id, level;
    int expected_id, expected_level;
    const char* log;  // "" when nothing needs saying
};

}  // namespace

class WeaponLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(WeaponLoad, ClampsTheLevelAndSurvivesBadIds) {
    const LoadCase& c = GetParam();
    ShipsWorld world;
    world.add_weapon(1, 5);
    auto odd = world.add_weapon(1, 3);
    // The level is limited by the shorter of the promised and the listed upgrades: asking for 5
    // passes the limit of 6 but lands on 2, the last of three entries.
    odd->max_upgrades = 6;  // lists only 3 entries
    auto ship = world.make_player(240, 100);
    ShipsWorld::mount(ship, 0, 0, 0, 0);
    auto weapon = weapon_of(ship);
    // Building the world and mounting may log lines of their own; only those from the load below
    // should count.
    world.logged.clear();
    weapon->load(c.id, c.level);
    EXPECT_EQ(weapon->type_id, c.expected_id);
    // The weapon must point at the catalogue's own record. The expected id can serve as an index
    // because the two types were added in order.
    EXPECT_EQ(weapon->type, world.level->weapon_types[c.expected_id]);
    EXPECT_EQ(weapon->upgrade_level, c.expected_level);
    // Looks at the first character, so an empty text demands that the log has no lines at all.
    if (*c.log)
        EXPECT_TRUE(world.logged_line(c.log)) << (world.logged.empty() ? "" : world.logged[0]);
    else
        EXPECT_TRUE(world.logged.empty());
    EXPECT_TRUE(weapon->getUpgrade());
}

INSTANTIATE_TEST_SUITE_P(
    Weapon, WeaponLoad,
    ::testing::Values(LoadCase{0, 7, 0, 4, ""},  // max_upgrades 5: level 4
                      LoadCase{0, 3, 0, 3, ""},
                      LoadCase{9, 2, 0, 2, "weapons: weapon 9 is not in the catalogue of 2, mounting weapon 0"},
                      LoadCase{-1, 0, 0, 0, "weapons: weapon -1 is not in the catalogue of 2, mounting weapon 0"},
                      LoadCase{1, 5, 1, 2, "weapons: weapon 1 has no upgrade 5, using level 2"},
                      LoadCase{0, -3, 0, 0, "weapons: weapon 0 has no upgrade -3, using level 0"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so a negative number is
        // spelled out: -1 becomes minus1.
        auto number = [](int n) { return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n); };
        return "weapon" + number(info.param.id) + "_level" + number(info.param.level);
    });

// Builds a hardpoint by hand, without a ship, to show that loading, firing and ticking do nothing
// when the chain to the level is broken.
TEST(WeaponLoad, NothingHappensWithoutShipOrWorld) {
    ShipsWorld world;
    world.add_weapon(1, 5);
    auto hardpoint = std::make_shared<Hardpoint>();
    hardpoint->load(0);
    // The weapon finds its way up through this link, so it is set by hand here. Without it the
    // later check with a ship could not reach the level.
    hardpoint->weapon->hardpoint = hardpoint;
    hardpoint->weapon->load(0, 2);
    EXPECT_FALSE(hardpoint->weapon->type);
    EXPECT_FALSE(hardpoint->weapon->getLevel());
    {
        // The block limits the life of the ship: its last reference goes away at the closing
        // brace, while the hardpoint lives on.
        auto ship = world.make_ship(1, 1, 100, 100);
        hardpoint->ship = ship;
        EXPECT_EQ(hardpoint->weapon->getLevel(), world.level);
    }
    EXPECT_FALSE(hardpoint->weapon->getLevel());  // the ship is gone: the link expired
    // A timer this high rules out the cooldown as the reason for not firing.
    hardpoint->weapon->cooldown_timer = 10;
    hardpoint->fire();
    hardpoint->tick(1.0f);
    EXPECT_TRUE(world.level->bullets.empty());
}

namespace {

// The tier sets how long a ship waits between shots, and stagger adds a random part to that wait.
struct CooldownCase {
    int tier;
    int stagger;
    float cooldown;
};

}  // namespace

class WeaponCooldown : public ::testing::TestWithParam<CooldownCase> {};

TEST_P(WeaponCooldown, RestartsByTierAndFiringMode) {
    const CooldownCase& c = GetParam();
    ShipsWorld world(21);
    world.add_weapon(1, 2, c.cooldown);
    auto ship = world.make_ship(c.tier, c.tier == 0 ? 0 : 1, 240, 400);
    ship->stagger = c.stagger;
    ShipsWorld::mount(ship, 0, 0, 0, 0);
    auto weapon = weapon_of(ship);
    // Just short of the cooldown nothing may be fired. Setting the timer to the full value below
    // shows that equality is enough.
    weapon->cooldown_timer = c.cooldown - 0.01f;
    weapon->fire();
    EXPECT_TRUE(world.level->bullets.empty());  // not ready yet

    // The generator is shared, so seeding it, drawing once and seeding it again makes the weapon
    // draw this same step. This holds only while the random step is the first draw that firing
    // makes.
    DRandom::getInstance()->seed(5);
    int step = DRandom::getInstance()->getRand(0, 10);
    DRandom::getInstance()->seed(5);
    weapon->cooldown_timer = c.cooldown;
    weapon->fire();
    EXPECT_EQ(world.level->bullets.size(), 1u);
    // The timer restarts below zero, so the next shot waits longer than one cooldown. For tier 2,
    // staggered, with 0.8: the tier part is -0.8 and stagger adds -0.4 plus 0.08 per step, giving
    // -1.2 at step 0 and -0.8 at step 5.
    float expected = -(c.tier * 0.5f * c.cooldown);
    if (c.stagger) expected += -c.cooldown * 0.5f + step * (c.cooldown / 10);
    EXPECT_NEAR(weapon->cooldown_timer, expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Weapon, WeaponCooldown,
                         ::testing::Values(CooldownCase{0, 0, 0.5f},  // burst: back to 0
                                           CooldownCase{0, 1, 1.0f},  // staggered: -0.5 + k/10
                                           CooldownCase{3, 0, 1.0f},  // a boss waits: -1.5
                                           CooldownCase{2, 1, 0.8f}),
                         [](const auto& info) {
                             return "tier" + std::to_string(info.param.tier) +
                                    (info.param.stagger ? "_staggered" : "_burst");
                         });

TEST(WeaponFire, EnemiesFallSilentOnACrowdedScreenButStillRestart) {
    ShipsWorld world;
    world.add_weapon(1, 1, 0.5f);
    auto player = world.make_player(240, 100);
    auto enemy = world.make_ship(1, 1, 240, 600);
    ShipsWorld::mount(player, 0, 0, 0, 0);
    ShipsWorld::mount(enemy, 0, 0, 0, 0);
    // The limit looks only at the number of bullets in the level, so blank ones are enough to fill
    // the screen.
    for (int i = 0; i < 120; ++i) world.level->bullets.push_back(std::make_shared<Bullet>());

    weapon_of(enemy)->cooldown_timer = 0.5f;
    weapon_of(enemy)->fire();
    EXPECT_EQ(world.level->bullets.size(), 121u);  // 120 in flight: fires
    weapon_of(enemy)->cooldown_timer = 0.5f;
    weapon_of(enemy)->fire();
    EXPECT_EQ(world.level->bullets.size(), 121u);  // 121: suppressed
    // The value is the tier part alone: half of the 0.5 cooldown for tier 1, below zero.
    EXPECT_FLOAT_EQ(weapon_of(enemy)->cooldown_timer, -0.25f);  // yet the cooldown restarted

    weapon_of(player)->cooldown_timer = 0.5f;
    weapon_of(player)->fire();
    EXPECT_EQ(world.level->bullets.size(), 122u);  // the player always fires
}

TEST(WeaponFire, EveryBulletOfTheUpgradeWithTheMountsSide) {
    ShipsWorld world;
    auto type = world.add_weapon(1, 1, 0.5f);
    // A second bullet type copied from the first makes each shot of this weapon produce two
    // bullets.
    type->upgrades[0]->bullets.push_back(std::make_shared<BulletType>(*type->upgrades[0]->bullets[0]));
    auto player = world.make_player(240, 100);
    // The horizontal offset decides the side: -6 gives -1, 0 gives 0 and 6 gives 1. Three mounts
    // with two bullets each give the six sides expected below, in mount order.
    for (int hx : {-6, 0, 6}) ShipsWorld::mount(player, 0, 0, hx, 0);
    for (auto& h : player->hardpoints) h->weapon->cooldown_timer = 1;
    player->fire();
    std::vector<int> sides;
    for (auto& b : world.level->bullets) sides.push_back(b->side);
    EXPECT_EQ(sides, (std::vector<int>{-1, -1, 0, 0, 1, 1}));

    // An inactive ship must not fire even with its weapons ready, so the timers are filled again
    // and the six earlier bullets removed first.
    player->active = 0;
    world.level->bullets.clear();
    for (auto& h : player->hardpoints) h->weapon->cooldown_timer = 1;
    player->fire();
    EXPECT_TRUE(world.level->bullets.empty());
}

namespace {

struct AimCase {
    int faction;
    Vec2f own, target;
    int angle;
};

}  // namespace

class WeaponAim : public ::testing::TestWithParam<AimCase> {};

TEST_P(WeaponAim, TurnsTheMountEveryQuarterSecond) {
    const AimCase& c = GetParam();
    ShipsWorld world;
    world.add_weapon(1, 1, 0.5f, 1);
    std::shared_ptr<Ship> own;
    // A player looks for its target among the level's ships, while an enemy aims at the player.
    // The target is therefore placed in a different spot for each faction.
    if (c.faction == 0) {
        own = world.make_player(c.own.x, c.own.y);
        world.level->ships.push_back(world.make_ship(1, 1, c.target.x, c.target.y));
    } else {
        world.make_player(c.target.x, c.target.y);
        own = world.make_ship(1, 1, c.own.x, c.own.y);
    }
    ShipsWorld::mount(own, 0, 0, 0, 0);
    // A start value that is none of the expected angles, so an untouched mount cannot pass for a
    // turned one.
    own->hardpoints[0]->angle = 33;
    own->tick(0.25f);
    EXPECT_EQ(own->hardpoints[0]->angle, 33);  // not yet: more than 0.25 s is needed
    // The ticks add up to 0.26, just past the limit, and the mount jumps to its new angle in one
    // go.
    own->tick(0.01f);
    EXPECT_EQ(own->hardpoints[0]->angle, c.angle);
    EXPECT_TRUE(weapon_of(own)->target.lock());
}

// Angles are counted from straight up, so a target to the left gives 90 and one to the right 270.
// An enemy adds 180 on top and the sum is not wrapped: 360 is expected there, not 0.
INSTANTIATE_TEST_SUITE_P(Weapon, WeaponAim,
                         ::testing::Values(AimCase{1, {200, 600}, {200, 100}, 360},  // straight above: 180 + 180
                                           AimCase{0, {200, 100}, {200, 600}, 0},
                                           AimCase{0, {200, 100}, {400, 100}, 270},
                                           AimCase{0, {200, 100}, {0, 100}, 90}),
                         [](const auto& info) {
                             const AimCase& c = info.param;
                             // The longer axis names the direction, so an offset of 0, -500
                             // becomes down.
                             Vec2f to = c.target - c.own;
                             const char* way = std::abs(to.x) > std::abs(to.y) ? (to.x > 0 ? "right" : "left")
                                                                               : (to.y > 0 ? "up" : "down");
                             return std::string(c.faction == 0 ? "player" : "enemy") + "_aims_" + way;
                         });

TEST(WeaponAim, APlayerWithoutEnemiesAndAFixedWeaponKeepTheirAngle) {
    ShipsWorld world;
    world.add_weapon(1, 1, 0.5f, 1);
    world.add_weapon(1, 1, 0.5f, 0);
    auto player = world.make_player(200, 100);
    ShipsWorld::mount(player, 0, 0, 0, 0);
    ShipsWorld::mount(player, 1, 0, 4, 0);
    player->hardpoints[0]->angle = 12;
    player->hardpoints[1]->angle = 40;
    player->tick(0.3f);
    EXPECT_EQ(player->hardpoints[0]->angle, 12);  // no enemy: the closest ship is the player itself
    EXPECT_EQ(player->hardpoints[1]->angle, 40);

    // With an enemy directly to the right, the next 0.3 tick turns the aiming mount to 270, while
    // the fixed one still keeps its 40.
    world.level->ships.push_back(world.make_ship(1, 1, 400, 100));
    player->tick(0.3f);
    EXPECT_EQ(player->hardpoints[0]->angle, 270);
    EXPECT_EQ(player->hardpoints[1]->angle, 40);
}
