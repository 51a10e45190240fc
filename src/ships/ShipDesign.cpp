// Procedural ship design: statistics, a mirrored pixel-art hull, paired mounts, texture, names.
// Every draw comes from the gameplay stream, in a fixed order: a seed always yields the same ships.
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

int rnd(int a, int b) { return DRandom::getInstance()->getRand(a, b); }

Rgba8 random_colour() {
    Rgba8 c;
    c.r = static_cast<uint8_t>(rnd(75, 205));
    c.g = static_cast<uint8_t>(rnd(75, 205));
    c.b = static_cast<uint8_t>(rnd(75, 205));
    c.a = 255;
    return c;
}

// Shuffling advances the same stream as rnd(), so adding, removing or moving a shuffle changes
// every later draw for a seed.
template <typename T>
void seeded_shuffle(std::vector<T>& items) {
    std::shuffle(items.begin(), items.end(), DRandom::getInstance()->gameplay());
}

// Returns the most mounts the hull may carry and writes its side in pixels to `size`. Tiers 0 and
// 1 share the smallest hull.
int size_cap(int tier, int& size) {
    if (tier == 2) {
        size = 64;
        return 16;
    }
    if (tier == 3) {
        size = 128;
        return 32;
    }
    size = 32;
    return 8;
}

// Mounts beyond the hull's cap become bonus upgrades. Tier 1 with power 250 gives (5 + 1) * 2 = 12
// mounts; the cap is 8, so 4 are left over and the bonus is then drawn from 1 to 4.
void set_budget(Ship& ship, int& variant) {
    ship.max_weapons = (ship.power / 50 + 1) * 2;
    ship.bonus_upgrades = 0;
    if (ship.tier > 0) ship.max_weapons += (ship.tier - 1) * 2;
    if (ship.tier == 3) {
        ship.max_weapons += 6;
        if (variant == 0) variant = 3;  // a boss is never a bare rammer
    }
    if (ship.tier == 0 && ship.max_weapons < 2) ship.max_weapons = 2;
    int size = 32;
    int cap = size_cap(ship.tier, size);
    ship.size_x = ship.size_y = size;
    if (ship.max_weapons > cap) {
        ship.bonus_upgrades = ship.max_weapons - cap;
        ship.max_weapons = cap;
    }
    if (ship.bonus_upgrades > 0) ship.bonus_upgrades = rnd(1, ship.bonus_upgrades);
}

// The clamp comes before the tier factors, so final values can exceed t * 1000. A tier 0 ship of
// power 100 gets 2 * 101 + 1 = 203, then 203 * 3 + 150 = 759. At power 500 the steps are 1003,
// 1000, 3150 and finally the 2940 ceiling.
void set_hit_points(Ship& ship) {
    int t = ship.tier == 0 ? 1 : ship.tier;
    int hp = (t + 1) * (ship.power + 1) + 1;
    hp = std::max(std::min(hp, t * 1000), t * 10);
    if (ship.tier == 0) hp = hp * 3 + (ship.power < 100 ? 75 : 150);
    if (ship.tier == 3) hp *= 4;
    if (ship.tier == 0) hp = std::min(hp, 2940);
    ship.max_hp = ship.hp = hp;
}

// Scales values that set_budget(), the speed roll and set_hit_points() have already stored, so it
// must run after all three. Results are truncated to whole numbers.
void apply_variant(Ship& ship, int variant) {
    switch (variant) {
    case 0:
        // With a limit of 0, place_mounts() stops at its first row and the spare mount in
        // generate() is not added either.
        ship.max_weapons = 0;
        ship.speed = static_cast<int>(ship.speed * 0.9);
        ship.max_hp = static_cast<int>(ship.max_hp * 1.2);
        break;
    case 1:
        ship.max_weapons = 4;
        ship.speed = static_cast<int>(ship.speed * 0.9);
        ship.max_hp = static_cast<int>(ship.max_hp * 1.1);
        break;
    case 2:
        ship.speed = static_cast<int>(ship.speed * 1.2);
        ship.max_hp = static_cast<int>(ship.max_hp * 0.5);
        break;
    default:
        break;
    }
    // Only max_hp was scaled above; without this copy the ship would start with its old hit
    // points.
    ship.hp = ship.max_hp;
}

}  // namespace

