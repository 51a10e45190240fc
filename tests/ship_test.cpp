/*
 * Puts single ships through a small test world and checks their price, movement, damage, death,
 * loading, salvo fire and place in the scene. A test builds a ShipsWorld, makes a ship or player
 * in it, sets public fields by hand, runs a step such as tick, hit, die or load, and then reads
 * the ship's fields and the level's particles, bullets, powerups and kill count. Ramming and death
 * run one body over a table of tiers, so a new tier rule means a new row there. Each test makes
 * its own world, which keeps those lists and counters from carrying over.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "fx/Particle.h"
#include "fx/Powerup.h"
#include "ships/Bullet.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "support/ShipsWorld.h"
#include "world/Level.h"

// The price has three parts. Power counts in whole tens, so 25 gives 2, and (2 + 1) * 3 * 10 is
// 90. Hit points add nothing at 40 but 30 at 80. A weapon adds its cost times its level plus one,
// here 100 * 3 for level 2. Clearing the mounts before the second pricing leaves just the first
// two parts.
TEST(ShipValue, PowerTierHitPointsAndWeapons) {
    ShipsWorld world;
    world.add_weapon(1, 5)->cost = 100;
    auto ship = world.make_ship(1, 1, 100, 100);
    ship->power = 25;
    ship->max_hp = 40;
    ShipsWorld::mount(ship, 0, 2, 0, 0);
    ship->update_value();
    EXPECT_EQ(ship->value, 390);  // (2 + 1) * 3 * 10 + 0 + 100 * 3

    ship->max_hp = 80;
    ship->hardpoints.clear();
    ship->update_value();
    EXPECT_EQ(ship->value, 90 + 30);
}

// Friction takes off a quarter of the speed, and it is the quarter that is truncated, not the
// result: 75 loses 18 and becomes 57, where 75 * 0.75 cut down would give 56. From 25 the next
// value would be 19, under 400 / 20, so the ship stops dead. The negative run must mirror the
// positive one, which holds because truncation goes towards zero on both sides.
TEST(ShipMotion, FrictionTruncatesAndStopsBelowATwentiethOfTopSpeed) {
    ShipsWorld world;
    auto ship = world.make_ship(1, 1, 100, 100);
    ship->speed = 400;  // friction stops below 20
    for (int sign : {1, -1}) {
        ship->vx = 100 * sign;
        std::vector<int> seen;
        for (int i = 0; i < 6; ++i) {
            ship->tick(1.0f / 60);
            seen.push_back(ship->vx);
        }
        EXPECT_EQ(seen, (std::vector<int>{75 * sign, 57 * sign, 43 * sign, 33 * sign, 25 * sign, 0}));
    }
}

// Velocity is divided by 60 as an integer before time is applied, so 59 moves nothing even over a
// full second. With vy at -120 the quotient is -2, and half a second moves the ship by -1, from
// 100 to 99. The moving flags are set by hand because a tick without steering would brake the ship
// and change vx.
TEST(ShipMotion, VelocityMovesInWholeSixtiethsOnly) {
    ShipsWorld world;
    auto ship = world.make_ship(1, 1, 100, 100);
    ship->vx = 59;  // 59 / 60 is 0 in integer division
    ship->moving_x = 1;
    ship->tick(1.0f);
    EXPECT_FLOAT_EQ(ship->x, 100);
    EXPECT_EQ(ship->vx, 59);  // steered this frame: no friction

    ship->vy = -120;
    ship->moving_y = 1;
    ship->tick(0.5f);
    EXPECT_FLOAT_EQ(ship->y, 99);
    EXPECT_EQ(ship->sprite->getPosition(), Vec2f(100, 99));
    EXPECT_EQ(ship->moving_y, 0);  // input lasts one frame
}

// The limit is tested before the step is added, not after. Steps are 1000 * 0.3 = 300, so vx goes
// 300, 600, 900, and since 900 is still below 1000 it goes on to 1200. From there the next call
// adds nothing. Capping the sum instead would give 1000 and fail here.
TEST(ShipMotion, SteeringAcceleratesUpToTopSpeedWithOneOvershoot) {
    ShipsWorld world;
    auto ship = world.make_ship(1, 1, 100, 100);
    ship->speed = 1000;
    ship->move(1, -1, 0.3f);
    EXPECT_EQ(ship->vx, 300);
    EXPECT_EQ(ship->vy, -300);
    for (int i = 0; i < 3; ++i) ship->move(1, 0, 0.3f);
    EXPECT_EQ(ship->vx, 1200);  // the last step overshoots
    ship->move(1, 0, 0.3f);
    EXPECT_EQ(ship->vx, 1200);
    EXPECT_EQ(ship->moving_x, 1);
}

namespace {

struct RamCase {
    int tier;
    int max_hp;
    int other_tier;
    float other_shield;
    // Measured as max_hp minus hp, and hp may go below zero, so the loss can exceed the ship's hit
    // points: 551 out of 500 leaves hp at -51.
    int expected_loss;
};

}  // namespace

class Ramming : public ::testing::TestWithParam<RamCase> {};

// Only the ship whose hit is called is checked; the other one supplies its tier and shield. In the
// destroyed case the extra 501 is one more than the full 500, so it kills whatever the plain
// damage was. That tier 1 ship leaves (1 + 1) * 2 + (1 + 2) * 5 = 19 puffs, while its survivors
// leave 4.
TEST_P(Ramming, DamageAndTheShieldedPlayerRule) {
    const RamCase& c = GetParam();
    ShipsWorld world;
    auto ship = world.make_ship(c.tier, 1, 200, 400);
    ship->max_hp = ship->hp = c.max_hp;
    auto other = world.make_ship(c.other_tier, 0, 200, 400);
    other->shield_timer = c.other_shield;
    ship->hit(other);
    EXPECT_EQ(c.max_hp - ship->hp, c.expected_loss);
    EXPECT_EQ(ship->active, ship->hp >= 1 ? 1 : 0);
    // (tier + 1) * 2 puffs from the hit, and the death's own when it died
    size_t puffs = static_cast<size_t>((c.tier + 1) * 2 + (ship->hp < 1 ? (c.tier + 2) * 5 : 0));
    EXPECT_EQ(world.level->particles.size(), puffs);
}

// The shield values sit around the boundary: a timer of exactly 0 still destroys the rammer, and
// -0.01 no longer does. The last row repeats the fatal one with just the other ship's tier
// changed, which pins the rule to tier 0.
INSTANTIATE_TEST_SUITE_P(Ship, Ramming,
                         ::testing::Values(RamCase{2, 6000, 1, 0, 100},  // 6000 / 50 capped at 100
                                           RamCase{1, 500, 0, -0.01f, 50},  // shield over: plain damage
                                           RamCase{1, 500, 0, 0.0f, 50 + 501},  // shield just ended: destroyed
                                           RamCase{3, 5000, 0, 3.0f, 100},  // a boss shrugs the shield off
                                           RamCase{1, 500, 1, 0.0f, 50}),  // only tier 0 carries the rule
                         [](const auto& info) {
                             // GoogleTest needs a distinct name for each case, and this one is
                             // built from the two tiers and the shield state alone. A new row that
                             // differs from another in max_hp only would clash, so max_hp would
                             // have to join the name.
                             const RamCase& c = info.param;
                             const char* shield = c.other_shield > 0    ? "shielded"
                                                  : c.other_shield == 0 ? "shield_just_ended"
                                                                        : "shield_over";
                             return "tier" + std::to_string(c.tier) + "_by_tier" + std::to_string(c.other_tier) + "_" +
                                    shield;
                         });

// A running shield blocks plain damage and ramming alike, puffs included. Here a timer of 0 means
// no protection, unlike in the ramming rule, where 0 on the other ship still counts. The two hits
// of 99 and 1 then mark the edge of death: 1 hit point is alive, 0 is not.
TEST(ShipDamage, NothingHurtsWhileTheShieldRuns) {
    ShipsWorld world;
    auto ship = world.make_ship(1, 1, 200, 400);
    auto other = world.make_ship(1, 0, 200, 400);
    ship->shield_timer = 0.5f;
    ship->hit(50);
    ship->hit(other);
    EXPECT_EQ(ship->hp, 100);
    EXPECT_TRUE(world.level->particles.empty());
    ship->shield_timer = 0;
    ship->hit(99);
    EXPECT_EQ(ship->hp, 1);
    EXPECT_EQ(ship->active, 1);
    ship->hit(1);
    EXPECT_EQ(ship->active, 0);
}

namespace {

struct DeathCase {
    int tier;
    size_t explosions;
    float min_scale, max_scale;  // the puff's scale is drawn in [s, s + 1)
    bool sound;
};

}  // namespace

class ShipDeath : public ::testing::TestWithParam<DeathCase> {};

// Setting hp to 0 before die(false) is what makes this a kill; with hit points left the same call
// removes the ship quietly. The count follows (tier + 2) * 5, from 10 for tier 0 to 25 for tier 3.
TEST_P(ShipDeath, ExplosionsScalesKillAndSoundByTier) {
    const DeathCase& c = GetParam();
    ShipsWorld world(7);
    auto ship = world.make_ship(c.tier, c.tier == 0 ? 0 : 1, 200, 400);
    ship->hp = 0;
    ship->die(false);
    // Stops the test on a wrong count, since the loop below would pass without checking anything
    // on an empty list.
    ASSERT_EQ(world.level->particles.size(), c.explosions);
    for (auto& p : world.level->particles) {
        EXPECT_GE(p->scale, c.min_scale);
        // The draw adds up to one to the base scale, so tier 1 with bases 3.0 to 3.5 must stay
        // below 4.5.
        EXPECT_LT(p->scale, c.max_scale + 1);
        EXPECT_NEAR(p->x, 200, 16);
        EXPECT_NEAR(p->y, 400, 16);
    }
    EXPECT_EQ(world.level->kills, 1);
    EXPECT_EQ(world.sounds(), c.sound ? std::vector<std::string>{"sfx/explosion3.mp3"} : std::vector<std::string>{});
    // The play list is indexed only when a sound is expected; for the silent tiers it is empty and
    // has no element 0.
    if (c.sound) {
        EXPECT_FLOAT_EQ(world.audio->plays()[0].volume, 0.8f);
    }
    EXPECT_EQ(ship->active, 0);
    EXPECT_EQ(ship->sprite->getPosition(), Vec2f(-9999, -9999));
}

INSTANTIATE_TEST_SUITE_P(Ship, ShipDeath,
                         ::testing::Values(DeathCase{0, 10, 1.0f, 3.0f, true}, DeathCase{1, 15, 3.0f, 3.5f, false},
                                           DeathCase{2, 20, 3.5f, 3.5f, false}, DeathCase{3, 25, 6.5f, 6.5f, true}),
                         [](const auto& info) { return "tier" + std::to_string(info.param.tier); });

// Both ships still have their hit points, so the flag alone decides: true gives the explosions but
// no kill, sound or powerup, and false gives nothing but the removal. Either way the ship ends up
// inactive, and the leaver is parked at (-9999, -9999).
TEST(ShipDeath, ForcedRemovalExplodesWithoutRewards) {
    ShipsWorld world;
    auto ship = world.make_ship(3, 1, 200, 400);
    ship->die(true);
    EXPECT_EQ(world.level->particles.size(), 25u);
    EXPECT_EQ(world.level->kills, 0);
    EXPECT_TRUE(world.sounds().empty());
    EXPECT_TRUE(world.level->powerups.empty());
    EXPECT_EQ(ship->active, 0);

    auto leaver = world.make_ship(1, 1, 200, 400);
    world.level->particles.clear();
    leaver->die(false);  // end of its path: no explosion at all
    EXPECT_TRUE(world.level->particles.empty());
    EXPECT_EQ(leaver->active, 0);
    EXPECT_EQ(leaver->sprite->getPosition(), Vec2f(-9999, -9999));
}

// The picture depends on the lives left at the moment of death. The second die runs on the same,
// already dead player, so the texture change must not depend on the ship being active.
TEST(ShipDeath, APlayerWithASpareLifeKeepsItsPicture) {
    ShipsWorld world;
    auto player = world.make_player(200, 100);
    auto picture = player->sprite->getTexture();
    world.level->lives = 1;
    player->die(true);
    EXPECT_EQ(player->sprite->getTexture(), picture);
    EXPECT_EQ(player->sprite->getPosition(), Vec2f(-9999, -9999));

    world.level->lives = 0;
    player->die(true);
    EXPECT_NE(player->sprite->getTexture(), picture);  // "empty.png": the ship vanishes
}

TEST(ShipDeath, KillsDropPowerupsAboutOneTimeInTwenty) {
    ShipsWorld world(3);
    world.make_player(240, 100);
    world.level->waves = 0;
    int drops = 0;
    const int kills = 4000;
    for (int i = 0; i < kills; ++i) {
        auto ship = world.make_ship(1, 1, 100, 500);
        ship->hp = 0;
        ship->die(false);
        drops += static_cast<int>(world.level->powerups.size());
        // Without this, a drop would be counted again in each later round, because the size is
        // added up after every kill.
        world.level->powerups.clear();
        world.level->particles.clear();
    }
    // (499 + 26) / 10025 = 5.2 %
    EXPECT_NEAR(drops / static_cast<double>(kills), 525.0 / 10025, 0.012);
}

// Raises are dealt one at a time in mount order, so the earlier mounts get the remainder. A bonus
// of 10 yields eight raises here and a bonus of 2 yields one. The weapon has ten levels, so no
// mount reaches its top and the split shows the dealing alone.
TEST(ShipLoad, BonusUpgradesGoRoundTheMounts) {
    ShipsWorld world;
    world.add_weapon(1, 10);
    auto ship = world.make_ship(0, 0, 100, 100);
    for (int i = 0; i < 3; ++i) ShipsWorld::mount(ship, 0, 0, -4 + 4 * i, 0);
    ship->bonus_upgrades = 10;
    ship->load(true);
    std::vector<int> levels;
    for (auto& h : ship->hardpoints) levels.push_back(h->weapon->upgrade_level);
    EXPECT_EQ(levels, (std::vector<int>{3, 3, 2}));  // 3 + 3 + 2 = 8

    ship->hardpoints.resize(1);
    // Loading raises from the current level and leaves the bonus in place, so a second load would
    // add to the 3 already there. Starting again from 0 makes the single raise visible.
    ship->hardpoints[0]->weapon->upgrade_level = 0;
    ship->bonus_upgrades = 2;
    ship->load(true);
    EXPECT_EQ(ship->hardpoints[0]->weapon->upgrade_level, 1);
    EXPECT_EQ(ship->bonus_upgrades, 2);  // never consumed
}

// Dealing must end when no weapon can rise, not when the bonus is used up, or INT_MAX would mean
// some two thousand million turns. The first load has no mounts at all, which must end as well;
// the second tops out both three-level weapons at index 2.
TEST(ShipLoad, AHugeBonusFromABadSaveStopsOnceEveryWeaponIsAtItsTop) {
    ShipsWorld world;
    world.add_weapon(1, 3);
    auto ship = world.make_ship(0, 0, 100, 100);
    ship->bonus_upgrades = INT_MAX;
    ship->load(true);  // no mounts: nothing to raise
    ShipsWorld::mount(ship, 0, 0, -4, 0);
    ShipsWorld::mount(ship, 0, 0, 4, 0);
    ship->load(true);
    EXPECT_EQ(ship->hardpoints[0]->weapon->upgrade_level, 2);
    EXPECT_EQ(ship->hardpoints[1]->weapon->upgrade_level, 2);
}

// The order inside load matters for the price. Level 9 is first cut to 2, the top of a three-level
// weapon, and then priced: 20 for power, 50 for hit points and 50 * 3 for the weapon, 220 in all.
// Priced before the cut, the weapon alone would count 50 * 10.
TEST(ShipLoad, BindsAndClampsEveryMountThenPricesTheShip) {
    ShipsWorld world;
    world.add_weapon(1, 3)->cost = 50;
    auto ship = world.make_ship(0, 0, 100, 100);
    ship->bonus_upgrades = 0;
    Ship::add_hardpoint(ship, 0, 9, 0, 0, false, false);  // not forced: loaded by load(true)
    EXPECT_FALSE(ship->hardpoints[0]->weapon->type);
    ship->load(true);
    EXPECT_EQ(ship->hardpoints[0]->weapon->type, world.level->weapon_types[0]);
    EXPECT_EQ(ship->hardpoints[0]->weapon->upgrade_level, 2);
    EXPECT_EQ(ship->value, (0 / 10 + 1) * 2 * 10 + 50 + 50 * 3);

    ship->hardpoints.clear();
    ship->bonus_upgrades = 5;
    ship->load(true);
    EXPECT_EQ(ship->value, 20 + 50);
}

// The first 0.5 seconds count although there is no mount to fire from, and 0.6 more pass the full
// second. The timer then goes back to 0 rather than keeping the spare 0.1. The shot comes from
// entry 14, upgrade 8 of the catalogue, not from the mounted weapon, which is entry 1.
TEST(ShipSalvo, OneShotASecondFromTheFirstMount) {
    ShipsWorld world(5);
    world.fill_catalogue();
    auto player = world.make_player(240, 200);
    player->salvo_count = 2;
    player->tick(0.5f);
    EXPECT_TRUE(world.level->bullets.empty());

    ShipsWorld::mount(player, 1, 0, 0, 0);
    player->tick(0.6f);
    ASSERT_EQ(world.level->bullets.size(), 1u);
    auto& shot = world.level->bullets.front();
    EXPECT_EQ(shot->type, world.level->weapon_types[14]->upgrades[8]->bullets[0]);
    EXPECT_EQ(shot->direction, Vec2f(0, 0));  // starts at rest, turns towards its course
    EXPECT_EQ(shot->wanted_direction, Vec2f(0, 1));
    EXPECT_NEAR(shot->x, 240, 16);
    EXPECT_NEAR(shot->y, 200 - 16, 16);
    EXPECT_EQ(player->salvo_count, 1);
    EXPECT_FLOAT_EQ(player->salvo_timer, 0);
}

// One weapon in the catalogue means index 14 does not exist. The charge is spent all the same, so
// the missing shot is not tried again, and logged, second after second.
TEST(ShipSalvo, ACatalogueWithoutTheSalvoShotSpendsTheChargeAndSaysSo) {
    ShipsWorld world;
    world.add_weapon(1, 3);
    auto player = world.make_player(240, 200);
    ShipsWorld::mount(player, 0, 0, 0, 0);
    player->salvo_count = 1;
    player->tick(1.5f);
    EXPECT_TRUE(world.level->bullets.empty());
    EXPECT_EQ(player->salvo_count, 0);
    EXPECT_TRUE(world.logged_line("weapons: no bullet 0 in upgrade 8 of weapon 14, the salvo shot is skipped"));
}

// Counting the sprite among the layer's children catches a double entry, which a check for mere
// presence would miss.
TEST(ShipScene, EntersTheLayerOnceAtDrawingOrderTwenty) {
    ShipsWorld world;
    auto ship = world.make_ship(1, 1, 50, 60);
    ship->init(world.level, true);
    EXPECT_EQ(ship->in_scene, 1);
    int found = 0;
    for (auto& child : world.layer->getChildren())
        if (child == ship->sprite) ++found;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(ship->sprite->getLocalZOrder(), 20);
    EXPECT_EQ(ship->sprite->getPosition(), Vec2f(50, 60));
    // Must drop the last reference to the ship, as the sprite leaves the layer when the ship is
    // destroyed. Handing this ship to the level's list would keep it alive and fail the check
    // below.
    ship.reset();
    EXPECT_TRUE(world.layer->getChildren().empty());  // a ship takes its sprite with it
}
