#pragma once
// A world for the ship, weapon, bullet, particle and collision tests: a real Level linked to a
// layer to draw on, a sound player and a shake counter in place of the scene, recorded sound and
// captured standard output / platform log.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"

class Audio;
class Level;
class Ship;
class WeaponType;
class BulletType;

struct ShipsWorld {
    std::shared_ptr<Level> level;
    std::shared_ptr<engine::Node> layer;
    std::shared_ptr<Audio> effects;  // the game's player, over the recording engine
    float shake = 0;  // screen shake the world asked for
    std::shared_ptr<engine::headless::RecordingAudio> audio;
    std::shared_ptr<engine::AudioEngine> previous_audio;
    std::ostringstream printed;
    std::vector<std::string> logged;

    explicit ShipsWorld(int seed = 1);
    ~ShipsWorld();

    // A weapon type with `levels` upgrades (cost 100 × level, the given cooldown), one bullet each.
    std::shared_ptr<WeaponType> add_weapon(int power, int levels, float cooldown = 0.5f, int aim = 0);
    // Fills the catalogue up to id 16 with plain weapons, so every fixed id exists.
    void fill_catalogue();
    // A ship in play at (x, y) with a 32 × 32 solid sprite on the layer.
    std::shared_ptr<Ship> make_ship(int tier, int faction, float x, float y);
    std::shared_ptr<Ship> make_player(float x, float y);
    // One mount with weapon `weapon` at offset (hx, hy), bound and loaded.
    static void mount(const std::shared_ptr<Ship>& ship, int weapon, int level, int hx, int hy);
    bool logged_line(const std::string& text) const;
    std::vector<std::string> sounds() const;
};
