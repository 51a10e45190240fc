/*
 * Holds a ship's whole state in public fields and offers the steps that build, copy and store it.
 * generate() sets the statistics first, then design() paints the cells and adds hardpoints,
 * fitout() turns the cells into a sprite, and load() comes last. Each step reads what earlier ones
 * stored, so their order matters. save() and reload() walk the same field tables, and reload()
 * ends with fitout() too. Ships are passed as shared pointers and cannot be copied by assignment;
 * clone() copies a chosen set of fields instead.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "world/Rgba8.h"
#include "world/Vec2f.h"

namespace Json {
class Value;
}  // namespace Json

namespace engine {
class Sprite;
class Texture;
}  // namespace engine

class Level;
class Hardpoint;
class PathShip;
class Bullet;

// The one entity type for the player's ship, the shop's offers and every enemy.
class Ship {
public:
    int id = 0;
    // At -1, fitout() builds an image and sprite for this ship; with any other value it returns
    // before doing so.
    int template_index = -1;
    int in_scene = 0;
    int activated = 0;
    int active = 0;
    int stagger = 0;
    int hp = 0;
    int max_hp = 0;
    float shield_timer = 0;
    int salvo_count = 0;
    float salvo_timer = 0;
    std::string name;
    float x = 0, y = 0;
    int vx = 0, vy = 0;
    int moving_x = 0, moving_y = 0;
    int value = 0;
    int size_x = 0, size_y = 0;
    int rotation = 0;
    int speed = 0;
    int faction = 0;
    int tier = 0;
    int type = 0;
    int power = 0;
    float wait_timer = 0;
    float wait_time = 0;
    float fire_timer = 0;
    int waiting = 0;
    // The design grid, one cell per 4x4 pixels, stored column by column. Only cells with alpha 255
    // can take a mount.
    std::vector<Rgba8> colors;
    Rgba8 body_color, glass_color, mount_color, trim_color;
    std::shared_ptr<engine::Sprite> sprite;
    // The cells enlarged to size_x * size_y pixels, stored row by row, unlike `colors`.
    std::vector<Rgba8> image;
    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<Level> level;
    std::vector<std::shared_ptr<Hardpoint>> hardpoints;
    // Limits unforced mounts only; add_hardpoint() with force set goes past it.
    int max_weapons = 12;
    int bonus_upgrades = 2;
    int shots_fired = 0;
    int point_index = 0;
    std::shared_ptr<PathShip> path_ship;
    Vec2f path_target;
    // When nonzero, save() writes this template index in place of the design; 0 means the ship
    // carries its own.
    int clone_of = 0;
    int path_id = 0;

    Ship();
    ~Ship();
    Ship(const Ship&) = delete;
    Ship& operator=(const Ship&) = delete;

    void init(const std::shared_ptr<Level>& level, bool add_to_scene);
    void load(bool bind);
    void update_value();
    void tick(float dt);
    void move(int dx, int dy, float dt);
    void fire();
    void hit(const std::shared_ptr<Ship>& other);
    void hit(int damage);
    void hit(Bullet* bullet);
    void die(bool force);

    // The ship in the save document, and back.
    Json::Value save() const;
    static std::shared_ptr<Ship> reload(const std::shared_ptr<Level>& level, const Json::Value& object);

    // Procedural design.
    static std::shared_ptr<Ship> generate(int power, const std::shared_ptr<Level>& level, int tier, int type);
    static void design(const std::shared_ptr<Ship>& ship);
    static int pick_weapon(const std::shared_ptr<Ship>& ship);
    // With auto_place set, only ship and weapon are used: position, level and force are then
    // chosen by auto_place_hardpoint().
    static void add_hardpoint(const std::shared_ptr<Ship>& ship, int weapon, int level, int x, int y, bool auto_place,
                              bool force);
    static bool pixel(const std::shared_ptr<Ship>& ship, int x, int y);
    static Rgba8 get_pixel(const std::shared_ptr<Ship>& ship, int x, int y);
    static void set_pixel(const std::shared_ptr<Ship>& ship, int x, int y, Rgba8 colour);
    static void fitout(const std::shared_ptr<Ship>& ship);
    void initSprite(const std::shared_ptr<engine::Texture>& texture);
    std::shared_ptr<Ship> clone(int template_index);
    std::string generate_name();

private:
    void move_axis(float& position, int& velocity, int& moving, float dt);
    void steer(int input, int& velocity, int& moving, float dt);
    void hand_out_bonus_upgrades();
    void fire_salvo();
    Vec2f explosion_point() const;
    void add_explosion(Vec2f at, float scale);
    void reward_kill();
    static void paint_hull(const std::shared_ptr<Ship>& ship, int style);
    static void place_mounts(const std::shared_ptr<Ship>& ship);
    static void auto_place_hardpoint(const std::shared_ptr<Ship>& ship, int weapon);
};
