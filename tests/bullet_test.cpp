/*
 * Fires bullets in a small world with a player and one enemy, and checks where they start, how
 * they fly and what a hit does. Range builds the world, and shoot() launches a bullet of the
 * current type from a ship's mount and adds it to the level. Tests set up the type before the
 * shot, then move the bullet with tick() or call hit() directly, so finding collisions plays no
 * part here. At 60 ticks a second, a speed of 3600 moves a bullet one point a tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "engine/Sprite.h"
#include "fx/Particle.h"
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

constexpr float frame = 1.0f / 60;

// A world with a player at (200, 100) and an enemy at (200, 500), each with one mount at
// offset (6, 4) firing `type`.
struct Range {
    // The world is declared before the ships and the type, so it is destroyed after this struct
    // has let go of them.
    ShipsWorld world{3};
    std::shared_ptr<BulletType> type = std::make_shared<BulletType>();
    std::shared_ptr<Ship> player, enemy;

    Range() {
        type->width = 4;
        type->height = 6;
        type->damage = 10;
        // With no speed a bullet stays at its launch point unless a test gives it one.
        type->speed = 0;
        world.add_weapon(1, 1);
        player = world.make_player(200, 100);
        enemy = world.make_ship(1, 1, 200, 500);
        world.level->ships.push_back(enemy);
        ShipsWorld::mount(player, 0, 0, 6, 4);
        ShipsWorld::mount(enemy, 0, 0, 6, 4);
    }
    // The type must be set before init(), because the launch depends on it. `side` is assigned
    // after init(), so it can affect the flight but not the launch.
    std::shared_ptr<Bullet> shoot(const std::shared_ptr<Ship>& from, int side = 0) {
        auto bullet = std::make_shared<Bullet>();
        bullet->type = type;
        bullet->init(from->hardpoints[0]);
        bullet->side = side;
        world.level->bullets.push_back(bullet);
        return bullet;
    }
};

}  // namespace

TEST(BulletLaunch, FromTheRotatedMountLoweredByHalfTheShip) {
    Range range;
    range.type->offset_x = 8;
    range.type->offset_y = 18;
    auto mine = range.shoot(range.player);
    // 200 + 6 from the mount; the type's offset_x of 8 does not move the launch point.
    EXPECT_EQ(mine->x, 206);
    EXPECT_EQ(mine->y, 100 + 4 - 16);
    EXPECT_NEAR(mine->direction.x, 0, 1e-6);
    EXPECT_NEAR(mine->direction.y, 1, 1e-6);
    EXPECT_EQ(mine->faction, 0);
    EXPECT_EQ(mine->owner.lock(), range.player);
    EXPECT_EQ(mine->sprite->getTextureRect(), (engine::Rect{304, 90, 4, 6}));
    EXPECT_EQ(mine->sprite->getColor(), (engine::Color3B{235, 235, 235}));
    EXPECT_EQ(mine->sprite->getLocalZOrder(), 999);
    EXPECT_EQ(mine->sprite->getParent(), range.world.layer.get());

    auto theirs = range.shoot(range.enemy);
    EXPECT_EQ(theirs->x, 194);  // turned by 180 degrees: the mount is on the other side
    EXPECT_EQ(theirs->y, 500 - 4 - 16);
    EXPECT_NEAR(theirs->direction.y, -1, 1e-6);
    EXPECT_EQ(theirs->sprite->getRotation(), 180);
    EXPECT_EQ(theirs->sprite->getColor(), (engine::Color3B{255, 255, 255}));
    EXPECT_EQ(theirs->sprite->getLocalZOrder(), 0);

    range.type->angle = 90;
    range.player->hardpoints[0]->angle = 360 + 45;  // the mount's aim counts modulo 360
    auto turned = range.shoot(range.player);
    // The mount's 405 degrees count as 45, and the type adds 90, so the course is 135 degrees
    // anticlockwise from straight up: down and to the left.
    float course = (45 + 90) * 0.0174532925f;
    EXPECT_NEAR(turned->direction.x, -std::sin(course), 1e-5);
    EXPECT_NEAR(turned->direction.y, std::cos(course), 1e-5);
    // A new bullet already wants the course it has, so steering has nothing to turn.
    EXPECT_EQ(turned->wanted_direction, turned->direction);
}

TEST(BulletLaunch, SpreadIsDrawnInTenthsOfADegreeFromTheCosmeticStream) {
    Range range;
    range.type->angle_min = -3;
    range.type->angle_max = 4.5f;
    // Seeded twice with the same value: first to draw the expected numbers by hand, then to let
    // the bullet draw the same ones.
    DRandom::getInstance()->seed(8);
    // The limits -3 and 4.5 degrees become 30 and 45 tenths. The order of the two draws matters; a
    // = -12 and b = 20, for example, give 0.8 degrees.
    int a = -DRandom::getInstance()->getIRand(0, 30);
    int b = DRandom::getInstance()->getIRand(0, 45);
    // Reads ahead in the gameplay stream, so the draw after the shot can show whether the bullet
    // took anything from it.
    int gameplay = DRandom::getInstance()->getRand(0, 1 << 30);
    DRandom::getInstance()->seed(8);
    auto bullet = range.shoot(range.player);
    float course = (a + b) / 10.0f * 0.0174532925f;
    EXPECT_NEAR(bullet->direction.x, -std::sin(course), 1e-5);
    EXPECT_NEAR(bullet->direction.y, std::cos(course), 1e-5);
    EXPECT_EQ(DRandom::getInstance()->getRand(0, 1 << 30), gameplay);  // the gameplay stream is untouched

    range.type->angle_min = 0;  // both limits are needed for a spread
    auto straight = range.shoot(range.player);
    EXPECT_NEAR(straight->direction.x, 0, 1e-6);
}

TEST(BulletLaunch, AMountWithoutShipGivesABulletThatDropsOnItsFirstTick) {
    Range range;
    auto orphan = std::make_shared<Hardpoint>();
    auto bullet = std::make_shared<Bullet>();
    bullet->type = range.type;
    bullet->init(orphan);
    EXPECT_FALSE(bullet->sprite);
    // There is no sprite to move or hide, so the tick has to drop the bullet without touching one.
    bullet->tick(frame);
    EXPECT_EQ(bullet->alive, 0);
}

TEST(BulletFlight, MovesInWholePointsOnly) {
    Range range;
    range.type->speed = 3000;  // five sixths of a point per frame
    auto slow = range.shoot(range.player);
    // The new speed goes into a copy of the type, so the slow bullet already fired keeps its 3000.
    range.type = std::make_shared<BulletType>(*range.type);
    range.type->speed = 3600;
    auto fast = range.shoot(range.player);
    for (int i = 0; i < 60; ++i) {
        slow->tick(frame);
        fast->tick(frame);
    }
    // 88 is the launch height, 100 + 4 - 16. Five sixths of a point is cut off at each tick and
    // not saved up, otherwise 60 ticks would have carried the bullet 50 points.
    EXPECT_EQ(slow->y, 88);
    EXPECT_EQ(fast->y, 88 + 60);
    EXPECT_EQ(fast->sprite->getPosition(), Vec2f(206, 148));
    EXPECT_EQ(slow->alive, 1);
}

TEST(BulletFlight, ArcDriftGrowsByATenthOfItselfAwayFromTheMountsSide) {
    Range range;
    range.type->arc = 5;
    range.type->arc_delay = 0.1f;
    auto right = range.shoot(range.player, 1);
    auto left = range.shoot(range.player, -1);
    auto centre = range.shoot(range.player, 0);
    std::vector<float> drifts;
    std::vector<int> xs;
    for (int i = 0; i < 4; ++i) {
        // Ticks of 0.06 s pass the 0.1 s delay on the second and the fourth, so the drift grows
        // twice: to 0.5, then to 0.5 * 1.1 + 0.5 = 1.05.
        for (auto& b : {right, left, centre}) b->tick(0.06f);
        drifts.push_back(right->drift.x);
        xs.push_back(right->x);
    }
    EXPECT_FLOAT_EQ(drifts[1], 0.5f);
    EXPECT_FLOAT_EQ(drifts[3], 1.05f);
    EXPECT_FLOAT_EQ(left->drift.x, -1.05f);
    EXPECT_EQ(centre->drift.x, 0);
    // 206 + 0.5 is cut back to 206 at the second and third tick, and 206 + 1.05 gives 207 at the
    // fourth.
    EXPECT_EQ(xs, (std::vector<int>{206, 206, 206, 207}));  // a drift of 0.5 truncates away
}

TEST(BulletFlight, HomingWithoutAnEnemyKeepsItsCourse) {
    Range range;
    range.world.level->ships.clear();
    range.type->track = 1;
    range.type->track_frequency = 0.1f;
    range.type->speed = 6000;
    auto bullet = range.shoot(range.player);
    for (int i = 0; i < 30; ++i) bullet->tick(frame);
    // With no enemy in the list the player itself stands in as the target, and the course must not
    // bend towards it.
    EXPECT_EQ(bullet->target.lock(), range.player);
    EXPECT_NEAR(bullet->direction.x, 0, 1e-6);
    EXPECT_NEAR(bullet->direction.y, 1, 1e-6);

    auto flanker = range.world.make_ship(1, 1, 400, 88);
    range.world.level->ships.push_back(flanker);
    // Seven ticks last about 0.117 s, just over the track_frequency of 0.1, so a new target is
    // picked within them.
    for (int i = 0; i < 7; ++i) bullet->tick(frame);
    EXPECT_EQ(bullet->target.lock(), flanker);
    // The flanker is about 194 points to the right and only a little lower, so the wanted course
    // is nearly level.
    EXPECT_GT(bullet->wanted_direction.x, 0.9f);
    EXPECT_GT(bullet->direction.x, 0.0f);  // steering eases towards it
    EXPECT_LT(bullet->direction.x, bullet->wanted_direction.x);
}

TEST(BulletFlight, RotatingSpritesFollowTheCourse) {
    Range range;
    range.type->rotate = 1;
    range.type->rotate_delay = 0;
    auto bullet = range.shoot(range.enemy);
    // The expected turn is 90 degrees less the angle from the x axis. (-0.6, -0.8) lies at
    // -126.87, which gives 216, and (-0.8, 0.6) lies at 143.13, which gives -53.
    for (auto [dx, dy, degrees] :
         {std::tuple{0.6f, 0.8f, 36}, {-0.6f, -0.8f, 216}, {-0.8f, 0.6f, -53}, {0.0f, 1.0f, 0}, {1.0f, 0.0f, 90}}) {
        // Both directions are set, or steering could pull the course away from the one under test.
        bullet->direction = bullet->wanted_direction = Vec2f(dx, dy);
        bullet->tick(frame);
        // clockwise from straight up, truncated, remainder 360: up-right turns right, not left
        EXPECT_EQ(bullet->sprite->getRotation(), degrees);
    }
}

TEST(BulletFlight, LeavesTheFieldAndExpires) {
    Range range;
    range.type->speed = 60 * 60 * 50;  // 50 points a frame
    // Long enough that only leaving the field can end this bullet.
    range.type->lifetime = 100;
    auto bullet = range.shoot(range.player);
    int frames = 0;
    // The limit of 100 frames turns a bullet that stays alive into a failed check and not an
    // endless loop.
    while (bullet->alive && frames < 100) {
        bullet->tick(frame);
        ++frames;
    }
    // After 16 steps the bullet is at 888, still inside; the 17th takes it to 938.
    EXPECT_EQ(bullet->y, 88 + 50 * 17);  // past 900
    EXPECT_EQ(bullet->sprite->getOpacity(), 0);

    range.type = std::make_shared<BulletType>();
    range.type->lifetime = 0.5f;
    auto old = range.shoot(range.player);
    // 29 ticks make 0.483 s, short of the half second. Two more follow, so rounding in the summed
    // age cannot decide the result.
    for (int i = 0; i < 29; ++i) old->tick(frame);
    EXPECT_EQ(old->alive, 1);
    old->tick(frame);
    old->tick(frame);
    EXPECT_EQ(old->alive, 0);
}

TEST(BulletFlight, TheShopPreviewKeepsBulletsInsideItsWindow) {
    Range range;
    // The window reaches from 33 to 161 across and from 245 to 496 upwards, so a launch from (106,
    // 288) starts inside it.
    range.world.level->scene.bullet_window = engine::Rect{33, 245, 128, 251};
    range.player->x = 100;
    range.player->y = 300;
    range.type->speed = 60 * 60 * 10;
    range.type->lifetime = 100;
    auto bullet = range.shoot(range.player);
    bullet->tick(frame);
    EXPECT_EQ(bullet->alive, 1);
    while (bullet->alive) bullet->tick(frame);
    // Step 20 reaches 488 and step 21 reaches 498, the first height above the window's top.
    EXPECT_EQ(bullet->y, 288 + 10 * 21);  // first step past 496
    EXPECT_EQ(bullet->sprite->getOpacity(), 0);

    auto stray = range.shoot(range.player);
    // The level and the fixture each hold the player, so both must let go before the bullet's weak
    // reference to its owner expires.
    range.world.level->player.reset();
    range.player.reset();  // the owner is gone: the window no longer applies
    // 30 steps of 10 points lead to 588, well above the window but below the field's limit of 900.
    for (int i = 0; i < 30; ++i) stray->tick(frame);
    EXPECT_EQ(stray->alive, 1);
}

TEST(BulletFlight, TrailsFollowTheBudgetAndThePlayersDarkerColours) {
    Range range;
    range.type->trail = 1;
    // No waiting time between particles, so the gaps in the trail come from elsewhere.
    range.type->trail_frequency = 0;
    range.type->trail_color = Vec3f(100, 150, 200);
    range.type->trail_color_variation = Vec3f(10, 0, 5);
    range.type->lifetime = 100;
    auto bullet = range.shoot(range.player);
    // 17 ticks make 0.283 s, just under the 0.3 s without a trail.
    for (int i = 0; i < 17; ++i) bullet->tick(frame);
    EXPECT_TRUE(range.world.level->particles.empty());  // none in the first 0.3 s
    for (int i = 0; i < 60; ++i) bullet->tick(frame);
    auto& particles = range.world.level->particles;
    EXPECT_GT(particles.size(), 30u);  // about four frames in five
    EXPECT_LT(particles.size(), 60u);
    for (auto& p : particles) {
        // The player's trail is 20 darker in each channel: red starts at 80 and varies up to 90,
        // and green, without variation, is exactly 130.
        EXPECT_GE(p->colour.x, 80);
        EXPECT_LE(p->colour.x, 90);
        EXPECT_EQ(p->colour.y, 130);
        EXPECT_NEAR(p->direction.y, -1, 0.01);  // backwards, within five degrees
        EXPECT_FLOAT_EQ(p->lifetime, 0.3f);
    }
    while (particles.size() < 100) particles.push_back(Particle::generate(1, false, 1, 1));
    // The list has been filled to 100, the trail's budget, so 30 more ticks may not add a
    // particle.
    for (int i = 0; i < 30; ++i) bullet->tick(frame);
    EXPECT_EQ(particles.size(), 100u);
}

TEST(BulletHit, OrdinaryBulletsAreSpentPassthroughOnesGoOn) {
    Range range;
    auto spent = range.shoot(range.player);
    spent->hit(range.enemy);
    EXPECT_EQ(spent->alive, 0);
    EXPECT_EQ(spent->sprite->getOpacity(), 0);
    EXPECT_EQ(range.enemy->hp, 90);

    range.type->passthrough = 1;
    auto piercing = range.shoot(range.player);
    piercing->hit(range.enemy);
    // The second hit on the same ship counts in full, which takes the value from 90 to 70.
    piercing->hit(range.enemy);
    EXPECT_EQ(piercing->alive, 1);
    EXPECT_EQ(piercing->sprite->getOpacity(), 255);
    EXPECT_EQ(range.enemy->hp, 70);
}

TEST(BulletHit, SparksAreBlueOnAShieldAndOrangeOtherwise) {
    Range range;
    range.shoot(range.player)->hit(range.enemy);
    range.enemy->shield_timer = 1;
    range.shoot(range.player)->hit(range.enemy);
    // Fatal, because the two particles are then taken from the front and the back, in the order of
    // the shots.
    ASSERT_EQ(range.world.level->particles.size(), 2u);
    auto& orange = range.world.level->particles.front();
    auto& blue = range.world.level->particles.back();
    EXPECT_GE(orange->colour.x, 200);
    EXPECT_LE(orange->colour.z, 60);
    EXPECT_LE(blue->colour.x, 60);
    EXPECT_GE(blue->colour.z, 200);
    EXPECT_GE(blue->target_colour.z, 200);
    EXPECT_EQ(range.enemy->hp, 90);  // the shielded hit did nothing
    EXPECT_FLOAT_EQ(orange->lifetime, 0.2f);

    auto& particles = range.world.level->particles;
    while (particles.size() < 200) particles.push_back(Particle::generate(1, false, 1, 1));
    // The shield has to go first, or the missing damage could not be told from a hit lost with its
    // spark.
    range.enemy->shield_timer = 0;
    range.shoot(range.player)->hit(range.enemy);
    EXPECT_EQ(particles.size(), 200u);  // no spark over budget, but the damage lands
    EXPECT_EQ(range.enemy->hp, 80);
}

TEST(BulletHit, ExplosionsMakeOnePuffPerFourPointsOfRadius) {
    // The radius is divided by 4 in whole numbers: 3 gives no puff, 8 gives 2, and 17 gives 4 with
    // the rest dropped.
    for (auto [radius, puffs] : {std::pair{3, 0u}, {8, 2u}, {17, 4u}}) {
        Range range;
        range.type->explode = 1;
        range.type->explode_radius = radius;
        range.type->explode_color = Vec3f(50, 60, 70);
        range.type->explode_color_variation = Vec3f(5, 0, 0);
        range.type->damage = 30;
        // Enough for the enemy to outlast the explosion, so the sum taken off can be read exactly.
        range.enemy->max_hp = range.enemy->hp = 1000;
        auto bullet = range.shoot(range.player);
        // Placed at the enemy's own position, so even the puffs furthest out touch it.
        bullet->x = 200;
        bullet->y = 500;
        bullet->hit(range.enemy);
        auto& particles = range.world.level->particles;
        ASSERT_EQ(particles.size(), puffs + 1) << "radius " << radius;  // the spark comes last
        int n = 0;
        for (auto& p : particles) {
            // Stops before the last particle, the spark, which has other colours.
            if (++n > static_cast<int>(puffs)) break;
            EXPECT_GE(p->colour.x, 50);
            EXPECT_LE(p->colour.x, 55);
            EXPECT_EQ(p->colour.y, 60);
            EXPECT_LE(std::hypot(p->x - 200, p->y - 500), radius + 1);
        }
        // each puff touching the enemy deals 30 / 10 + 1
        EXPECT_EQ(range.enemy->hp, 1000 - 30 - 4 * static_cast<int>(puffs));
    }
}

TEST(BulletHit, OverThePuffBudgetAnExplosionIsOnlyItsDirectHit) {
    Range range;
    range.type->explode = 1;
    // Within the budget this radius would make four puffs and take off another 16.
    range.type->explode_radius = 16;
    range.type->damage = 30;
    range.enemy->max_hp = range.enemy->hp = 1000;
    auto& particles = range.world.level->particles;
    while (particles.size() < 201) particles.push_back(Particle::generate(1, false, 1, 1));
    // The list already holds 201 particles, one more than the 200 at which sparks stop.
    auto bullet = range.shoot(range.player);
    bullet->x = 200;
    bullet->y = 500;
    bullet->hit(range.enemy);
    EXPECT_EQ(particles.size(), 201u);  // neither puffs nor a spark
    EXPECT_EQ(range.enemy->hp, 1000 - 30);  // skipped puffs deal no area damage
}

TEST(BulletHit, APlayerKillPaysHalfTheValueAndScoresTwiceItTimesOnePointThree) {
    Range range;
    range.enemy->value = 390;
    // Exactly the damage of one bullet, so a single hit kills.
    range.enemy->hp = 10;
    // Score and cash start above zero, so the check shows that the reward is added and does not
    // replace them.
    range.world.level->score = 7;
    range.world.level->cash = 5;
    range.shoot(range.player)->hit(range.enemy);
    EXPECT_EQ(range.enemy->active, 0);
    EXPECT_EQ(range.world.level->cash, 5 + 195);
    // 390 * 2 * 1.3 = 1014.
    EXPECT_EQ(range.world.level->score, 7 + 1014);

    auto other = range.world.make_ship(1, 1, 300, 300);
    other->hp = 1;
    other->value = 390;
    auto friendly_fire = range.shoot(range.enemy);
    friendly_fire->hit(other);  // not the player's: no reward
    EXPECT_EQ(other->active, 0);
    // Still the 5 + 195 from the first kill.
    EXPECT_EQ(range.world.level->cash, 200);
}
