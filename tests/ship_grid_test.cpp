// The grid that spares collision tests must find exactly the ship a walk over the whole list
// finds: the first one, in list order, that the collision test says touches and that passes the test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <random>
#include <tuple>

#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "ships/Bullet.h"
#include "ships/BulletType.h"
#include "ships/Ship.h"
#include "support/ShipsWorld.h"
#include "world/Collision.h"
#include "world/CollisionShape.h"
#include "world/Level.h"
#include "world/ShipGrid.h"

namespace {

std::shared_ptr<engine::Sprite> sprite_at(float x, float y, float w, float h) {
    auto sprite = engine::Sprite::create();
    sprite->setTextureRect({0, 0, w, h});
    sprite->setPosition(x, y);
    return sprite;
}

std::shared_ptr<Ship> ship_with_box(float x, float y, float w, float h, int id, int faction = 1) {
    auto ship = std::make_shared<Ship>();
    ship->id = id;
    ship->faction = faction;
    ship->sprite = sprite_at(x, y, w, h);
    return ship;
}

// What the grid stands for: the first ship of the list, not of the skipped side, that the
// collision test says the probe touches and that passes the test.
const std::shared_ptr<Ship>* walk(const std::list<std::shared_ptr<Ship>>& ships, const engine::Node& probe,
                                  int skip_faction, bool (*test)(const Ship&)) {
    for (auto& ship : ships)
        if (ship->sprite && ship->faction != skip_faction &&
            Collision::getInstance()->isColliding(&probe, ship->sprite.get(), false) && test(*ship))
            return &ship;
    return nullptr;
}

const std::shared_ptr<Ship>* first(const ShipGrid& grid, const engine::Node& probe, int skip_faction,
                                   bool (*test)(const Ship&)) {
    return grid.first(CollisionShape::of(probe), skip_faction,
                      [&](const std::shared_ptr<Ship>& s) { return test(*s); });
}

}  // namespace

TEST(ShipGrid, FindsTheSameShipAsAWalkOverTheList) {
    std::mt19937 rng(5);
    // off the field, straddling the grid's clamped edges, and whole-cell-aligned edges (cells are 32 wide from -128)
    std::uniform_real_distribution<float> across(-400, 900), up(-400, 1300), size(1, 160), turn(0, 360),
        scale(0.25f, 2);
    std::uniform_int_distribution<int> cell(-6, 30), count(0, 90);
    auto aligned = [&] { return static_cast<float>(cell(rng) * 32 - 128); };
    bool (*const tests[])(const Ship&) = {
        [](const Ship&) { return true; },
        [](const Ship& s) { return s.id % 3 != 0; },  // a candidate rule that skips some touching ships
    };
    int found = 0, empty = 0;
    ShipGrid grid;  // one grid rebuilt for lists that grow and shrink, as from frame to frame
    for (int scene = 0; scene < 40; ++scene) {
        std::list<std::shared_ptr<Ship>> ships;
        for (int i = 0, n = count(rng); i < n; ++i) {
            bool on_edge = i % 4 == 0;
            float w = on_edge ? 32 : size(rng), h = on_edge ? 64 : size(rng);
            auto ship = ship_with_box(on_edge ? aligned() + w / 2 : across(rng), on_edge ? aligned() + h / 2 : up(rng),
                                      w, h, i, i % 5 == 0 ? 0 : (i % 3 == 0 ? 2 : 1));
            if (i % 7 == 0) ship->sprite->setRotation(turn(rng));
            if (i % 11 == 0) ship->sprite->setAnchorPoint({0, 1});
            ships.push_back(ship);
        }
        ships.push_back(std::make_shared<Ship>());  // no sprite: never offered
        grid.build(ships);
        ASSERT_TRUE(grid.current(ships));
        for (int q = 0; q < 300; ++q) {
            bool on_edge = q % 3 == 0;
            float w = on_edge ? 0.0f : size(rng) / 4, h = size(rng) / 4;
            auto probe = sprite_at(on_edge ? aligned() : across(rng), on_edge ? aligned() - 8 + h / 2 : up(rng), w, h);
            if (q % 5 == 0) probe->setRotation(turn(rng));
            if (q % 7 == 0) probe->setScale(scale(rng), scale(rng));
            for (int skip : {ShipGrid::kAnyFaction, 0, 1, 2})
                for (auto test : tests) {
                    auto* expected = walk(ships, *probe, skip, test);
                    ASSERT_EQ(first(grid, *probe, skip, test), expected)
                        << "scene " << scene << " probe " << q << " skipping " << skip;
                    ++(expected ? found : empty);
                }
        }
    }
    EXPECT_GT(found, 3000);  // the scenes really test hits, not only misses
    EXPECT_GT(empty, 3000);
}

