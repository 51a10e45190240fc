#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "engine/headless/Headless.h"
#include "formations/Path.h"
#include "formations/PathPoint.h"
#include "formations/PathShip.h"
#include "formations/PathType.h"
#include "formations/Wave.h"
#include "ships/Ship.h"
#include "world/Level.h"

// The formations the game ships: what play needs of the catalogue, and every formation flown
// headless from its first ship to the end of the wave.
namespace {

constexpr float frame = 1.0f / 60;
constexpr int wave_limit = 60 * 300;  // no formation may take five minutes
constexpr int stuck_limit = 60 * 60;  // a minute at one point beyond its pause is a stuck ship

bool inside_field(Vec2f p) { return p.x >= 0 && p.x <= 480 && p.y >= 0 && p.y <= 800; }

class ShippedPaths : public ::testing::Test {
protected:
    engine::headless::HeadlessPlatform platform{{HALCYRA_SOURCE_ROOT}};
    std::shared_ptr<Level> level = std::make_shared<Level>();

    void SetUp() override {
        level->load_weapons();
        level->load_paths();
        ASSERT_GT(level->path_type_count, 0) << "data/path.json did not load";
    }
    ~ShippedPaths() override { level->release(); }

    // Flies `type` alone at the first wave that may choose it; returns what went wrong, or "".
    std::string fly(const PathType& type);
};

std::string ShippedPaths::fly(const PathType& type) {
    level->cleanup(true);
    level->spawned = 0;
    level->wave_id = std::max(1, type.power);
    level->waves = type.type == 1 ? level->wave_id : level->wave_id + 10;
    auto wave = std::make_shared<Wave>();
    wave->level = level;
    wave->power = level->wave_id;
    wave->kind = type.type;
    wave->path = std::make_shared<Path>();
    wave->path->wave = wave;
    wave->path->init(level, type.index);
    level->wave = wave;
    wave->init(level);

    struct Progress {
        int point_index;
        int since;  // frame at which the ship came to this point
    };
    std::map<Ship*, Progress> progress;
    for (int f = 0; f < wave_limit; ++f) {
        level->tick(frame, false);
        if (wave->over()) return "";
        for (auto& ship : level->ships) {
            if (!ship->active) continue;
            const PathShip& group = *ship->path_ship;
            // the player would shoot a ship that circles for good; one full round shows it flies
            if (group.repeat && ship->point_index > static_cast<int>(group.path.size())) {
                ship->die(false);
                continue;
            }
            Progress& p = progress.try_emplace(ship.get(), Progress{ship->point_index, f}).first->second;
            if (p.point_index != ship->point_index) p = {ship->point_index, f};
            float pause = group.point(ship->point_index) ? group.point(ship->point_index)->delay : 0;
            if (f - p.since > stuck_limit + static_cast<int>(pause * 60)) {
                std::ostringstream report;
                report << "ship " << ship->id << " of group " << ship->path_id << " stuck at point "
                       << ship->point_index << " near (" << ship->x << ", " << ship->y << ")";
                return report.str();
            }
        }
    }
    return "the wave never ends";
}

TEST_F(ShippedPaths, MeetWhatPlayNeeds) {
    EXPECT_EQ(level->path_type_count, static_cast<int>(level->path_types.size()));
    bool opener = false, finale = false;
    for (auto& type : level->path_types) {
        SCOPED_TRACE(type->name);
        opener |= type->type == 0 && type->power <= 1;
        finale |= type->type == 1 && type->power <= 4;
        EXPECT_EQ(type->name.rfind("Unknown #", 0), std::string::npos) << "every formation has a name";
        EXPECT_NE(type->author, "Vask") << "every formation names its author";
        EXPECT_TRUE(type->type == 0 || type->type == 1);
        EXPECT_FALSE(type->ships.empty());
        for (auto& group : type->ships) {
            SCOPED_TRACE(group->index);
            ASSERT_FALSE(group->path.empty()) << "every group has a point";
            EXPECT_FALSE(inside_field(group->path.front()->point)) << "ships enter from outside the field";
            if (!group->repeat) {
                EXPECT_FALSE(inside_field(group->path.back()->point)) << "and leave it at the end";
            }
        }
    }
    EXPECT_TRUE(opener) << "the first wave needs a type-0 formation of power 1 or lower";
    EXPECT_TRUE(finale) << "the first stage's last wave needs a type-1 formation of power 4 or lower";
}

TEST_F(ShippedPaths, EveryFormationFliesToTheEndOfItsWave) {
    for (auto& type : level->path_types) EXPECT_EQ(fly(*type), "") << type->name;
}

}  // namespace
