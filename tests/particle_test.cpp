/*
 * Checks how particles age, move, fade and draw, and how the factories place them. Single
 * particles are generated, adjusted by the test, then initialised or ticked by hand; the ring,
 * splash and animation factories put theirs in the level's list instead. ShipsWorld supplies the
 * level and the layer that sprites are attached to. Random values come from one shared DRandom, so
 * tests that count draws have to seed it first.
 */
#include <gtest/gtest.h>

#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "ships/Ship.h"
#include "support/ShipsWorld.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

constexpr float frame = 1.0f / 60;

// Gives the value that follows a known number of draws from a seed. If the generator's next value
// after some code equals this one, that code made exactly that many draws. It reseeds the shared
// generator, so take the value to compare before calling it.
int next_cosmetic_after(int seed, int draws) {
    DRandom::getInstance()->seed(seed);
    for (int i = 0; i < draws; ++i) DRandom::getInstance()->getIRand(0, 1 << 30);
    return DRandom::getInstance()->getIRand(0, 1 << 30);
}

}  // namespace

TEST(Particle, ALifetimeOfZeroExpiresOnTheFirstTick) {
    ShipsWorld world;
    auto p = Particle::generate(0, false, 1, 1);
    p->x = 40;
    p->init(world.level);
    // The age becomes one frame, which is already past a lifetime of 0.
    p->tick(frame);
    EXPECT_FALSE(p->active);
    // An expired particle's sprite is moved far off the screen.
    EXPECT_EQ(p->sprite->getPosition(), Vec2f(10000, 10000));
    p->tick(frame);  // inactive: nothing more
    EXPECT_FLOAT_EQ(p->age, frame);
}

TEST(Particle, StepsUnderAPixelAreLostEveryTick) {
    ShipsWorld world;
    // Ten seconds of lifetime keep both particles alive through the 60 ticks, which last one
    // second.
    auto crawler = Particle::generate(10, false, 1, 1);
    crawler->direction = Vec2f(0.1f, 0);  // 0.28 points a frame
    auto runner = Particle::generate(10, false, 1, 1);
    runner->direction = Vec2f(0, -1);  // 2.78 points a frame, truncated to 2
    for (int i = 0; i < 60; ++i) {
        crawler->tick(frame);
        runner->tick(frame);
    }
    // Each step of 0.28 is cut to 0 and the remainder is not carried over, so a second of ticks
    // adds up to nothing. The runner covers 60 times 2, or 120 points, where 2.78 a frame would
    // have given about 167.
    EXPECT_EQ(crawler->x, 0);
    EXPECT_EQ(runner->y, -120);
    EXPECT_EQ(runner->sprite->getPosition(), Vec2f(0, -120));
}

TEST(Particle, GenerateDrawsOnlyWhatItNeeds) {
    DRandom::getInstance()->seed(4);
    // With equal scale bounds and no random rotation there is nothing to choose, so the shared
    // random sequence must not advance.
    auto plain = Particle::generate(1, false, 2, 2);
    EXPECT_FLOAT_EQ(plain->scale, 2);
    int after = DRandom::getInstance()->getIRand(0, 1 << 30);
    EXPECT_EQ(after, next_cosmetic_after(4, 0));  // nothing was drawn

    DRandom::getInstance()->seed(4);
    auto spun = Particle::generate(1, true, 2, 3);
    EXPECT_GE(spun->scale, 2);
    EXPECT_LT(spun->scale, 3);
    // Targets begin equal to the current values, so a particle keeps its size and angle until the
    // caller sets other targets.
    EXPECT_EQ(spun->target_scale, spun->scale);
    EXPECT_EQ(spun->target_rotation, spun->rotation);
    EXPECT_EQ(spun->sprite->getTextureRect(), (engine::Rect{296, 72, 8, 8}));
    EXPECT_FALSE(spun->sprite->getParent());  // not on the layer until init
}