// Far beyond any wave a run can reach; past it the arithmetic below would overflow.
constexpr int power_limit = 1000000;

std::shared_ptr<Ship> Ship::generate(int power, const std::shared_ptr<Level>& level, int tier, int type) {
    if (power > power_limit || power < -power_limit) {
        engine::log("Ship::generate: power %d is out of range, using %d", power,
                    power > 0 ? power_limit : -power_limit);
        power = power > 0 ? power_limit : -power_limit;
    }
    auto ship = std::make_shared<Ship>();
    ship->power = power;
    ship->level = level;
    // The level has to be assigned before this, because generate_name() reads the name pool
    // through it. Enemies make no draw here.
    ship->name = tier == 0 ? ship->generate_name() : "Enemy";
    ship->tier = tier;
    ship->type = type;
    if (tier > 0) {
        ship->faction = 1;
        ship->rotation = 180;
    }
    ship->x = 224;
    ship->y = 32;
    // A working copy: set_budget() may turn it from 0 to 3, while ship->type keeps the requested
    // value.
    int variant = type;
    set_budget(*ship, variant);
    // Power widens the roll on both sides of 15000. At power 100 the sum is 15000 + (1 to 30000) -
    // 15000, so low and high rolls are cut to 11000 and 26000.
    ship->speed = std::clamp(15000 + rnd(1, power * 300) - power * 150, 11000, 26000);
    set_hit_points(*ship);
    if (tier > 0) apply_variant(*ship, variant);
    ship->value = rnd(1, 4);  // placeholder until load() prices the ship
    // Negative power can push the budget below zero: power -200 at tier 1 gives (-4 + 1) * 2 = -6.
    if (ship->max_weapons < 0) ship->max_weapons = 0;
    if (ship->max_weapons % 2 != 0) ship->max_weapons += 1;  // mounts come in pairs
    design(ship);
    fitout(ship);
    // The random placement may stop short of the limit. One mount with weapon 1 is then added at
    // the ship's centre, however many are lacking, and no cell is recoloured for it.
    if (static_cast<int>(ship->hardpoints.size()) < ship->max_weapons) add_hardpoint(ship, 1, 0, 0, 0, false, false);
    engine::out() << "Ship: " << tier << " (" << power << ") max weapons: " << ship->hardpoints.size()
                  << " hp: " << ship->max_hp << std::endl;
    ship->load(true);
    return ship;
}

void Ship::design(const std::shared_ptr<Ship>& ship) {
    ship->body_color = random_colour();
    ship->glass_color = ship->body_color;
    // Alpha 200 makes glass cells fail the pixel() test, so no mount is put on them.
    ship->glass_color.a = 200;
    ship->mount_color = ship->body_color;
    // random_colour() draws from 75 upward, so the darkest channel becomes 75 - 55 = 20 and the
    // subtraction cannot wrap below zero.
    ship->mount_color.r = static_cast<uint8_t>(ship->body_color.r - 55);
    ship->mount_color.g = static_cast<uint8_t>(ship->body_color.g - 55);
    ship->mount_color.b = static_cast<uint8_t>(ship->body_color.b - 55);
    ship->trim_color = random_colour();
    int w = ship->size_x / 4, h = ship->size_y / 4;
    // The grid must have its full size before painting, since set_pixel() drops writes that fall
    // outside it.
    ship->colors.assign(static_cast<size_t>(std::max(0, w * h)), Rgba8{});
    int style = rnd(0, 5);
    // On 64-pixel hulls, which are 16 cells wide, style 0 is replaced by 4.
    if (w == 16 && style == 0) style = 4;
    paint_hull(ship, style);
    // Must follow paint_hull(): mounts go only where a cell is already opaque.
    place_mounts(ship);
}

