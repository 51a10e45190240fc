// One world frame in a crowded moment: 121 enemy bullets, the player's ship with 8 shipped weapons at
// their top levels, 200 particles, ten sturdy enemies. Measures Level::tick plus the player's fire.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Platform.h"
#include "fx/Particle.h"
#include "ships/Bullet.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

struct Crowd {
    std::ostringstream quiet;
    std::shared_ptr<Level> level = std::make_shared<Level>();
    std::shared_ptr<engine::Node> layer = engine::Node::create();

    Crowd() {
        engine::setOutStream(&quiet);
        engine::setLogSink([](const std::string&) {});
        engine::files().setSearchPaths({std::string(HALCYRA_SOURCE_ROOT) + "/assets", HALCYRA_SOURCE_ROOT});
        level->scene.layer = layer.get();
        level->load_weapons();
        DRandom::getInstance()->seed(42);
        add_player();
        for (int i = 0; i < 10; ++i) add_enemy(40.0f + 44 * i, 600.0f + (i % 3) * 50);
        add_enemy_bullets();
        for (int i = 0; i < 200; ++i) {
            auto p = Particle::generate(1e6f, true, 1, 2);
            p->x = 20 + (i * 37) % 440;
            p->y = 300 + (i * 53) % 200;
            p->direction = Vec2f(0.0f, 0.01f);
            p->init(level);
            level->particles.push_back(p);
        }
    }
    ~Crowd() {
        level->release();
        level->scene.layer = nullptr;
        engine::setOutStream(nullptr);
        engine::setLogSink(nullptr);
    }

    void add_player() {
        auto player = Ship::generate(10, level, 0, 1);
        player->hardpoints.clear();
        player->bonus_upgrades = 0;
        for (int i = 0; i < 8; ++i) Ship::add_hardpoint(player, 1 + i, 99, -14 + 4 * i, 4, false, true);
        player->x = 240;
        player->y = 120;
        level->player = player;
        player->init(level, true);
        player->load(true);
    }
    void add_enemy(float x, float y) {
        auto ship = Ship::generate(100, level, 1, 0);
        ship->x = x;
        ship->y = y;
        ship->max_hp = ship->hp = 1000000000;
        ship->init(level, true);
        level->ships.push_back(ship);
    }
    // Enemy fire hanging in the air between the two sides: tested every frame, never spent.
    void add_enemy_bullets() {
        auto type = std::make_shared<BulletType>();
        type->speed = 3000;  // under a point a frame: it stays where it is
        type->lifetime = 1e6f;
        type->width = type->height = 6;
        type->offset_x = 46;
        auto shooter = level->ships.front();
        Ship::add_hardpoint(shooter, 0, 0, 0, 0, false, true);
        for (int i = 0; i < 121; ++i) {
            auto bullet = std::make_shared<Bullet>();
            bullet->type = type;
            bullet->init(shooter->hardpoints.back());
            bullet->x = 20 + (i * 29) % 440;
            bullet->y = 250 + (i * 17) % 250;
            level->bullets.push_back(bullet);
        }
        shooter->hardpoints.clear();  // a rammer again: it only lent its mount
    }
};

void WorldFrame(benchmark::State& state) {
    Crowd crowd;
    for (int i = 0; i < 120; ++i) {  // let the player's fire reach its steady flow
        crowd.level->tick(1.0f / 60, false);
        crowd.level->player->fire();
    }
    for (auto _ : state) {
        crowd.level->tick(1.0f / 60, false);
        crowd.level->player->fire();
    }
    state.counters["bullets"] = static_cast<double>(crowd.level->bullets.size());
    state.counters["particles"] = static_cast<double>(crowd.level->particles.size());
}

}  // namespace

BENCHMARK(WorldFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