TEST(Particle, InitAttachesAtItsDrawingOrderWithItsState) {
    ShipsWorld world;
    auto p = Particle::generate(1, false, 1.5f, 1.5f);
    // These fields are set before init, which carries them over to the sprite.
    p->x = 10;
    p->y = 20;
    p->z = -99;
    p->colour = Vec3f(1, 2, 3);
    p->init(world.level);
    EXPECT_EQ(p->sprite->getParent(), world.layer.get());
    EXPECT_EQ(p->sprite->getLocalZOrder(), -99);
    EXPECT_EQ(p->sprite->getPosition(), Vec2f(10, 20));
    EXPECT_EQ(p->sprite->getColor(), (engine::Color3B{1, 2, 3}));
    EXPECT_FLOAT_EQ(p->sprite->getScale(), 1.5f);
    EXPECT_TRUE(p->sprite->getTexture()->nearest());
    // This is the last reference, and releasing it takes the sprite off the layer as well.
    p.reset();
    EXPECT_TRUE(world.layer->getChildren().empty());
}

TEST(Particle, SmoothingMovesByDtOverDtPlusLifetime) {
    ShipsWorld world;
    auto p = Particle::generate(0.5f, false, 2, 2);
    p->target_scale = 1;
    p->colour = Vec3f(100, 100, 100);
    p->target_colour = Vec3f(200, 0, 100);
    p->target_rotation = 90;
    // 0.5 / (0.5 + 0.5) is one half, so every value goes halfway to its target: scale 2 to 1.5,
    // red 100 to 150, green 100 to 50, rotation 0 to 45. Blue is already at its target and stays.
    p->tick(0.5f);  // factor one half
    EXPECT_FLOAT_EQ(p->scale, 1.5f);
    EXPECT_EQ(p->colour, Vec3f(150, 50, 100));
    EXPECT_FLOAT_EQ(p->rotation, 45);
    EXPECT_EQ(p->sprite->getColor(), (engine::Color3B{150, 50, 100}));
}

TEST(Particle, ChannelsPastTheEndsStayAtTheEnds) {
    // a bright ring speckled with black would be a fault, not a look: channels clamp
    ShipsWorld world;
    auto p = Particle::generate(10, false, 1, 1);
    for (auto [value, shown] :
         {std::pair{256.0f, 255}, {275.9f, 255}, {255.0f, 255}, {254.7f, 254}, {-5.0f, 0}, {0.4f, 0}}) {
        // Start and target are equal, so smoothing changes nothing and only the conversion to a
        // byte is tested. Values inside the range are truncated, 254.7 to 254, and those outside
        // are clamped: 256 gives 255 and does not wrap to 0.
        p->colour = p->target_colour = Vec3f(value, 10, 10);
        p->tick(frame);
        EXPECT_EQ(p->sprite->getColor().r, shown) << value;
    }
}

TEST(Particle, ExplosionPuffsTurnFromOrangeTowardsYellow) {
    ShipsWorld world;
    // The values are random, so the ranges are checked on many puffs.
    for (int i = 0; i < 50; ++i) {
        auto p = Particle::explosion(30, 40, world.level, 2.5f);
        EXPECT_EQ(p->x, 30);
        EXPECT_EQ(p->y, 40);
        EXPECT_FLOAT_EQ(p->lifetime, 0.4f);
        EXPECT_GE(p->scale, 2.5f);
        EXPECT_LT(p->scale, 3.5f);
        EXPECT_FLOAT_EQ(p->target_scale, 0.1f);
        EXPECT_GE(p->colour.x, 200);
        EXPECT_LE(p->colour.x, 250);
        EXPECT_GE(p->colour.y, 100);
        EXPECT_LE(p->colour.y, 150);
        // Only the offset is fixed: a green of 120 heads for 190.
        EXPECT_FLOAT_EQ(p->target_colour.y, p->colour.y + 70);
        EXPECT_LE(p->target_colour.z, 60);
        EXPECT_EQ(p->sprite->getParent(), world.layer.get());
    }
    EXPECT_TRUE(world.level->particles.empty());  // the caller keeps the puff
}