namespace {

// Score of cell (i, j): the higher, the likelier the cell is painted.
struct CellChance {
    // Compared with a roll of 1 to 100, so a value of 100 or more is sure to paint and one below 1
    // never does.
    int p = 0;
    bool never = false;
    bool always = false;
};

// k counts the cells already painted in this column, so a filling column gets less likely to grow.
// On an 8x8 grid in style 3, cell (3, 0) scores 20 + 8 - 3 + 0 = 25, plus 3 * 8 for the spine,
// giving 49.
CellChance cell_chance(int i, int j, int k, int w, int h, int style) {
    int cx = w / 2 - 1, cy = h / 2 - 1;
    CellChance c;
    if (style == 4)
        c.p = 20 + 3 * (h - j) + i;
    else
        c.p = 20 + (h - j - k) + (j - cy) + (i - cx);
    if (style == 2) c.p += 5 * (j - cy) + 5 * (i - cx);
    rnd(1, 4);  // the spine's draw is always made, though only its column counts
    if (i == cx) {
        c.p += 3 * w;
        if (style == 0) c.p += 3 * w;
    }
    // Drawn anew for every cell, which leaves the lower edge of the band ragged. Row cy is always
    // inside it, as the draw is at least 1, while row cy + 3 needs a 4.
    int band = rnd(1, 4);
    // Style 1 turns the band into a solid bar on 32-cell grids; on smaller ones it leaves just the
    // spine there.
    if (j >= cy && j - cy < band) {
        c.p += 5 * (h - (j - cy));
        if (style == 1) {
            if (i == cx)
                c.p += 5 * w;
            else if (w == 32)
                c.always = true;
            else
                c.never = true;
        }
    }
    if (w == 32) {
        // Lowers the score with distance from cell (0, 0). With cx = 15, cell (15, 15) has d = 21
        // + 1 = 22 and loses 5 * 7 = 35. Cells marked `always` are painted regardless.
        int d = static_cast<int>(std::floor(std::sqrt(static_cast<double>(i * i + j * j)))) + 1;
        if (d > cx) c.p += 5 * (cx - d);
    }
    return c;
}

}  // namespace

// Paints one half from the centre outward and mirrors each cell. With w = 8, column 3 pairs with 4
// and column 1 with 6; columns 0 and 7 stay empty as a margin.
void Ship::paint_hull(const std::shared_ptr<Ship>& ship, int style) {
    int w = ship->size_x / 4, h = ship->size_y / 4, cx = w / 2 - 1;
    for (int i = cx; i >= 1; --i) {
        int k = 0;
        for (int j = 0; j < h; ++j) {
            CellChance c = cell_chance(i, j, k, w, h, style);
            // Rolled even when `never` or `always` has settled the matter, so those flags do not
            // change how many draws a cell's test takes.
            int roll = rnd(1, 100);
            if (c.never || (!c.always && roll > c.p)) continue;
            Rgba8 colour = ship->body_color;
            // The trim draw happens only when the glass draw fails. Swapping or merging the two
            // would shift the stream for all later cells.
            if (rnd(0, 10) < 3)
                colour = ship->glass_color;
            else if (rnd(0, 10) < 3)
                colour = ship->trim_color;
            set_pixel(ship, i, j, colour);
            set_pixel(ship, w - 1 - i, j, colour);
            ++k;
        }
    }
}

