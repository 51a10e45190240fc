/*
 * Builds a Level wired to a plain node and swaps the platform's audio engine, the output stream,
 * the log sink and the random seed for ones a test controls. Sounds the level asks for pass
 * through effects to the recording engine, where sounds() reads them back. Log lines gather in
 * logged and shake requests add up in shake. The destructor undoes the audio swap and clears both
 * sinks.
 */
#include "support/ShipsWorld.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "fx/Audio.h"
#include "ships/BulletType.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "world/DRandom.h"
#include "world/Level.h"

ShipsWorld::ShipsWorld(int seed)
    : level(std::make_shared<Level>()),
      layer(engine::Node::create()),
      effects(std::make_shared<Audio>()),
      audio(std::make_shared<engine::headless::RecordingAudio>()) {
    previous_audio = engine::platform().audio;
    engine::platform().audio = audio;
    effects->sfx_volume = 1.0f;
    effects->master = 1.0f;
    level->scene.layer = layer.get();
    // Both callbacks capture this, so the level may use its scene only while this object lives;
    // the destructor swaps in an empty SceneLink for that reason.
    level->scene.play_sound = [this](const std::string& file, float volume) { effects->play(file, volume); };
    level->scene.shake = [this](float seconds) { shake += seconds; };
    DRandom::getInstance()->seed(seed);
    engine::setOutStream(&printed);
    engine::setLogSink([this](const std::string& line) { logged.push_back(line); });
}

ShipsWorld::~ShipsWorld() {
    // The sinks point into members of this object, so they are detached before anything else is
    // torn down.
    engine::setOutStream(nullptr);
    engine::setLogSink(nullptr);
    level->release();
    level->scene = SceneLink{};
    effects.reset();
    engine::platform().audio = previous_audio;
}

// The id is the position in the catalogue, and name and cost follow from it: the third weapon gets
// id 2, name "W2" and cost 30.
std::shared_ptr<WeaponType> ShipsWorld::add_weapon(int power, int levels, float cooldown, int aim) {
    auto type = std::make_shared<WeaponType>();
    type->id = static_cast<int>(level->weapon_types.size());
    type->name = "W" + std::to_string(type->id);
    type->power = power;
    type->cost = 10 * (type->id + 1);
    type->aim = aim;
    type->max_upgrades = levels;
    for (int i = 0; i < levels; ++i) {
        auto upgrade = std::make_shared<WeaponUpgrade>();
        upgrade->id = i;
        upgrade->cost = 100 * i;
        upgrade->cooldown = cooldown;
        auto bullet = std::make_shared<BulletType>();
        bullet->damage = 10;
        bullet->speed = 30000;
        bullet->width = 4;
        bullet->height = 4;
        upgrade->bullets.push_back(bullet);
        type->upgrades.push_back(upgrade);
    }
    level->weapon_types.push_back(type);
    return type;
}

// Weapons added earlier keep their ids, and a catalogue that already holds 17 or more is left as
// it is.
void ShipsWorld::fill_catalogue() {
    while (level->weapon_types.size() < 17) add_weapon(1, 10);
}

std::shared_ptr<Ship> ShipsWorld::make_ship(int tier, int faction, float x, float y) {
    auto ship = std::make_shared<Ship>();
    ship->tier = tier;
    ship->faction = faction;
    ship->rotation = faction == 0 ? 0 : 180;
    ship->size_x = ship->size_y = 32;
    ship->max_hp = ship->hp = 100;
    ship->speed = 15000;
    ship->x = x;
    ship->y = y;
    // 32 × 32 pixels of four bytes, all 255: an opaque white square the same size as size_x and
    // size_y.
    std::vector<uint8_t> pixels(32 * 32 * 4, 255);
    ship->initSprite(engine::Texture::fromRGBA(pixels, 32, 32));
    ship->init(level, true);
    return ship;
}

std::shared_ptr<Ship> ShipsWorld::make_player(float x, float y) {
    level->player = make_ship(0, 0, x, y);
    return level->player;
}

void ShipsWorld::mount(const std::shared_ptr<Ship>& ship, int weapon, int level, int hx, int hy) {
    Ship::add_hardpoint(ship, weapon, level, hx, hy, false, true);
}

// Compares whole lines, so a fragment of a logged line does not match.
bool ShipsWorld::logged_line(const std::string& text) const {
    for (auto& line : logged)
        if (line == text) return true;
    return false;
}

std::vector<std::string> ShipsWorld::sounds() const {
    std::vector<std::string> files;
    for (auto& call : audio->plays()) files.push_back(call.file);
    return files;
}