TEST(Particle, ARingRidesItsShipEvenWhenTheShipIsNotDrawn) {
    ShipsWorld world;
    auto ship = world.make_ship(0, 0, 100, 200);
    Particle::generate_circle(ship, world.level, 32, 1.0f, 0.5f, Vec3f(9, 188, 9), Vec3f(9, 188, 9));
    // A reference to the level's own list, so it also shows what the last call below does to the
    // size.
    auto& ring = world.level->particles;
    ASSERT_EQ(ring.size(), 32u);
    std::vector<Vec2f> offsets;
    for (auto& p : ring) {
        offsets.push_back(p->offset);
        // The tolerance allows for offsets that do not lie exactly on the circle.
        EXPECT_NEAR(std::hypot(p->offset.x, p->offset.y), 32, 1.5);
        EXPECT_EQ(p->z, 200);
        EXPECT_FLOAT_EQ(p->target_scale, 0.001f);
        EXPECT_GE(p->scale, 0.5f);
        EXPECT_LT(p->scale, 0.7f);
    }
    // With 32 places a step is 11.25 degrees, so every eighth particle is a quarter turn further:
    // right, top, left, bottom.
    EXPECT_EQ(offsets[0], Vec2f(32, 0));
    EXPECT_EQ(offsets[8], Vec2f(0, 32));
    EXPECT_EQ(offsets[16], Vec2f(-32, 0));
    EXPECT_EQ(offsets[24], Vec2f(0, -32));
    EXPECT_EQ(ring.front()->x, 132);

    ship->x = 300;
    ship->y = 50;
    ship->sprite->setVisible(false);
    // Ticking recomputes each position as the ship's plus the offset. The first goes to 300 + 32 =
    // 332 and the ninth to 50 + 32 = 82 in height, hidden ship or not.
    for (auto& p : ring) p->tick(frame);
    EXPECT_EQ(ring.front()->x, 332);
    EXPECT_EQ(ring.front()->y, 50);
    EXPECT_EQ((*std::next(ring.begin(), 8))->sprite->getPosition(), Vec2f(300, 82));

    Particle::generate_circle(ship, world.level, -1, 1.0f, 0.5f, Vec3f(), Vec3f());
    EXPECT_EQ(ring.size(), 32u);  // no ring of a negative size
}

TEST(Particle, ColourJitterIsAboutATwelfthAndTargetsFollowTheStart) {
    ShipsWorld world(6);
    Particle::generate_splash(Vec2f(100, 100), world.level, 24, 40, 0.5f, 0.5f, Vec3f(9, 9, 200));
    ASSERT_EQ(world.level->particles.size(), 40u);
    for (auto& p : world.level->particles) {
        // For a start of 200, a twelfth plus one is about 17.7, so blue must lie between about
        // 182.3 and 216.7.
        EXPECT_GE(p->colour.z, 200 - (200.0f / 12 + 1));
        EXPECT_LE(p->colour.z, 200 + 200.0f / 6 + 1 - (200.0f / 12 + 1));
        // both the start and the target move by up to a twelfth (and one) of the start
        EXPECT_NEAR(p->target_colour.z, p->colour.z, 2 * (p->colour.z / 12 + 1));
        // Each axis is checked on its own, which bounds the splash by a square of half-width 24.
        EXPECT_LE(std::abs(p->x - 100), 24);
        EXPECT_LE(std::abs(p->y - 100), 24);
        EXPECT_EQ(p->z, -99);
        EXPECT_EQ(p->sprite->getLocalZOrder(), -99);
        EXPECT_FLOAT_EQ(p->target_scale, 0.01f);
    }
}

TEST(Particle, AnAnimationStepIsOnePlaceOfARing) {
    ShipsWorld world;
    // The 64 is both the radius and the number of places. Place 16 of 64 is a quarter turn,
    // straight above the centre, at 400 + 64 = 464.
    Particle::generate_animation(world.level, Vec2f(240, 400), 64, 16, 0.5f, 1, Vec3f(200, 200, 200),
                                 Vec3f(150, 150, 150));
    Particle::generate_animation(world.level, Vec2f(240, 400), 0, 3, 0.5f, 1, Vec3f(), Vec3f());  // no places
    ASSERT_EQ(world.level->particles.size(), 1u);
    auto& p = world.level->particles.front();
    EXPECT_EQ(p->x, 240);
    EXPECT_EQ(p->y, 464);
    // With no ship to ride, the particle belongs to a fixed point.
    EXPECT_FALSE(p->ship);
}
