/*
 * Loads weapon and name data through the level from small JSON texts written to disk, then
 * compares the resulting records, the printed text and the log lines with exact expectations. The
 * fixture points both the process-wide file search path and the working directory at a private
 * temporary tree, and restores them afterwards, because later tests in the same process share that
 * state. Each case follows the same order: write the text, call a load method, inspect the level.
 * The last test instead loads the catalogue from the source tree and checks its contents against
 * limits and a table of bullet pictures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <json/json.h>

#include "engine/Files.h"
#include "engine/Platform.h"
#include "ships/BulletType.h"
#include "ships/WeaponType.h"
#include "ships/WeaponUpgrade.h"
#include "support/ShipsWorld.h"
#include "world/Level.h"

namespace fs = std::filesystem;

namespace {

// A data directory of its own, with "data/<file>" holding `text`.
class CatalogueFiles : public ::testing::Test {
protected:
    // The process id keeps two test processes running at the same time from writing into each
    // other's files. Tests within one process reuse the name, which works because TearDown deletes
    // the tree.
    fs::path dir = fs::temp_directory_path() / ("halcyra_catalogue_" + std::to_string(::getpid()));
    ShipsWorld world;

    // Member initialisers run before SetUp, so this captures the directory the test started in.
    // Moving it after the change of directory would make TearDown return to the temporary tree.
    fs::path previous_dir = fs::current_path();

    // A name nobody resolves is read relative to the working directory: make that ours too.
    void SetUp() override {
        fs::create_directories(dir / "data");
        fs::current_path(dir);
        engine::files().setSearchPaths({dir.string()});
    }
    // The working directory is moved out before the tree is deleted, since some platforms refuse
    // to remove a directory that is in use.
    void TearDown() override {
        engine::files().setSearchPaths({});
        fs::current_path(previous_dir);
        fs::remove_all(dir);
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and a
    // load on the next line sees the whole text. Binary mode keeps the bytes exactly as given.
    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir / "data" / file, std::ios::binary) << text;
    }
    // The absolute name as the search path resolves it, which is the form the log uses when a file
    // was found.
    std::string full(const std::string& file) const { return (dir / "data" / file).string(); }
};

}  // namespace

// One record with nearly all members set to distinct values, so a member read into the wrong field
// shows up. The second bullet and the second upgrade leave members out to pin what absence gives.
TEST_F(CatalogueFiles, ReadsEveryMemberWithTheLenientRules) {
    write("weapons.json", R"({"weapons": [{"id": 0, "power": 7, "name": "Pea", "full_name": "Pea Shooter",
        "description": "Small.", "max_upgrades": 2, "cost": 40, "aim": 1,
        "upgrades": [{"id": 0, "cost": 5, "cooldown": 0.25, "bullets": [
            {"angle": 12.9, "angle_max": 4.5, "angle_min": -3, "speed": 30000, "arc": 3, "arc_delay": 0.2,
             "rotate": 1, "track": 1, "track_frequency": 0.5, "trail": 1, "trail_color": [255, 128],
             "trail_color_variation": [1, 2, 3], "explode": 1, "explode_radius": 16,
             "explode_color": [9, 8, 7], "damage": 25, "file": "x.png", "passthrough": 1,
             "size_x": 4, "size_y": 6, "offset_x": 8, "offset_y": 2, "width": 4, "height": 6, "layer": 2},
            {"arc": 0}]},
          {"id": 1, "bullets": [{}]}]}]})");
    world.level->load_weapons();

    ASSERT_EQ(world.level->weapon_types.size(), 1u);
    EXPECT_EQ(world.level->weapon_type_count, 1);
    auto& w = *world.level->weapon_types[0];
    EXPECT_EQ(w.power, 7);
    EXPECT_EQ(w.name, "Pea");
    EXPECT_EQ(w.full_name, "Pea Shooter");
    EXPECT_EQ(w.description, "Small.");
    EXPECT_EQ(w.max_upgrades, 2);
    EXPECT_EQ(w.cost, 40);
    EXPECT_EQ(w.aim, 1);
    ASSERT_EQ(w.upgrades.size(), 2u);
    EXPECT_EQ(w.upgrades[0]->cost, 5);
    EXPECT_FLOAT_EQ(w.upgrades[0]->cooldown, 0.25f);
    EXPECT_FLOAT_EQ(w.upgrades[1]->cooldown, 0.0f);  // missing: 0, not the record's 1.0

    auto& b = *w.upgrades[0]->bullets[0];
    EXPECT_EQ(b.angle, 12);  // a real given for an int is truncated
    EXPECT_FLOAT_EQ(b.angle_max, 4.5f);
    EXPECT_FLOAT_EQ(b.angle_min, -3.0f);
    EXPECT_EQ(b.speed, 30000);
    EXPECT_EQ(b.arc, 3);
    EXPECT_FLOAT_EQ(b.arc_delay, 0.2f);
    EXPECT_FLOAT_EQ(b.track_frequency, 0.5f);
    // The array has only two numbers, 255 and 128, so the third component comes out as 0.
    EXPECT_EQ(b.trail_color, Vec3f(255, 128, 0));
    EXPECT_EQ(b.trail_color_variation, Vec3f(1, 2, 3));
    EXPECT_EQ(b.explode_radius, 16);
    EXPECT_EQ(b.explode_color, Vec3f(9, 8, 7));
    EXPECT_EQ(b.damage, 25);
    EXPECT_EQ(b.file, "x.png");
    EXPECT_EQ(b.passthrough, 1);
    EXPECT_EQ(b.size_y, 6);
    EXPECT_EQ(b.offset_x, 8);
    EXPECT_EQ(b.height, 6);
    EXPECT_EQ(b.layer, 2);

    // absent members overwrite the record defaults with 0, except arc and arc_delay
    auto& empty = *w.upgrades[0]->bullets[1];
    EXPECT_EQ(empty.arc, 0);
    EXPECT_FLOAT_EQ(empty.lifetime, 0.0f);
    EXPECT_EQ(empty.damage, 0);
    EXPECT_EQ(empty.speed, 0);
    EXPECT_FLOAT_EQ(empty.rotate_delay, 0.0f);
    EXPECT_FLOAT_EQ(empty.trail_size_max, 0.0f);
    // This bullet is an empty object, so unlike the one above its arc was never given, and it
    // still has to read 0.
    EXPECT_EQ(w.upgrades[1]->bullets[0]->arc, 0);

    // An exact match on the whole output also proves that no out-of-order or parse message was
    // printed.
    EXPECT_EQ(world.printed.str(), "Max weapons: 1\n");
    // The first three log lines are compared in sequence: the announcement, the name asked for,
    // then the name it resolved to. Taking them needs at least three lines in the log.
    std::vector<std::string> head(world.logged.begin(), world.logged.begin() + 3);
    EXPECT_EQ(head, (std::vector<std::string>{"Loading weapons", "data/weapons.json", full("weapons.json")}));
    EXPECT_TRUE(world.logged_line("Parsing"));
    EXPECT_TRUE(world.logged_line("Parsed"));
}

TEST_F(CatalogueFiles, ReportsOutOfOrderEntriesAndKeepsFileOrder) {
    std::string upgrades;
    // Gives the upgrades the ids 0, 1, 2, 3, 5, so only the one at index 4 disagrees with its
    // position.
    for (int j = 0; j < 5; ++j)
        upgrades += std::string(j ? "," : "") + "{\"id\": " + std::to_string(j == 4 ? 5 : j) + "}";
    std::string weapons;
    for (int i = 0; i < 8; ++i) {
        // Gives the weapons the ids 0, 1, 3, 3, 4, 5, 6, 7. Index 2 is the only mismatch, and id 3
        // appears twice.
        int id = i == 2 ? 3 : i;
        // Only weapon 7 carries upgrades, so the 7 in the expected upgrade message can be told
        // apart from the upgrade's own index 4.
        weapons += std::string(i ? "," : "") + "{\"id\": " + std::to_string(id) + ", \"upgrades\": [" +
                   (i == 7 ? upgrades : "") + "]}";
    }
    write("weapons.json", "{\"weapons\": [" + weapons + "]}");
    world.level->load_weapons();

    ASSERT_EQ(world.level->weapon_types.size(), 8u);
    EXPECT_EQ(world.level->weapon_types[2]->id, 3);
    // The repeated id is kept rather than merged. It matches its index, so it causes no message of
    // its own.
    EXPECT_EQ(world.level->weapon_types[3]->id, 3);
    EXPECT_EQ(world.level->weapon_types[7]->upgrades[4]->id, 5);
    EXPECT_EQ(world.printed.str(),
              "Max weapons: 8\n"
              "Weapons data out of order 3 vs 2\n"
              "Weapon upgrade data out of order (7): 5 vs 4\n");
}

// An empty list is valid data: the count is still printed, unlike in the cases where the file
// cannot be read.
TEST_F(CatalogueFiles, EmptyArrayGivesAnEmptyCatalogue) {
    write("weapons.json", R"({"weapons": []})");
    world.level->load_weapons();
    EXPECT_TRUE(world.level->weapon_types.empty());
    EXPECT_EQ(world.printed.str(), "Max weapons: 0\n");
}

TEST_F(CatalogueFiles, ZeroBytesOrNoFileLeaveTheCatalogueEmpty) {
    write("weapons.json", "");
    world.level->load_weapons();
    EXPECT_TRUE(world.level->weapon_types.empty());
    // The empty file exists, so it resolves and the message carries the full path. Below, with the
    // file gone, the message carries the unresolved relative name.
    EXPECT_TRUE(world.logged_line("debug cannot read from file " + full("weapons.json")));
    EXPECT_EQ(world.printed.str(), "");

    fs::remove(dir / "data" / "weapons.json");
    // Drops the lines of the first load, so the check below can only be met by the second one.
    world.logged.clear();
    world.level->load_weapons();
    EXPECT_TRUE(world.level->weapon_types.empty());
    EXPECT_TRUE(world.logged_line("debug cannot read from file data/weapons.json"));
}

TEST_F(CatalogueFiles, InvalidJsonPrintsTheParserMessages) {
    // The doubled comma breaks the syntax inside the first weapon, and nothing of the list may be
    // kept from such a file.
    write("weapons.json", R"({"weapons": [ {"id": 0,, }])");
    world.level->load_weapons();
    EXPECT_TRUE(world.level->weapon_types.empty());
    std::string out = world.printed.str();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The rest of the parser's wording is left open.
    EXPECT_EQ(out.rfind("Failed to parse weapons data\n* Line 1", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
}

TEST_F(CatalogueFiles, MembersOfTheWrongTypeAreLoggedAndReadAsZero) {
    write("weapons.json", R"({"weapons": [7, {"id": 1, "name": [1], "cost": "cheap", "max_upgrades": 1e12,
        "upgrades": {"id": 0}}, {"id": 2, "upgrades": [{"id": 0, "bullets": [{"damage": "lots",
        "trail_color": 5, "speed": true}]}]}]})");
    world.level->load_weapons();
    ASSERT_EQ(world.level->weapon_types.size(), 3u);
    // The bare 7 still takes up slot 0 as a zeroed weapon, which keeps the following entries at
    // their file positions and makes the indexes in the log lines match.
    EXPECT_EQ(world.level->weapon_types[0]->id, 0);
    EXPECT_EQ(world.level->weapon_types[1]->name, "");
    EXPECT_EQ(world.level->weapon_types[1]->cost, 0);
    // 1e12 does not fit an int and is clamped to the largest one instead of wrapping.
    EXPECT_EQ(world.level->weapon_types[1]->max_upgrades, INT_MAX);
    EXPECT_TRUE(world.level->weapon_types[1]->upgrades.empty());
    auto& b = *world.level->weapon_types[2]->upgrades[0]->bullets[0];
    EXPECT_EQ(b.damage, 0);
    // A boolean counts as a number here: true reads as 1, whereas the text given for damage reads
    // as 0 and is logged.
    EXPECT_EQ(b.speed, 1);
    EXPECT_EQ(b.trail_color, Vec3f());
    EXPECT_TRUE(world.logged_line("weapons[0] is not an object"));
    EXPECT_TRUE(world.logged_line("weapons[1]: 'cost' is not a number"));
    EXPECT_TRUE(world.logged_line("weapons[1]: 'upgrades' is not an array"));
    EXPECT_TRUE(world.logged_line("weapons[2].upgrades[0].bullets[0]: 'damage' is not a number"));
}

TEST_F(CatalogueFiles, NamesAreAppendedAfterTheBuiltInOne) {
    // The number 4 is skipped without leaving a gap, so the names on either side of it end up next
    // to each other.
    write("names.json", R"(["Kestrel", 4, "Moth"])");
    world.level->load_names();
    EXPECT_EQ(world.level->ship_names, (std::vector<std::string>{"Exception", "Kestrel", "Moth"}));
}

TEST_F(CatalogueFiles, BadNamesFilesLeaveOnlyTheBuiltInName) {
    // No file has been written yet, so this is the missing-file case. Cut-off JSON and an object
    // in place of an array follow on the same level, so a name leaking in from any of the three
    // loads would show at the end.
    world.level->load_names();
    EXPECT_TRUE(world.logged_line("debug cannot read from file data/names.json"));
    write("names.json", "[\"a\",");
    world.level->load_names();
    EXPECT_EQ(world.printed.str().rfind("Failed to parse names data\n", 0), 0u);
    write("names.json", R"({"names": ["a"]})");
    world.level->load_names();
    EXPECT_EQ(world.level->ship_names, std::vector<std::string>{"Exception"});
}

namespace {

// Collects the picture rectangles as x, y, w, h. The set gives a quick lookup by all four numbers
// at once, so a bullet must match a whole rectangle and not just its corner. Text that cannot be
// parsed makes the extraction throw, which fails the test.
std::set<std::vector<int>> bullet_pictures(const std::string& path) {
    std::ifstream in(path);
    Json::Value table;
    in >> table;
    std::set<std::vector<int>> pictures;
    for (const auto& p : table["pictures"])
        pictures.insert({p["x"].asInt(), p["y"].asInt(), p["w"].asInt(), p["h"].asInt()});
    return pictures;
}

}  // namespace

// The catalogue the game ships with must keep the promises the ship, shop and boost code rely on.
TEST(ShippedCatalogue, MeetsTheCatalogueRequirements) {
    std::string root = HALCYRA_SOURCE_ROOT;
    // The skip returns from the test at once, before the search path is touched.
    if (!fs::exists(root + "/data/weapons.json")) GTEST_SKIP() << "data/weapons.json is not in this tree yet";
    ShipsWorld world;
    engine::files().setSearchPaths({root});
    world.level->load_weapons();
    // This test has no fixture to clean up after it, so the shared search path is emptied as soon
    // as the load is done.
    engine::files().setSearchPaths({});

    EXPECT_EQ(world.printed.str().find("out of order"), std::string::npos) << world.printed.str();
    auto& types = world.level->weapon_types;
    // The size checks are fatal because the lines below index weapon 14 and its upgrade 8, which
    // would read past the end of a shorter list.
    ASSERT_GE(types.size(), 17u);
    ASSERT_GE(types[14]->upgrades.size(), 9u);
    EXPECT_FALSE(types[14]->upgrades[8]->bullets.empty());
    auto pictures = bullet_pictures(root + "/tools/bullet_sprites.json");
    for (auto& type : types) {
        SCOPED_TRACE("weapon " + std::to_string(type->id) + " " + type->name);
        EXPECT_GE(type->max_upgrades, 1);
        // A limit above the number of listed upgrades would promise levels that have no data. With
        // a limit of 5 the top level is 4, so five entries are needed.
        EXPECT_LE(type->max_upgrades, static_cast<int>(type->upgrades.size()));
        for (auto& upgrade : type->upgrades) {
            EXPECT_FALSE(upgrade->bullets.empty()) << "upgrade " << upgrade->id;
            for (auto& b : upgrade->bullets) {
                // Offset and size must equal one known picture exactly. A mismatch of a single
                // pixel fails, and the message names the upgrade and the offset.
                EXPECT_TRUE(pictures.count({b->offset_x, b->offset_y, b->width, b->height}))
                    << "upgrade " << upgrade->id << " picture " << b->offset_x << "," << b->offset_y;
                EXPECT_GE(b->angle_max, 0);
                EXPECT_GE(b->explode_radius, 0);
            }
        }
    }
}