// Walks rows from 0 and, in each, columns from the centre outward, giving each opaque cell an even
// chance of a mirrored pair. The row loop may run to w because the grid is square.
void Ship::place_mounts(const std::shared_ptr<Ship>& ship) {
    int w = ship->size_x / 4, h = ship->size_y / 4, cx = w / 2 - 1, cy = h / 2 - 1;
    for (int j = 0; j < w; ++j) {
        // the limit is checked once per row, so the last row may add several pairs
        if (static_cast<int>(ship->hardpoints.size()) >= ship->max_weapons) break;
        for (int i = cx; i >= 1; --i) {
            // The draw is skipped for cells that are not opaque, so the painted hull affects how
            // much of the stream is used.
            if (!pixel(ship, i, j) || rnd(1, 100) > 50) continue;
            int weapon = pick_weapon(ship);
            set_pixel(ship, i, j, ship->mount_color);
            set_pixel(ship, w - 1 - i, j, ship->mount_color);
            int y = (cy - j) * 4 - 2;
            // The two x offsets are exact opposites: with w = 8 and cell (3, 0), they are -2 and
            // 2, both at y = 3 * 4 - 2 = 10. With force false, add_hardpoint() checks the limit
            // again for each mount; an even limit keeps pairs whole.
            add_hardpoint(ship, weapon, 0, (i - cx) * 4 - 2, y, false, false);
            add_hardpoint(ship, weapon, 0, ((w - 1 - i) - cx) * 4 - 2, y, false, false);
        }
    }
}

int Ship::pick_weapon(const std::shared_ptr<Ship>& ship) {
    engine::out() << "Picking" << std::endl;
    // The draw lets a ship reach slightly above its power: power 10 with a draw of 3 accepts types
    // up to 13.
    int budget = ship->power + rnd(0, 5);
    if (!ship->level) return 0;
    // A copy is shuffled because Weapon::load() uses weapon ids as indexes into the level's own
    // list.
    auto types = ship->level->weapon_types;
    seeded_shuffle(types);
    for (auto& type : types) {
        if (type && type->power <= budget) {
            engine::out() << " weapon: " << type->id << std::endl;
            return type->id;
        }
    }
    return 0;
}

void Ship::add_hardpoint(const std::shared_ptr<Ship>& ship, int weapon, int level, int x, int y, bool auto_place,
                         bool force) {
    if (auto_place) {
        auto_place_hardpoint(ship, weapon);
        return;
    }
    if (!force && static_cast<int>(ship->hardpoints.size()) >= ship->max_weapons) return;
    auto hardpoint = std::make_shared<Hardpoint>();
    // Weapon::load() finds the level through weapon, hardpoint and ship, so this link and the
    // weapon's link back must be set before the forced load below.
    hardpoint->ship = ship;
    hardpoint->x = x;
    hardpoint->y = y;
    hardpoint->load(weapon);
    hardpoint->weapon->hardpoint = hardpoint;
    hardpoint->weapon->type_id = weapon;
    hardpoint->weapon->upgrade_level = level;
    // An unforced mount only records its type and level here.
    if (force) hardpoint->weapon->load(weapon, level);
    ship->hardpoints.push_back(hardpoint);
}

void Ship::auto_place_hardpoint(const std::shared_ptr<Ship>& ship, int weapon) {
    int w = ship->size_x / 4, h = ship->size_y / 4, cx = w / 2 - 1, cy = h / 2 - 1;
    for (int j = 0; j < w; ++j) {
        for (int i = cx; i >= 1; --i) {
            if (!pixel(ship, i, j)) continue;
            // Any weapon below 1 asks for a random pick within the ship's budget.
            int chosen = weapon >= 1 ? weapon : pick_weapon(ship);
            // alternate sides so bought slots come in mirrored pairs
            int column = ship->hardpoints.size() % 2 == 0 ? i : w - 1 - i;
            set_pixel(ship, column, j, ship->mount_color);
            // Force lets the mount exceed max_weapons and loads its weapon at once. Passing false
            // for auto_place keeps add_hardpoint() from calling back here. The recoloured cell
            // shows only after the next fitout().
            add_hardpoint(ship, chosen, 0, (column - cx) * 4 - 2, (cy - j) * 4 - 2, false, true);
            return;
        }
    }
}

