#pragma once
// A launched game on the headless backend, with helpers to put a ship into play.
#include <gtest/gtest.h>

#include <memory>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "ships/Ship.h"
#include "support/Session.h"
#include "world/Level.h"

struct GameFixture : ::testing::Test {
    support::Session session;
    GameApplication app;
    LevelNode* node = nullptr;
    std::shared_ptr<Level> level;

    void SetUp() override {
        // seeds come from the clock: a fixed clock gives every run of a test the same ships and waves
        engine::setWallClock([] { return int64_t{1767000000} + int64_t(engine::Director::instance().frames() / 60); });
        ASSERT_TRUE(session.launch(app));
        level = app.level;
        node = app.node();
        ASSERT_NE(node, nullptr);
    }

    void TearDown() override { engine::setWallClock(nullptr); }

    // A plain ship with a sprite of its size, active, at (x, y).
    std::shared_ptr<Ship> make_ship(float x, float y, int faction, int hp = 100) {
        auto ship = std::make_shared<Ship>();
        ship->x = x;
        ship->y = y;
        ship->faction = faction;
        ship->tier = faction == 0 ? 0 : 1;
        ship->rotation = faction == 0 ? 0 : 180;
        ship->size_x = ship->size_y = 32;
        ship->max_hp = ship->hp = hp;
        ship->speed = 15000;
        ship->level = level;
        auto sprite = engine::Sprite::create();
        sprite->setContentSize({32, 32});
        ship->sprite = sprite;
        ship->init(level, true);
        return ship;
    }

    // Straight into play with a hand-made player ship, as if a wave were running.
    std::shared_ptr<Ship> play_with_player(int hp = 100) {
        node->change_state(STATE_PLAYING);
        level->player = make_ship(240, 200, 0, hp);
        return level->player;
    }
};
