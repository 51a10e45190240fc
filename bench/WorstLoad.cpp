#include "WorstLoad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/LevelNode.h"
#include "engine/Log.h"
#include "formations/Path.h"
#include "formations/PathPoint.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"
#include "formations/Wave.h"
#include "fx/Particle.h"
#include "fx/Powerup.h"
#include "ships/Bullet.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

constexpr int kToughness = 1000000;  // hit points that no frame of fire can use up
constexpr Vec2f kPlayerAt{240, 120};

// Bullets a weapon launches per second at its top level: what makes the tick work.
float bullets_per_second(const WeaponType& type) {
    if (type.upgrades.empty() || !type.upgrades.back()) return 0;
    const auto& top = *type.upgrades.back();
    return top.cooldown > 0 ? static_cast<float>(top.bullets.size()) / top.cooldown : 0;
}

std::shared_ptr<PathPoint> point(float x, float y, float offset_x) {
    auto p = std::make_shared<PathPoint>();
    p->point = {x, y};
    p->offset = {offset_x, 0};
    p->fire = -1;  // fire at every chance
    return p;
}

// A group that comes in at once as a row and swings up and down for ever.
std::shared_ptr<PathShip> row(int index, int tier, int qty, float x, float top, float bottom, float spacing) {
    auto group = std::make_shared<PathShip>();
    group->index = index;
    group->tier = tier;
    group->type = 3;
    group->qty = qty;
    group->repeat = 1;
    group->path = {point(x, top, spacing), point(x + spacing / 2, bottom, spacing), point(x, top, spacing)};
    return group;
}

void fail(const char* what) {
    std::fprintf(stderr, "worst-load world: %s\n", what);
    std::_Exit(1);  // at once: the launched game's worker threads would hold up a normal exit
}

}  // namespace

WorstLoad::WorstLoad(int seed, int multiple)
    : platform_({HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT}),
      placement_(static_cast<unsigned>(seed)),
      multiple_(std::max(1, multiple)) {
    engine::setOutStream(&null_stream_);
    engine::setLogSink([](const std::string&) {});
    if (!platform_.launch(app_)) fail("the game did not launch");
    level = app_.level;
    if (!level || !app_.node() || level->weapon_types.empty()) fail("no world or no weapon catalogue");
    DRandom::getInstance()->seed(seed);
    app_.node()->change_state(STATE_PLAYING);
    level->wave_id = kWave;
    level->waves = kWave + 10;
    make_player();
    make_wave();
    // the formation comes in on the first frames, then its copies; then the load is full
    for (int i = 0; i < 60; ++i) {
        if (i == 30) release_copies();
        top_up();
        frame();
    }
    top_up();
    Load l = load();
    if (l.enemies != kEnemies * multiple_) fail("the formation did not bring all its enemies into play");
    if (l.enemy_bullets != kEnemyBullets * multiple_) fail("the enemies cannot fire all their bullets");
}

WorstLoad::~WorstLoad() {
    settle_audio();
    engine::setOutStream(nullptr);
    engine::setLogSink(nullptr);
}

void WorstLoad::make_player() {
    std::vector<std::shared_ptr<WeaponType>> types;
    for (auto& type : level->weapon_types)
        if (type && !type->upgrades.empty()) types.push_back(type);
    std::stable_sort(types.begin(), types.end(),
                     [](auto& a, auto& b) { return bullets_per_second(*a) > bullets_per_second(*b); });
    if (types.size() < static_cast<size_t>(kPlayerWeapons)) fail("fewer than eight weapons in the catalogue");

    auto player = Ship::generate(kWave, level, 0, 0);
    player->hardpoints.clear();
    player->bonus_upgrades = 0;
    for (int i = 0; i < kPlayerWeapons * multiple_; ++i) {
        const auto& type = *types[static_cast<size_t>(i % kPlayerWeapons)];
        player_weapons_.push_back(type.id);
        // mirrored pairs across the hull, as the shop fits them
        Ship::add_hardpoint(player, type.id, type.max_upgrades - 1, (i % kPlayerWeapons) * 4 - 14, 4 - (i % 2) * 4,
                            false, true);
    }
    player->x = kPlayerAt.x;
    player->y = kPlayerAt.y;
    level->player = player;
    Level::ship_init(level);
}