// The sign checks come first, so the cast to size_t never sees a negative index. The last test
// covers a grid that holds fewer cells than the ship's size implies.
static bool inside(const Ship& ship, int x, int y) {
    int w = ship.size_x / 4, h = ship.size_y / 4;
    return x >= 0 && y >= 0 && x < w && y < h && static_cast<size_t>(x * w + y) < ship.colors.size();
}

bool Ship::pixel(const std::shared_ptr<Ship>& ship, int x, int y) { return get_pixel(ship, x, y).a == 255; }

Rgba8 Ship::get_pixel(const std::shared_ptr<Ship>& ship, int x, int y) {
    if (!inside(*ship, x, y)) return {};
    // Column-major index: x is multiplied by the side length, which serves as column height
    // because hulls are square.
    return ship->colors[static_cast<size_t>(x * (ship->size_x / 4) + y)];
}

void Ship::set_pixel(const std::shared_ptr<Ship>& ship, int x, int y, Rgba8 colour) {
    if (inside(*ship, x, y)) ship->colors[static_cast<size_t>(x * (ship->size_x / 4) + y)] = colour;
}

void Ship::fitout(const std::shared_ptr<Ship>& ship) {
    if (ship->sprite) {
        ship->sprite->removeFromParent();
        ship->sprite.reset();
        ship->texture.reset();
    }
    // Tested after the old sprite is removed, so a ship drawn from a template ends up with no
    // sprite here.
    if (ship->template_index != -1) return;
    int sx = ship->size_x, sy = ship->size_y;
    ship->image.assign(static_cast<size_t>(std::max(0, sx * sy)), Rgba8{});
    // Each cell fills a 4x4 block. With sx = 32, n = 37 is pixel (5, 1), which lies in cell (1,
    // 0), stored at colors[8].
    for (int n = 0; n < sx * sy; ++n) ship->image[n] = get_pixel(ship, (n % sx) / 4, (n / sx) / 4);
    // The cast relies on Rgba8 being exactly four bytes in r, g, b, a order.
    auto texture = engine::Texture::fromRGBA(reinterpret_cast<const uint8_t*>(ship->image.data()), sx, sy);
    ship->initSprite(texture);
}

void Ship::initSprite(const std::shared_ptr<engine::Texture>& new_texture) {
    texture = new_texture;
    sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint({0.5f, 0.5f});
    // Rotation is read once here, so callers set it before fitout(); changing the field later does
    // not turn this sprite.
    sprite->setRotation(static_cast<float>(rotation));
    if (texture) texture->setAliasTexParameters();  // the cells stay crisp
}

// Fields not listed here, such as name, position, stagger and clone_of, keep their defaults in the
// copy. A new field that clones need must be added by hand.
std::shared_ptr<Ship> Ship::clone(int index) {
    auto copy = std::make_shared<Ship>();
    copy->colors = colors;
    copy->power = power;
    copy->size_x = size_x;
    copy->size_y = size_y;
    copy->max_hp = max_hp;
    copy->hp = hp;
    copy->speed = speed;
    copy->faction = faction;
    copy->tier = tier;
    copy->type = type;
    copy->point_index = point_index;
    copy->path_target = path_target;
    copy->path_ship = path_ship;
    copy->max_weapons = max_weapons;
    copy->level = level;
    copy->vx = vx;
    copy->vy = vy;
    copy->rotation = rotation;
    copy->value = value;
    // Must precede fitout(), which decides by this index whether the copy gets its own image.
    copy->template_index = index;
    fitout(copy);
    for (auto& hardpoint : hardpoints) {
        auto mount = hardpoint->clone();
        // Points the mount at the copy, since weapons find their ship and level through this link.
        mount->ship = copy;
        copy->hardpoints.push_back(mount);
    }
    return copy;
}

std::string Ship::generate_name() {
    if (!level || level->ship_names.empty()) return "";
    // The pool itself keeps its order; a copy is shuffled and its first entry taken, so a name can
    // come up again.
    auto names = level->ship_names;
    seeded_shuffle(names);
    return names.front();
}
