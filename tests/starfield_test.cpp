/*
 * Checks the star background of a running level: how its layers are built, how a star moves in one
 * tick, and that a second init leaves no old stars in the scene. The tests reach the stars through
 * the level's starmap and its layers, and write positions directly to get exact results.
 */
#include <gtest/gtest.h>

#include "engine/Sprite.h"
#include "fx/Star.h"
#include "fx/Starlayer.h"
#include "fx/Starmap.h"
#include "game_fixture.h"

using Starfield = GameFixture;

TEST_F(Starfield, ThreeLayersOfSixDimStarsBehindEverything) {
    ASSERT_TRUE(level->starmap);
    ASSERT_EQ(level->starmap->layers.size(), 3u);
    for (auto& layer : level->starmap->layers) {
        EXPECT_EQ(layer->stars.size(), 6u);
        EXPECT_TRUE(layer->speed == 1.0f || layer->speed == 2.0f);
        EXPECT_EQ(layer->direction, Vec2f(0, -1));
        for (auto& star : layer->stars) {
            EXPECT_EQ(star->sprite->getLocalZOrder(), -999);
            EXPECT_EQ(star->sprite->getOpacity(), 150);
            // The scale follows the layer's speed: 0.1 at speed 1 and 0.2 at speed 2, so faster
            // stars also look larger.
            EXPECT_FLOAT_EQ(star->sprite->getScale(), layer->speed * 0.1f);
            EXPECT_EQ(star->sprite->getParent(), node);
        }
    }
}

TEST_F(Starfield, StarsFallWrapToTheTopAndCreepOnAFrozenFrame) {
    auto layer = level->starmap->layers.front();
    // Layers may have speed 1 or 2, so it is fixed here to make the distances below exact.
    layer->speed = 2.0f;
    auto star = layer->stars.front();
    star->position = Vec2f(100, 5);
    star->tick(0.05f);  // 200 pixels a second: -5, so it wraps
    EXPECT_FLOAT_EQ(star->position.y, 805);
    EXPECT_GE(star->position.x, 0);
    EXPECT_LE(star->position.x, 480);
    star->position = Vec2f(100, 300);
    star->tick(0.0f);
    // A tick of zero seconds still moves the star by one pixel, from 300 to 301.
    EXPECT_FLOAT_EQ(star->position.y, 301);
    EXPECT_EQ(star->sprite->getPosition(), star->position);
}

TEST_F(Starfield, InitAgainReplacesEveryStar) {
    size_t before = session.sprites("sprites.png").size();
    level->starmap->init(level);
    EXPECT_EQ(session.sprites("sprites.png").size(), before);
}
