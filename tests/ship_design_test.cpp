/*
 * Checks how Ship builds a ship from a power, a tier and a type: hit points, speed and name, the
 * painted hull, the mounts and their weapons, and what a clone carries over. Tests either call
 * Ship::generate for a complete ship or start from bare_hull and run a single step on it. Hull
 * cells go from the colour grid into an image of 4 x 4 blocks, and from there into the texture.
 * The random draws come from the shared DRandom, so a test that needs a particular design seeds it
 * just before designing. The level in ShipsWorld supplies the weapon types and ship names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "support/ShipsWorld.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

// One row of the design table: the first three fields are the inputs to Ship::generate, the others
// the results expected. Rows are filled by position, so a reordered field silently changes the
// meaning of every row. The hull is square, and size is its side in image pixels.
struct DesignCase {
    int power, tier, type;
    int size, max_weapons, max_hp;
    int max_bonus;  // bonus_upgrades is drawn from [1, max_bonus]; 0: none
};

// Adds 17 types whose first argument runs 0, 10, 20 up to 160, so that low and high budgets have
// different choices.
void fill_varied_catalogue(ShipsWorld& world) {
    for (int i = 0; i < 17; ++i) world.add_weapon(i * 10, 10);
}

}  // namespace

class GeneratedShip : public ::testing::TestWithParam<DesignCase> {};

TEST_P(GeneratedShip, BudgetSizeAndHitPoints) {
    const DesignCase& c = GetParam();
    ShipsWorld world(11);
    fill_varied_catalogue(world);
    auto ship = Ship::generate(c.power, world.level, c.tier, c.type);
    EXPECT_EQ(ship->size_x, c.size);
    EXPECT_EQ(ship->size_y, c.size);
    EXPECT_EQ(ship->max_weapons, c.max_weapons);
    EXPECT_EQ(ship->max_hp, c.max_hp);
    EXPECT_EQ(ship->hp, c.max_hp);
    EXPECT_EQ(ship->type, c.type);
    EXPECT_EQ(ship->faction, c.tier > 0 ? 1 : 0);
    EXPECT_EQ(ship->rotation, c.tier > 0 ? 180 : 0);
    // Compares two conditions, so it fails both when an enemy has another name and when a player's
    // ship is called Enemy.
    EXPECT_EQ(ship->name == "Enemy", c.tier > 0);
    if (c.max_bonus == 0) {
        EXPECT_EQ(ship->bonus_upgrades, 0);
    } else {
        EXPECT_GE(ship->bonus_upgrades, 1);
        EXPECT_LE(ship->bonus_upgrades, c.max_bonus);
    }
    // clamped to [11000, 26000] before the variant's factor
    double factor = c.tier == 0 || c.type == 3 ? 1.0 : (c.type == 2 ? 1.2 : 0.9);
    // With factor 0.9 the limits become 9900 and 23400, with 1.2 they become 13200 and 31200. A
    // player's ship and type 3 keep the plain range.
    EXPECT_GE(ship->speed, static_cast<int>(11000 * factor));
    EXPECT_LE(ship->speed, static_cast<int>(26000 * factor));
    // max_weapons is a ceiling, not a promise: a design may place fewer mounts, but at least one
    // when it has any slots.
    EXPECT_LE(static_cast<int>(ship->hardpoints.size()), c.max_weapons);
    if (c.max_weapons > 0) {
        EXPECT_GE(ship->hardpoints.size(), 1u);
    }
    EXPECT_EQ(ship->active, 0);  // designed, not yet in play
    // The number printed after "max weapons" is the count of mounts placed, so the expected text
    // uses hardpoints.size() and not the row's max_weapons.
    std::string line = "Ship: " + std::to_string(c.tier) + " (" + std::to_string(c.power) +
                       ") max weapons: " + std::to_string(ship->hardpoints.size()) +
                       " hp: " + std::to_string(c.max_hp) + "\n";
    EXPECT_NE(world.printed.str().find(line), std::string::npos) << world.printed.str();
}

INSTANTIATE_TEST_SUITE_P(Design, GeneratedShip,
                         ::testing::Values(DesignCase{10, 0, 1, 32, 2, 144, 0},  // a new game
                                           DesignCase{1100, 0, 2, 32, 8, 2940, 38},  // the daily challenge: 3150 capped
                                           DesignCase{50, 0, 3, 32, 4, 384, 0},
                                           DesignCase{150, 0, 1, 32, 8, 1059, 0},  // from power 100 the bonus is 150
                                           DesignCase{100, 1, 0, 32, 0, 243, 0},  // a rammer: no weapons, 203 * 1.2
                                           DesignCase{100, 1, 1, 32, 4, 223, 0},  // 203 * 1.1
                                           DesignCase{100, 2, 2, 64, 8, 152, 0},  // fast and fragile: 304 * 0.5
                                           DesignCase{2000, 2, 3, 64, 16, 2000, 68},  // 6004 capped at 2 * 1000
                                           DesignCase{100, 3, 0, 128, 16, 1620, 0}),  // a boss type 0 is no rammer
                         [](const auto& info) {
                             // Builds names such as power10_tier0_type1. GoogleTest wants unique
                             // names of letters, digits and underscores, so two rows must not
                             // share the same power, tier and type.
                             const DesignCase& c = info.param;
                             return "power" + std::to_string(c.power) + "_tier" + std::to_string(c.tier) + "_type" +
                                    std::to_string(c.type);
                         });

TEST(Design, ANewGameShipHasTwoMountsAndAName) {
    ShipsWorld world(11);
    fill_varied_catalogue(world);
    world.level->ship_names = {"Exception", "Kestrel", "Moth"};
    auto ship = Ship::generate(10, world.level, 0, 1);
    EXPECT_EQ(ship->hardpoints.size(), 2u);
    EXPECT_NE(std::find(world.level->ship_names.begin(), world.level->ship_names.end(), ship->name),
              world.level->ship_names.end());
    // A weapon may exceed the ship's power by up to 5, so power 10 allows 15. weapon_id is an
    // index into the level's weapon_types.
    for (auto& h : ship->hardpoints) EXPECT_LE(world.level->weapon_types[h->weapon_id]->power, 15);
    // The two mounts form a mirrored pair: opposite x, same y.
    EXPECT_EQ(ship->hardpoints[0]->x, -ship->hardpoints[1]->x);
    EXPECT_EQ(ship->hardpoints[0]->y, ship->hardpoints[1]->y);
}

TEST(Design, AnAbsurdPowerIsBroughtBackInRange) {
    ShipsWorld world;
    fill_varied_catalogue(world);
    auto ship = Ship::generate(INT_MAX, world.level, 0, 1);  // the arithmetic must not overflow
    // The power is limited before the hit points are worked out, and those then meet the same 2940
    // cap as the daily challenge row. The log line must quote the power passed in, not the
    // replacement.
    EXPECT_EQ(ship->power, 1000000);
    EXPECT_EQ(ship->max_hp, 2940);
    EXPECT_TRUE(world.logged_line("Ship::generate: power 2147483647 is out of range, using 1000000"));
}

TEST(Design, EveryHullIsMirroredWithEmptyEdgeColumnsAndMatchesItsImage) {
    ShipsWorld world;
    fill_varied_catalogue(world);
    for (int seed = 1; seed <= 12; ++seed) {
        for (int tier = 0; tier <= 3; ++tier) {
            // Seeding again for every tier makes each of the 48 hulls depend only on the seed and
            // tier in its trace, so a failing one can be rebuilt alone.
            DRandom::getInstance()->seed(seed);
            auto ship = Ship::generate(20 + seed * 40, world.level, tier, seed % 4);
            SCOPED_TRACE("seed " + std::to_string(seed) + " tier " + std::to_string(tier));
            // Cells per side: sizes 32, 64 and 128 give 8, 16 and 32.
            int w = ship->size_x / 4;
            int painted = 0;
            for (int j = 0; j < w; ++j) {
                EXPECT_EQ(Ship::get_pixel(ship, 0, j), Rgba8{});
                EXPECT_EQ(Ship::get_pixel(ship, w - 1, j), Rgba8{});
                for (int i = 0; i < w; ++i) {
                    // Column i must equal column w - 1 - i; on an 8-wide grid, 2 pairs with 5. The
                    // assertion stops at the first mismatch instead of reporting a whole broken
                    // hull cell by cell.
                    ASSERT_EQ(Ship::get_pixel(ship, i, j), Ship::get_pixel(ship, w - 1 - i, j));
                    painted += Ship::get_pixel(ship, i, j).a != 0;
                }
            }
            EXPECT_GT(painted, 0);
            // each cell is a 4 x 4 block of the image; the image is the texture
            int n = 5 * ship->size_x + 9;
            EXPECT_EQ(ship->image[n], Ship::get_pixel(ship, 9 / 4, 5 / 4));
            ASSERT_TRUE(ship->texture);
            EXPECT_EQ(ship->texture->width(), ship->size_x);
            EXPECT_TRUE(ship->texture->nearest());
            EXPECT_EQ(0, std::memcmp(ship->texture->pixels().data(), ship->image.data(), ship->image.size() * 4));
        }
    }
}

namespace {

// The seed whose design of the given style: the style is the draw after the six colour draws.
int seed_with_style(int style, int w) {
    // The search has no upper limit, so the style must be one that can be drawn for this width. It
    // leaves the generator wherever the search ended; callers seed again with the result.
    for (int seed = 1;; ++seed) {
        DRandom* random = DRandom::getInstance();
        random->seed(seed);
        // These draws are thrown away only to reach the style draw. Their number and ranges must
        // follow the design code, or the seed found gives another style.
        for (int i = 0; i < 6; ++i) random->getRand(75, 205);
        int drawn = random->getRand(0, 5);
        // On a 16-wide grid a drawn 0 counts as 4, so asking for style 0 with w 16 would never
        // return.
        if (w == 16 && drawn == 0) drawn = 4;
        if (drawn == style) return seed;
    }
}

// A ship with a level and a size but no cells, power or mounts set here. With max_weapons 0, a
// mount has to be auto-placed or forced, unless the test raises the limit.
std::shared_ptr<Ship> bare_hull(ShipsWorld& world, int size) {
    auto ship = std::make_shared<Ship>();
    ship->level = world.level;
    ship->size_x = ship->size_y = size;
    ship->max_weapons = 0;
    return ship;
}

}  // namespace

TEST(Design, StyleOneFillsTheMiddleRowOnlyOnTheWidestGrid) {
    ShipsWorld world;
    auto big = bare_hull(world, 128);
    DRandom::getInstance()->seed(seed_with_style(1, 32));
    Ship::design(big);
    // Size 128 gives 32 cells a side, and row 15 is 32 / 2 - 1. Columns 0 and 31 stay empty
    // because the edge columns are never painted.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Ship::get_pixel(big, i, 15).a != 0, i >= 1 && i <= 30) << "column " << i;

    auto small = bare_hull(world, 32);
    DRandom::getInstance()->seed(seed_with_style(1, 8));
    Ship::design(small);
    // On the 8-wide grid the matching row is 3. The two centre columns are left out, as the test
    // makes no claim about them.
    for (int i = 0; i < 8; ++i)
        if (i != 3 && i != 4) {
            EXPECT_EQ(Ship::get_pixel(small, i, 3).a, 0) << "column " << i;
        }
}

TEST(Design, TheSameSeedGivesTheSameShipByteForByte) {
    ShipsWorld world;
    fill_varied_catalogue(world);
    world.level->ship_names = {"Exception", "A", "B", "C", "D"};
    // Seeding directly before generate makes the result repeatable. All three ships share one
    // world, so a equal to b also shows that the first design leaves nothing behind that alters
    // the second.
    auto make = [&world](int seed) {
        DRandom::getInstance()->seed(seed);
        return Ship::generate(300, world.level, 0, 2);
    };
    auto a = make(77), b = make(77), c = make(78);
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->image, b->image);
    EXPECT_EQ(a->colors, b->colors);
    EXPECT_EQ(a->speed, b->speed);
    EXPECT_EQ(a->bonus_upgrades, b->bonus_upgrades);
    EXPECT_EQ(a->value, b->value);
    ASSERT_EQ(a->hardpoints.size(), b->hardpoints.size());
    for (size_t i = 0; i < a->hardpoints.size(); ++i) {
        EXPECT_EQ(a->hardpoints[i]->x, b->hardpoints[i]->x);
        EXPECT_EQ(a->hardpoints[i]->y, b->hardpoints[i]->y);
        EXPECT_EQ(a->hardpoints[i]->weapon_id, b->hardpoints[i]->weapon_id);
        EXPECT_EQ(a->hardpoints[i]->weapon->upgrade_level, b->hardpoints[i]->weapon->upgrade_level);
    }
    // A neighbouring seed must give a different hull; otherwise the equalities above would also
    // hold for a generator that ignored its seed.
    EXPECT_NE(a->image, c->image);
}

TEST(Design, AutoPlacedMountsAlternateSides) {
    ShipsWorld world(4);
    fill_varied_catalogue(world);
    auto ship = Ship::generate(10, world.level, 0, 1);
    while (ship->hardpoints.size() < 3) Ship::add_hardpoint(ship, 2, 0, 0, 0, true, false);
    for (int k = 0; k < 4; ++k) {
        // Read before the mount is added: with 3 mounts present the fourth must land at positive
        // x, with 4 the fifth must not.
        bool odd = ship->hardpoints.size() % 2 == 1;
        Ship::add_hardpoint(ship, 2, 0, 0, 0, true, false);  // beyond max_weapons: auto-placing forces
        auto& h = ship->hardpoints.back();
        EXPECT_EQ(h->x > 0, odd) << "mount " << ship->hardpoints.size();
        EXPECT_EQ(h->weapon_id, 2);
        EXPECT_TRUE(h->weapon->type);  // forced mounts load at once
        // Mount positions are measured from the hull's centre, cells from a corner. For size 32, x
        // 6 gives 8 / 4 + 4 - 1 = column 5, and x -6 gives column 2, its mirror. Rows count
        // against y, hence the subtraction.
        int column = (h->x + 2) / 4 + ship->size_x / 8 - 1;
        int row = ship->size_y / 8 - 1 - (h->y + 2) / 4;
        EXPECT_EQ(Ship::get_pixel(ship, column, row), ship->mount_color);
    }
    // The design has at most 2 mounts, the first loop brings it to exactly 3, and the four checked
    // ones make 7.
    EXPECT_EQ(ship->hardpoints.size(), 7u);

    auto empty = bare_hull(world, 32);
    empty->colors.assign(64, Rgba8{});
    Ship::add_hardpoint(empty, 2, 0, 0, 0, true, false);
    EXPECT_TRUE(empty->hardpoints.empty());  // no solid cell, no mount
}

TEST(Design, MountsBeyondTheBudgetAreRefusedUnlessForced) {
    ShipsWorld world;
    fill_varied_catalogue(world);
    auto ship = bare_hull(world, 32);
    ship->max_weapons = 1;
    Ship::add_hardpoint(ship, 3, 1, -6, 2, false, false);
    Ship::add_hardpoint(ship, 3, 1, 6, 2, false, false);
    ASSERT_EQ(ship->hardpoints.size(), 1u);
    EXPECT_EQ(ship->hardpoints[0]->x, -6);
    EXPECT_EQ(ship->hardpoints[0]->weapon->type_id, 3);
    EXPECT_EQ(ship->hardpoints[0]->weapon->upgrade_level, 1);
    // The links back from weapon to mount and from mount to ship are weak, so they must be locked
    // before comparing; they own nothing.
    EXPECT_EQ(ship->hardpoints[0]->weapon->hardpoint.lock(), ship->hardpoints[0]);
    EXPECT_EQ(ship->hardpoints[0]->ship.lock(), ship);
    // The last argument lifts the limit: the same mount that was just refused is now added.
    Ship::add_hardpoint(ship, 3, 1, 6, 2, false, true);
    EXPECT_EQ(ship->hardpoints.size(), 2u);
}

TEST(Design, ClonesCopyTheDesignAndOnlyOwnTexturesBuildOne) {
    ShipsWorld world(9);
    fill_varied_catalogue(world);
    auto original = Ship::generate(200, world.level, 2, 3);
    // Values unlike a new ship's, so that a field the clone copies can be told from one it leaves
    // at its default.
    original->point_index = 3;
    original->path_target = Vec2f(5, 6);
    original->vx = 70;
    original->x = 300;

    auto own = original->clone(-1);
    ASSERT_TRUE(own->sprite);
    EXPECT_NE(own->texture, original->texture);
    EXPECT_EQ(own->image, original->image);
    EXPECT_EQ(own->colors, original->colors);
    EXPECT_EQ(own->max_hp, original->max_hp);
    EXPECT_EQ(own->speed, original->speed);
    EXPECT_EQ(own->value, original->value);
    EXPECT_EQ(own->point_index, 3);
    EXPECT_EQ(own->path_target, Vec2f(5, 6));
    EXPECT_EQ(own->vx, 70);
    EXPECT_EQ(own->rotation, 180);
    // The ship's rotation and its sprite's are separate values, and a clone has to set both.
    EXPECT_EQ(own->sprite->getRotation(), 180);
    EXPECT_EQ(own->level, world.level);
    EXPECT_EQ(own->x, 0);  // position, name, colours and bonus are not copied
    EXPECT_EQ(own->name, "");
    EXPECT_EQ(own->body_color, Rgba8{});
    EXPECT_EQ(own->bonus_upgrades, 2);
    ASSERT_EQ(own->hardpoints.size(), original->hardpoints.size());
    for (size_t i = 0; i < own->hardpoints.size(); ++i) {
        // Mounts are copied as new objects tied to the clone, so changing one ship's mounts leaves
        // the other's alone.
        EXPECT_NE(own->hardpoints[i], original->hardpoints[i]);
        EXPECT_EQ(own->hardpoints[i]->ship.lock(), own);
        EXPECT_EQ(own->hardpoints[i]->x, original->hardpoints[i]->x);
        EXPECT_EQ(own->hardpoints[i]->weapon_id, original->hardpoints[i]->weapon_id);
        EXPECT_EQ(own->hardpoints[i]->weapon->upgrade_level, original->hardpoints[i]->weapon->upgrade_level);
    }

    // An index of 0 or more is kept as template_index here, and the clone comes without image or
    // sprite. It cannot be drawn until initSprite hands it a texture, which it then shares with
    // the original.
    auto shared = original->clone(2);
    EXPECT_EQ(shared->template_index, 2);
    EXPECT_FALSE(shared->sprite);
    EXPECT_TRUE(shared->image.empty());
    shared->initSprite(original->texture);
    ASSERT_TRUE(shared->sprite);
    EXPECT_EQ(shared->sprite->getTexture(), original->texture);
}

TEST(Design, PickWeaponStaysWithinThePowerBudget) {
    ShipsWorld world;
    auto ship = bare_hull(world, 32);
    ship->power = 40;
    // The fallback 0 is also a valid index, so a caller cannot tell "nothing found" from "the
    // first weapon".
    EXPECT_EQ(Ship::pick_weapon(ship), 0);  // empty catalogue
    fill_varied_catalogue(world);
    // The pick is random, hence many tries; power 40 plus the margin of 5 gives 45.
    for (int i = 0; i < 200; ++i) EXPECT_LE(world.level->weapon_types[Ship::pick_weapon(ship)]->power, 45);
    ship->power = 1;
    // Power 1 allows weapons up to 6, and raising the first type to 100 puts it out of reach too.
    world.level->weapon_types[0]->power = 100;
    // Emptied so that the comparison below sees only the output of the next pick.
    world.printed.str("");
    EXPECT_EQ(Ship::pick_weapon(ship), 0);  // nothing qualifies
    EXPECT_EQ(world.printed.str(), "Picking\n");
    ship->level.reset();
    EXPECT_EQ(Ship::pick_weapon(ship), 0);
}

TEST(Design, CellsOutsideTheGridAreEmptyAndIgnored) {
    ShipsWorld world;
    auto ship = bare_hull(world, 32);
    ship->colors.assign(64, Rgba8{});
    // One step beyond each side of the 8 x 8 grid, where valid coordinates run from 0 to 7.
    for (auto [x, y] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 8}}) {
        Ship::set_pixel(ship, x, y, Rgba8{1, 2, 3, 255});
        EXPECT_FALSE(Ship::pixel(ship, x, y));
        EXPECT_EQ(Ship::get_pixel(ship, x, y), Rgba8{});
    }
    // Each coordinate needs its own bounds check: (0, 8) would otherwise become index 0 * 8 + 8 =
    // 8, a real cell belonging to (1, 0).
    EXPECT_EQ(ship->colors, std::vector<Rgba8>(64));
    Ship::set_pixel(ship, 2, 5, Rgba8{1, 2, 3, 255});
    EXPECT_TRUE(Ship::pixel(ship, 2, 5));
    // Cells are stored column by column, so (2, 5) is index 21, unlike the image, which is stored
    // by rows.
    EXPECT_EQ(ship->colors[2 * 8 + 5], (Rgba8{1, 2, 3, 255}));
    Ship::set_pixel(ship, 2, 5, Rgba8{1, 2, 3, 200});
    EXPECT_FALSE(Ship::pixel(ship, 2, 5));  // glass is painted but not solid
}