void WorstLoad::make_wave() {
    formation_ = std::make_shared<PathType>();
    formation_->index = static_cast<int>(level->path_types.size());
    formation_->name = "Worst load";
    formation_->power = 1;
    // each further copy of the three rows flies a little lower and to the right; the game never
    // lets more than 30 enemies in, so the copies wait for ever and are let in by release_copies()
    for (int k = 0; k < multiple_; ++k) {
        float dx = static_cast<float>(k % 4) * 6, dy = static_cast<float>(k / 4) * -40;
        int index = static_cast<int>(formation_->ships.size());
        formation_->ships.push_back(row(index, 1, 18, 40 + dx, 720 + dy, 540 + dy, 24));
        formation_->ships.push_back(row(index + 1, 2, 9, 48 + dx, 620 + dy, 470 + dy, 48));
        formation_->ships.push_back(row(index + 2, 3, 3, 90 + dx, 760 + dy, 660 + dy, 150));
        if (k > 0)
            for (int g = index; g < index + 3; ++g) formation_->ships[static_cast<size_t>(g)]->creation_delay = 1e9f;
    }
    level->path_types.push_back(formation_);

    auto wave = std::make_shared<Wave>();
    wave->power = kWave;
    wave->level = level;
    wave->path = std::make_shared<Path>();
    wave->path->init(level, formation_->index);
    wave->path->wave = wave;
    wave->init(level);
    level->wave = wave;
    level->wave_running = 1;
}

// Lets in the copies of the rows past the game's cap, as the formation releases a ship.
void WorstLoad::release_copies() {
    auto& wave = *level->wave;
    for (size_t g = 3; g < formation_->ships.size() && g < wave.templates.size(); ++g) {
        auto schedule = wave.path->path_ships[g];
        for (int id = 0; id < schedule->qty; ++id) {
            auto ship = wave.templates[g]->clone(static_cast<int>(g));
            ship->clone_of = ship->path_id = static_cast<int>(g);
            ship->initSprite(wave.textures[g]);
            ship->path_ship = schedule;
            ship->id = id;
            const PathPoint& start = *schedule->point(0);
            ship->path_target = schedule->point(1)->point + schedule->point(1)->offset * static_cast<float>(id);
            ship->x = start.point.x + start.offset.x * static_cast<float>(id);
            ship->y = start.point.y;
            level->ships.push_back(ship);
            ship->init(level, true);
            ship->load(true);
        }
    }
}

bool WorstLoad::add_enemy_bullet() {
    std::vector<std::shared_ptr<Hardpoint>> guns;
    for (auto& ship : level->ships)
        if (ship->active)
            for (auto& mount : ship->hardpoints)
                if (auto up = mount->weapon ? mount->weapon->getUpgrade() : nullptr; up && !up->bullets.empty())
                    guns.push_back(mount);
    if (guns.empty()) return false;
    const auto& mount = guns[next_gun_++ % guns.size()];
    // one bullet at a time (the first of the shot), so the count lands exactly on the ceiling
    auto bullet = std::make_shared<Bullet>();
    bullet->type = mount->weapon->getUpgrade()->bullets.front();
    bullet->init(mount);
    bullet->side = mount->x < 0 ? -1 : (mount->x > 0 ? 1 : 0);
    level->bullets.push_back(bullet);
    return true;
}

void WorstLoad::top_up() {
    settle_audio();
    level->player->hp = kToughness;
    for (auto& ship : level->ships)
        if (ship->active) ship->hp = kToughness;

    int enemy_bullets = load().enemy_bullets;
    while (enemy_bullets++ < kEnemyBullets * multiple_)
        if (!add_enemy_bullet()) break;  // the formation is still coming in

    std::uniform_int_distribution<int> across(20, 460), up(200, 780);
    for (auto n = level->particles.size(); n < static_cast<size_t>(kParticles * multiple_); ++n)
        level->particles.push_back(Particle::explosion(across(placement_), up(placement_), level, 2.5f));

    // pickups fall down the sides, clear of the player
    std::uniform_int_distribution<int> side(0, 1);
    for (auto n = level->powerups.size(); n < static_cast<size_t>(kPowerups * multiple_); ++n)
        Powerup::generate(level, Vec2f(side(placement_) ? 40.0f : 440.0f, 790.0f), Bounty);
}

void WorstLoad::frame() {
    level->player->fire();
    level->tick(1.0f / 60, false);
}

WorstLoad::Load WorstLoad::load() const {
    Load l;
    for (auto& ship : level->ships) l.enemies += ship->active ? 1 : 0;
    for (auto& bullet : level->bullets) {
        if (!bullet->alive) continue;
        (bullet->faction == 0 ? l.player_bullets : l.enemy_bullets) += 1;
    }
    l.particles = static_cast<int>(level->particles.size());
    l.powerups = static_cast<int>(level->powerups.size());
    return l;
}

// Sound effects never end on their own in the headless backend; end them so nothing piles up.
void WorstLoad::settle_audio() {
    auto& audio = *platform_.audio;
    for (auto& call : audio.calls)
        if (call.kind == engine::headless::RecordingAudio::Call::Kind::Play && call.file.rfind("sfx/", 0) == 0)
            audio.finish(call.id);
    audio.calls.clear();
}
