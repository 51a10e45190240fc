// The flat snapshot that homing bullets pick their target from must pick what a walk over the
// ships picks: the lowest score, the first in list order on a tie, wrecks and empty entries passed over, even
// when a ship is wrecked after the snapshot was taken.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <random>

#include "ships/Ship.h"
#include "world/ShipPositions.h"

namespace {

std::shared_ptr<Ship> ship_at(float x, float y, int active = 1) {
    auto ship = std::make_shared<Ship>();
    ship->x = x;
    ship->y = y;
    ship->active = active;
    return ship;
}

// The targeting rule written out longhand: whole units of distance, 1024 off for a ship whose
// direction to the point is under 15 or over 345 whole degrees.
std::shared_ptr<Ship> walk(const std::list<std::shared_ptr<Ship>>& ships, Vec2f point,
                           const std::shared_ptr<Ship>& none) {
    std::shared_ptr<Ship> best = none;
    int best_score = 999999999;
    for (const auto& ship : ships) {
        if (!ship || !ship->active) continue;
        Vec2f at(ship->x, ship->y);
        int score = static_cast<int>(at.distance(point));
        Vec2f n = (point - at).normalized();
        int angle = static_cast<int>(std::atan2(n.y, n.x) / 0.0174532925f) % 360;
        if (angle < 15 || angle > 345) score -= 1024;
        if (score < best_score) {
            best_score = score;
            best = ship;
        }
    }
    return best;
}

}  // namespace

TEST(ShipPositions, PicksTheShipTheWalkOverTheListPicks) {
    std::mt19937 rng(23);
    // ships on a coarse lattice so equal whole distances are common; some far off the field,
    // past the reach of the bonus, so passing over the hopeless ones is really tried
    std::uniform_int_distribution<int> lattice(-8, 56), count(0, 120), far(0, 9), toss(0, 5);
    std::uniform_real_distribution<float> across(-200, 700), up(-200, 1000);
    auto none = ship_at(0, 0);
    ShipPositions positions;  // one snapshot rebuilt for lists that grow and shrink
    int picked = 0, fell_back = 0;
    for (int scene = 0; scene < 60; ++scene) {
        std::list<std::shared_ptr<Ship>> ships;
        for (int i = 0, n = count(rng); i < n; ++i) {
            float x = lattice(rng) * 10.0f, y = lattice(rng) * 15.0f;
            if (far(rng) == 0) y += 2500;
            ships.push_back(ship_at(x, y, scene % 10 == 0 || toss(rng) == 0 ? 0 : 1));  // some scenes all wrecks
        }
        if (scene % 7 == 0) ships.push_front(nullptr);  // an empty entry, waiting for the sweep
        positions.build(ships);
        ASSERT_TRUE(positions.current(ships));
        for (int q = 0; q < 200; ++q) {
            Vec2f point = q % 4 == 0 ? Vec2f(lattice(rng) * 10.0f, lattice(rng) * 15.0f) : Vec2f(across(rng), up(rng));
            auto expected = walk(ships, point, none);
            ASSERT_EQ(positions.closest(point, none), expected)
                << "scene " << scene << " at " << point.x << ", " << point.y;
            ++(expected == none ? fell_back : picked);
        }
        // a ship wrecked after the snapshot (by an earlier bullet of the frame) is no target
        if (auto choice = positions.closest(Vec2f(240, 100), none); choice != none) {
            choice->active = 0;
            EXPECT_EQ(positions.closest(Vec2f(240, 100), none), walk(ships, Vec2f(240, 100), none));
        }
    }
    EXPECT_GT(picked, 5000);
    EXPECT_GT(fell_back, 500);
}
