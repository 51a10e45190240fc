/*
 * Exercises hit detection and what follows from it: first the box test between two sprites, then
 * bullets, rams and explosions applied to ships through the level, and last a shot flown by the
 * level's own tick. A ShipsWorld supplies the level and the ships and gathers the screen shake and
 * the sounds. Most tests place objects by hand and call check_collision directly, so no frame has
 * to pass. Damage is read from hp, active and alive, side effects from the shake total and the
 * sound list.
 */
#include <gtest/gtest.h>

#include <random>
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
#include "world/Collision.h"
#include "world/CollisionShape.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

// The size comes solely from the texture rect, and (x, y) is the centre for as long as the anchor
// is left alone.
std::shared_ptr<engine::Sprite> box(float x, float y, float w, float h) {
    auto s = engine::Sprite::create();
    s->setTextureRect({0, 0, w, h});
    s->setPosition(x, y);
    return s;
}

// A bullet of `faction` at (x, y) with a 4 x 4 picture and the given damage.
std::shared_ptr<Bullet> bullet_at(int faction, int x, int y, int damage = 10) {
    auto b = std::make_shared<Bullet>();
    b->type = std::make_shared<BulletType>();
    b->type->damage = damage;
    b->faction = faction;
    b->x = x;
    b->y = y;
    // The position is written to the bullet's fields and to its sprite, so that the two agree
    // without a tick having run.
    b->sprite = box(static_cast<float>(x), static_cast<float>(y), 4, 4);
    return b;
}

}  // namespace

TEST(Collision, BoundingBoxesThatShareOnlyAnEdgeCollide) {
    auto* collision = Collision::getInstance();
    EXPECT_EQ(collision, Collision::getInstance());
    auto a = box(10, 10, 10, 10);  // centred: spans 5..15
    // At x 20 the second box spans 15 to 25 and shares the edge at 15; at 20.5 it starts at 15.5
    // and misses. (20, 20) shares a single corner, and -0.1 ends at 4.9, just short of 5.
    for (auto [x, y, touching] : {std::tuple{20.0f, 10.0f, true},
                                  {20.5f, 10.0f, false},
                                  {10.0f, 0.0f, true},
                                  {20.0f, 20.0f, true},
                                  {10.0f, 10.0f, true},
                                  {-0.1f, 10.0f, false}}) {
        auto b = box(x, y, 10, 10);
        EXPECT_EQ(collision->isColliding(a.get(), b.get(), true), touching) << x << ", " << y;
        // Swapping the sprites and flipping the last argument must not alter the answer.
        EXPECT_EQ(collision->isColliding(b.get(), a.get(), false), touching);
    }
    EXPECT_FALSE(collision->isColliding(a.get(), nullptr, false));
    // This box starts at 16, one point beyond the first box's edge at 15.
    auto near = box(21, 10, 10, 10);
    EXPECT_FALSE(collision->isColliding(a.get(), near.get(), false));
    // Half the diagonal of a 10 x 10 box is about 7.07, so the hull now reaches 17.07 and overlaps
    // the box starting at 16.
    a->setRotation(45);  // the hull of the rotated box reaches further
    EXPECT_TRUE(collision->isColliding(a.get(), near.get(), false));
}

// Far-apart pairs are ruled out before their boxes are computed; near misses and near touches
// of rotated, scaled, off-centre boxes must still get the boxes' own answer, by either road.
TEST(Collision, RulingOutDistantPairsNeverChangesTheAnswer) {
    // The fixed seed makes a failing pair number repeatable with the same standard library.
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> size(1, 128), scale(0.1f, 3), turn(0, 360), unit(0, 1);
    const float anchors[] = {0, 0.25f, 0.5f, 1};
    auto node = [&] {
        auto s = box(0, 0, size(rng), size(rng));
        s->setAnchorPoint({anchors[rng() % 4], anchors[rng() % 4]});
        // Drawn ahead of the call, because the order in which function arguments are evaluated is
        // not fixed.
        float sx = scale(rng);
        s->setScale(sx, scale(rng));
        s->setRotation(turn(rng));
        return s;
    };
    int touching = 0, apart = 0;
    for (int i = 0; i < 4000; ++i) {
        auto a = node(), b = node();
        // within a few box sizes of each other, so both answers are common
        float range = 2 * (a->getBoundingBox().width + b->getBoundingBox().width);
        a->setPosition(range * unit(rng), range * unit(rng));
        b->setPosition(range * unit(rng), range * unit(rng));
        // The plain box intersection is the reference that the three checks below are held to.
        bool boxes = a->getBoundingBox().intersects(b->getBoundingBox());
        ASSERT_EQ(Collision::getInstance()->isColliding(a.get(), b.get(), false), boxes) << "pair " << i;
        // the shapes worked out once for many tests in a frame give the same answers
        auto shape = CollisionShape::of(*a);
        ASSERT_EQ(shape.touches(CollisionShape::of(*b)), boxes) << "pair " << i;
        ASSERT_EQ(shape.touches(*b), boxes) << "pair " << i;
        (boxes ? touching : apart) += 1;
    }
    // Guards against a lopsided sample: each answer must turn up in more than a tenth of the 4000
    // pairs, or the comparison would prove little.
    EXPECT_GT(touching, 400);
    EXPECT_GT(apart, 400);
}