TEST(ShipGrid, ListOrderWinsOverWhereTheShipsLie) {
    std::list<std::shared_ptr<Ship>> ships{ship_with_box(300, 500, 40, 40, 0),  // first: up and right
                                           ship_with_box(260, 460, 40, 40, 1)};
    ShipGrid grid;
    grid.build(ships);
    auto between = sprite_at(280, 480, 10, 10);  // touches both, across several cells
    auto* hit = first(grid, *between, ShipGrid::kAnyFaction, [](const Ship&) { return true; });
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ((*hit)->id, 0);
    EXPECT_EQ((*first(grid, *between, ShipGrid::kAnyFaction, [](const Ship& s) { return s.id != 0; }))->id, 1);
    ships.front()->faction = 0;
    grid.build(ships);
    EXPECT_EQ((*first(grid, *between, 0, [](const Ship&) { return true; }))->id, 1);
}

TEST(ShipGrid, BoxesThatAreNotNumbersTouchAsTheRectangleTestHasIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::list<std::shared_ptr<Ship>> ships{ship_with_box(100, 100, 10, 10, 0), ship_with_box(nan, nan, 10, 10, 1)};
    ShipGrid grid;
    grid.build(ships);
    auto any = [](const Ship&) { return true; };
    auto* near = &ships.front();
    auto* lost = &ships.back();
    for (auto [x, y, expected] : {std::tuple{402.0f, 702.0f, lost},  // far from ship 0
                                  {100.0f, 100.0f, near},
                                  {nan, 100.0f, near},  // its y still has to touch
                                  {nan, 2.0f, lost}}) {
        auto probe = sprite_at(x, y, 4, 4);
        EXPECT_EQ(first(grid, *probe, ShipGrid::kAnyFaction, any), expected) << x << ", " << y;
        EXPECT_EQ(walk(ships, *probe, ShipGrid::kAnyFaction, any), expected);
    }
    ships.pop_back();
    EXPECT_FALSE(grid.current(ships));
}

// In a frame the grid is built once for all bullets: a ship killed by one bullet leaves the field,
// and the next bullet at the same place strikes the ship behind it.
TEST(ShipGrid, AShipKilledEarlierInTheFrameIsNotStruckAgain) {
    ShipsWorld world;
    auto front = world.make_ship(1, 1, 200, 500);
    auto behind = world.make_ship(1, 1, 204, 500);
    front->hp = 10;
    world.level->ships = {front, behind};
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_shared<Bullet>();
        b->type = std::make_shared<BulletType>();
        b->type->damage = 30;
        b->type->lifetime = 10;
        b->faction = 0;
        b->x = 202;
        b->y = 500;
        b->sprite = engine::Sprite::create();
        b->sprite->setTextureRect({0, 0, 4, 4});
        b->sprite->setPosition(202, 500);
        world.level->bullets.push_back(b);
    }
    world.level->tick(1.0f / 60, false);
    EXPECT_EQ(front->active, 0);
    EXPECT_EQ(behind->hp, 70);
    EXPECT_TRUE(world.level->bullets.empty());
}
