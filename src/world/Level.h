#pragma once
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "world/Catalogues.h"
#include "world/SceneLink.h"
#include "world/ShipGrid.h"
#include "world/ShipPositions.h"
#include "world/Vec2f.h"

struct SavedRun;
class Wave;
class Ship;
class Hardpoint;
class Starmap;
class Bullet;
class Particle;
class Powerup;
class WeaponType;
class PathType;

// The world: the player ship, the current wave, enemies, bullets, effects, pickups, stars,
// the run's counters and the catalogues. One Level lives for the whole process and is reset,
// never replaced. Entities never remove themselves from a list: tick() sweeps them.
class Level : public std::enable_shared_from_this<Level> {
public:
    SceneLink scene;
    int wave_running = 1;
    int ship_power_factor = 1;
    int waves = 4;
    int wave_id = 0;
    int score = 0;
    int cash = 0;
    int special_powerup = 0;
    // the two mounts the boost fitted: the stage's end takes off these, whatever was mounted since
    std::vector<std::weak_ptr<Hardpoint>> special_mounts;
    int spawned = 0;
    int kills = 0;
    int kills_in_run = 0;  // the same count over the whole run, for tools that follow a run
    std::shared_ptr<Wave> wave;
    std::shared_ptr<Ship> player;
    std::shared_ptr<Starmap> starmap;
    std::list<std::shared_ptr<Ship>> ships;
    std::list<std::shared_ptr<Bullet>> bullets;
    std::list<std::shared_ptr<Particle>> particles;
    std::list<std::shared_ptr<Powerup>> powerups;
    std::vector<std::shared_ptr<WeaponType>> weapon_types;
    std::vector<std::shared_ptr<PathType>> path_types;
    int path_type_count = 0;
    int weapon_type_count = 0;
    int lives = 0;
    int lives_used = 0;
    std::vector<std::string> ship_names{"Exception"};

    Level();
    ~Level();

    void init();
    static void ship_init(const std::shared_ptr<Level>& self);
    void restart();
    void cleanup(bool all);
    // One frame of the world: step() moves ships, bullets, effects, pickups and the wave (a wave
    // that is over raises scene.wave_finished); settle() moves the stars, holds the player in the
    // field and sweeps. The scene starts the next wave between the two, so nothing it clears is
    // being walked; tick() is both at once, for a world without a scene.
    void tick(float dt, bool frozen);
    void step(float dt, bool frozen);
    void settle(float dt, bool frozen);

    std::shared_ptr<Ship> getClosest(Vec2f point, int faction);
    std::shared_ptr<Ship> getClosest(const std::shared_ptr<Ship>& from);

    void add_special_powerup();
    void remove_special_powerup();
    bool is_special_mount(const Hardpoint& hardpoint) const;

    // The run as a save document (compact JSON); takes the player out of the world.
    std::string save(const SavedRun& run);
    // Rebuilds the counters, the scene's part of the run and the player from a save document;
    // a broken one changes nothing.
    // Loaded, or why not; a document of a newer game changes nothing and is worth keeping.
    enum class Reload { Loaded, Unreadable, Newer, NoPlayer };
    Reload reload(const std::string& document, SavedRun& run);

    // Collision tests; nothing collides while wave_running is 0.
    void check_collision(const std::shared_ptr<Ship>& a, const std::shared_ptr<Ship>& b);
    void check_collision(const std::shared_ptr<Bullet>& bullet);
    void check_collision(const std::shared_ptr<Particle>& particle, int damage);

    // Catalogue loaders, called by init().
    void load_weapons();
    void load_paths();
    void load_names();
    // The catalogues init() loaded; a Level that takes them before init() loads none itself.
    Catalogues catalogues() const;
    void take_catalogues(const Catalogues& parsed);

    // Empties every entity list and reference. Entities hold the Level by shared reference,
    // so the process's end (and each test) releases the world through this.
    void release();

    // The drawing layer entities put their sprites on, or null without a scene.
    engine::Node* layer() const { return scene.layer; }

    // Screen shake fed by the collision tests, and sound effects: both go to the scene, if any.
    void add_shake(float seconds);
    void play_sound(const std::string& file, float volume);

private:
    // The grid of the ships as they stand: the one built for this frame's bullets, else a fresh one.
    const ShipGrid& ship_grid();
    void tick_bullets(float dt);
    void tick_enemies(float dt);
    void clamp_player();
    void sweep();

    ShipGrid grid_;
    bool grid_held_ = false;  // grid_ stands for the ships while this frame's bullets are tested
    ShipPositions positions_;
    bool positions_held_ = false;  // positions_ was built in this frame's bullet walk
    bool catalogues_taken_ = false;
};