TEST(Collision, BulletsOnlyHitTheOtherSide) {
    ShipsWorld world;
    auto player = world.make_player(200, 100);
    auto enemy = world.make_ship(1, 1, 200, 500);
    world.level->ships.push_back(enemy);
    // The ships are shared by all rows, so damage carries over: the third row takes the player to
    // 90, and the fourth still expects that 90 beside the enemy's own loss. Faction 0 spares the
    // player and faction 1 spares the enemy.
    for (auto [faction, x, y, player_hp, enemy_hp] :
         {std::tuple{0, 200, 100, 100, 100}, {1, 200, 500, 100, 100}, {1, 200, 100, 90, 100}, {0, 200, 500, 90, 90}}) {
        auto b = bullet_at(faction, x, y);
        world.level->check_collision(b);
        EXPECT_EQ(player->hp, player_hp) << faction << " at " << y;
        EXPECT_EQ(enemy->hp, enemy_hp) << faction << " at " << y;
        // The first two rows hit nobody and leave both ships at 100; the other two strike, which
        // spends the bullet.
        EXPECT_EQ(b->alive, player_hp == 100 && enemy_hp == 100 ? 1 : 0);
    }
}

TEST(Collision, ABulletStrikesOneEnemyAFrameAndShakesByItsDamage) {
    ShipsWorld world;
    auto first = world.make_ship(1, 1, 200, 500);
    auto second = world.make_ship(1, 1, 204, 500);
    auto dead = world.make_ship(1, 1, 200, 500);
    dead->active = 0;
    // List order decides who is struck: the inactive ship is skipped, the next one takes the 40,
    // and the last is left alone although it is just as close.
    world.level->ships = {dead, first, second};
    auto b = bullet_at(0, 202, 500, 40);
    // Even a bullet with passthrough set strikes only one ship per check.
    b->type->passthrough = 1;
    world.level->check_collision(b);
    EXPECT_EQ(dead->hp, 100);
    EXPECT_EQ(first->hp, 60);
    EXPECT_EQ(second->hp, 100);
    EXPECT_FLOAT_EQ(world.shake, 40 * 0.00015f);
}

TEST(Collision, ABulletWithoutPictureIsSpentAtTheFirstCandidate) {
    ShipsWorld world;
    world.level->ships.push_back(world.make_ship(1, 1, 200, 500));
    auto b = bullet_at(0, 0, 0);
    // The enemy is far from (0, 0), so distance plays no part here: with no sprite to test, having
    // a candidate is enough to spend the bullet.
    b->sprite.reset();
    world.level->check_collision(b);
    EXPECT_EQ(b->alive, 0);

    auto lonely = bullet_at(1, 0, 0);  // no candidate at all: nothing to decide
    lonely->sprite.reset();
    world.level->check_collision(lonely);
    EXPECT_EQ(lonely->alive, 1);
    // The player is the candidate for a faction 1 bullet, so the same bullet that survived above
    // is now spent.
    world.make_player(240, 100);
    world.level->check_collision(lonely);
    EXPECT_EQ(lonely->alive, 0);
}

TEST(Collision, HitsOnThePlayerSoundAndShakeUnlessShielded) {
    ShipsWorld world(12);
    auto player = world.make_player(200, 100);
    int hits = 0;
    for (int i = 0; i < 40; ++i) {
        // Forty hits of 2 take 80 of the 100 hp, so the player lives through the whole loop.
        auto b = bullet_at(1, 200, 100, 2);
        world.level->check_collision(b);
        ++hits;
    }
    EXPECT_EQ(player->hp, 100 - 2 * hits);
    // The shake adds up hit by hit to 0.12; the tolerance absorbs the rounding of forty float
    // additions.
    EXPECT_NEAR(world.shake, hits * 2 * 0.0015f, 1e-5);
    auto sounds = world.sounds();
    EXPECT_GT(sounds.size(), 20u);  // one draw in four is silent
    EXPECT_LT(sounds.size(), 40u);
    for (auto& s : sounds) EXPECT_TRUE(s == "sfx/hit.mp3" || s == "sfx/hit2.mp3" || s == "sfx/hit3.mp3") << s;

    size_t before = sounds.size();
    player->shield_timer = 2;
    // The shield blocks both the damage and the sound.
    world.level->check_collision(bullet_at(1, 200, 100, 2));
    EXPECT_EQ(world.sounds().size(), before);
    EXPECT_EQ(player->hp, 100 - 2 * hits);
}

TEST(Collision, RammingHurtsBothAndShakesLessThroughTheShield) {
    for (float shield : {0.0f, 1.0f}) {
        ShipsWorld world;
        auto player = world.make_player(200, 100);
        player->shield_timer = shield;
        auto enemy = world.make_ship(1, 1, 220, 120);
        world.level->check_collision(player, enemy);
        EXPECT_EQ(player->hp, shield > 0 ? 100 : 90);
        EXPECT_EQ(enemy->active, 0);  // a tier-0 ship with a running or fresh shield destroys it
        // A shielded ram shakes a hundredth as much as an open one.
        EXPECT_FLOAT_EQ(world.shake, shield > 0 ? 0.0015f : 0.15f);
        EXPECT_EQ(world.sounds(),
                  shield > 0 ? std::vector<std::string>{} : std::vector<std::string>{"sfx/explosion2.mp3"});

        // This ship is 100 points to the side and 200 up, clear of the player, so neither hp nor
        // shake may change.
        auto far = world.make_ship(1, 1, 300, 300);
        world.shake = 0;
        world.level->check_collision(player, far);
        EXPECT_EQ(far->hp, 100);
        EXPECT_EQ(world.shake, 0);
    }
}

TEST(Collision, ExplosionsStrikeTheFirstTouchingShipInPlayOfAnySideAndThePlayer) {
    ShipsWorld world;
    auto player = world.make_player(200, 100);
    auto gone = world.make_ship(1, 1, 200, 100);
    gone->active = 0;  // a wreck is passed over
    auto first = world.make_ship(1, 1, 200, 100);
    auto behind = world.make_ship(1, 1, 200, 100);
    world.level->ships = {gone, first, behind};
    auto puff = Particle::explosion(200, 100, world.level, 3);
    world.level->check_collision(puff, 7);
    EXPECT_EQ(gone->hp, 100);
    EXPECT_EQ(first->hp, 93);
    EXPECT_EQ(behind->hp, 100);
    EXPECT_EQ(player->hp, 93);
    // Ship and player each add their share: 0.00105 for the ship and 0.0105 for the player, whose
    // factor is ten times larger.
    EXPECT_FLOAT_EQ(world.shake, 7 * 0.00015f + 7 * 0.0015f);

    player->shield_timer = 1;
    world.shake = 0;
    world.level->check_collision(puff, 7);
    EXPECT_EQ(player->hp, 93);
    // Through the shield the player's share is a flat 0.0015, no longer multiplied by the damage
    // of 7.
    EXPECT_FLOAT_EQ(world.shake, 7 * 0.00015f + 0.0015f);

    puff->sprite.reset();
    world.level->check_collision(puff, 7);
    EXPECT_EQ(first->hp, 86);  // the second blast above; a puff without picture strikes nobody
}

TEST(Collision, NothingCollidesBetweenWaves) {
    ShipsWorld world;
    // Everything below overlaps and would otherwise collide, so this flag alone keeps hp and shake
    // unchanged.
    world.level->wave_running = 0;
    auto player = world.make_player(200, 100);
    auto enemy = world.make_ship(1, 1, 200, 100);
    world.level->ships.push_back(enemy);
    world.level->check_collision(player, enemy);
    world.level->check_collision(bullet_at(1, 200, 100));
    world.level->check_collision(bullet_at(0, 200, 100));
    world.level->check_collision(Particle::explosion(200, 100, world.level, 3), 50);
    EXPECT_EQ(player->hp, 100);
    EXPECT_EQ(enemy->hp, 100);
    EXPECT_EQ(world.shake, 0);
}

TEST(Collision, AShotThroughTheWorldTickKillsPaysAndIsSwept) {
    ShipsWorld world;
    auto type = world.add_weapon(1, 1, 10.0f);
    type->upgrades[0]->bullets[0]->speed = 60 * 60 * 6;  // 6 points a frame
    // Equal to the enemy's full hp, so a single hit kills.
    type->upgrades[0]->bullets[0]->damage = 100;
    auto player = world.make_player(200, 100);
    ShipsWorld::mount(player, 0, 0, 0, 0);
    auto enemy = world.make_ship(1, 1, 200, 400);
    enemy->value = 50;
    world.level->ships.push_back(enemy);
    player->hardpoints[0]->weapon->cooldown_timer = 10;
    player->fire();
    ASSERT_EQ(world.level->bullets.size(), 1u);
    int frames = 0;
    // The cap ends the loop if the shot misses; a hit is due after about 50 frames.
    while (enemy->active && frames < 120) {
        world.level->tick(1.0f / 60, false);
        ++frames;
    }
    EXPECT_EQ(enemy->active, 0);
    // That is 300 points at 6 a frame, so 50 frames, give or take 3.
    EXPECT_NEAR(frames, (400 - 16 - 84) / 6, 3);  // from y 84 to the enemy's lower edge
    EXPECT_TRUE(world.level->bullets.empty());  // spent and swept in the same frame
    EXPECT_EQ(world.level->cash, 25);
    EXPECT_EQ(world.level->score, 130);
    EXPECT_EQ(world.level->kills, 1);
    EXPECT_EQ(world.level->particles.size(), 1u + 15u);  // the spark and the death's puffs
}
