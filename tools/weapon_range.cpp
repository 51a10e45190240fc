// Fires every shipped weapon at its top level from the player's ship for two seconds, against three
// sturdy targets, and writes the frames side by side (half size, in catalogue order, 9 per row).
// Usage: halcyra_weapon_range [out.png]
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

constexpr int field_w = 480, field_h = 800, per_row = 9;

// A software version of what the desktop backend draws: nearest-neighbour quads, tinted and blended.
class Canvas {
public:
    std::vector<uint8_t> pixels = backdrop();

    // Commands are painted in list order, so later quads cover earlier ones. Anything that is not
    // a quad with a filled texture is skipped.
    void draw(const engine::DrawList& list) {
        for (const auto& c : list.commands())
            if (c.kind == engine::DrawCommand::Kind::Quad && c.texture && !c.texture->empty()) quad(c);
    }

private:
    static std::vector<uint8_t> backdrop() {
        std::vector<uint8_t> p(field_w * field_h * 4, 12);
        for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
        return p;
    }

    // Works backwards from the screen: each pixel in the quad's bounding box is mapped through the
    // inverse transform to find its texel, so rotated or enlarged quads get no holes.
    void quad(const engine::DrawCommand& c) {
        engine::Rect local{0, 0, c.src.width, c.src.height};
        engine::Rect area = c.transform.applyToRect(local);
        engine::Affine back = c.transform.inverse();
        // The + 1 takes in a partly covered last pixel: a maxX of 10.5 gives x1 = 11, so pixel 10
        // is still tested. A quad wholly off the field leaves an empty range.
        int x0 = std::max(0, static_cast<int>(area.minX())), x1 = std::min(field_w, static_cast<int>(area.maxX()) + 1);
        int y0 = std::max(0, static_cast<int>(area.minY())), y1 = std::min(field_h, static_cast<int>(area.maxY()) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                engine::Vec2f p = back.apply({x + 0.5f, y + 0.5f});
                // The bounding box of a rotated quad has corners outside the quad itself, and
                // these are dropped here.
                if (p.x < 0 || p.y < 0 || p.x >= c.src.width || p.y >= c.src.height) continue;
                // Local y grows upwards while texture rows run downwards: with src.y 0 and height
                // 32, p.y = 0.5 lands on row 31.
                int tx = static_cast<int>(c.src.x + p.x), ty = static_cast<int>(c.src.y + c.src.height - p.y);
                blend(x, y, c, tx, ty);
            }
    }

    void blend(int x, int y, const engine::DrawCommand& c, int tx, int ty) {
        const engine::Texture& t = *c.texture;
        if (tx < 0 || ty < 0 || tx >= t.width() || ty >= t.height()) return;
        const uint8_t* s = &t.pixels()[static_cast<size_t>((ty * t.width() + tx) * 4)];
        // Field y also grows upwards but the image is stored top row first, so y = 0 is written to
        // row 799.
        uint8_t* d = &pixels[static_cast<size_t>(((field_h - 1 - y) * field_w + x) * 4)];
        int a = s[3] * c.color.a / 255;
        const uint8_t tint[3] = {c.color.r, c.color.g, c.color.b};
        // The texel is tinted first, then blended: 200 tinted by 128 is 100, and at a = 128 over
        // 12 it becomes (12800 + 1524) / 255 = 56.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * tint[k] / 255 * a + d[k] * (255 - a)) / 255);
        d[3] = 255;
    }
};

std::shared_ptr<Ship> target(const std::shared_ptr<Level>& level, float x, float y) {
    auto ship = Ship::generate(60, level, 1, 0);  // a rammer: it never shoots back
    ship->x = x;
    ship->y = y;
    ship->max_hp = ship->hp = 100000000;
    ship->init(level, true);
    // The level's list shares ownership, so the target lives on although fire_range ignores the
    // returned pointer.
    level->ships.push_back(ship);
    return ship;
}

// Clears what the previous weapon left, plays one scene and returns its last frame. Bullets and
// particles stay in the level afterwards because main counts them for the legend.
std::vector<uint8_t> fire_range(const std::shared_ptr<Level>& level, const std::shared_ptr<engine::Node>& layer,
                                int id) {
    level->cleanup(true);
    DRandom::getInstance()->seed(id + 1);
    auto player = Ship::generate(10, level, 0, 1);
    // The generated weapons go, so that only the two mounts of the weapon under test are fired.
    player->hardpoints.clear();
    player->bonus_upgrades = 0;
    Ship::add_hardpoint(player, id, 99, -6, 4, false, true);  // the level clamps to the top
    Ship::add_hardpoint(player, id, 99, 6, 4, false, true);
    player->x = 240;
    player->y = 160;
    level->player = player;
    player->init(level, true);
    player->load(true);
    for (auto [x, y] : {std::pair{110.0f, 620.0f}, {240.0f, 700.0f}, {370.0f, 620.0f}}) target(level, x, y);
    // 120 steps of 1/60 s make the two seconds. Firing follows the tick, so shots from the last
    // pass have not been stepped when the frame is drawn.
    for (int frame = 0; frame < 120; ++frame) {
        level->tick(1.0f / 60, false);
        player->fire();
    }
    engine::DrawList list;
    engine::collectScene(layer, list);
    Canvas canvas;
    canvas.draw(list);
    level->player.reset();
    return canvas.pixels;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "weapon_range.png";
    std::ostringstream quiet;
    engine::setOutStream(&quiet);
    engine::setLogSink([](const std::string&) {});
    engine::files().setSearchPaths({std::string(HALCYRA_SOURCE_ROOT) + "/assets", HALCYRA_SOURCE_ROOT});

    auto level = std::make_shared<Level>();
    auto layer = engine::Node::create();
    // The scene gets a bare pointer while the local layer owns the node, so layer must outlive
    // every use of the link.
    level->scene.layer = layer.get();
    level->load_weapons();
    int count = static_cast<int>(level->weapon_types.size());
    // Rounds up: 20 weapons give (20 + 8) / 9 = 3 rows.
    int rows = (count + per_row - 1) / per_row;
    // At least one row is kept so that an empty catalogue still yields an image with some height.
    int tile_w = field_w / 2, tile_h = field_h / 2, sheet_w = per_row * (tile_w + 4),
        sheet_h = std::max(1, rows) * (tile_h + 4);
    std::vector<uint8_t> sheet(static_cast<size_t>(sheet_w * sheet_h * 4), 90);
    std::ostringstream legend;
    for (int id = 0; id < count; ++id) {
        auto frame = fire_range(level, layer, id);
        // Weapon 10 sits in column 1 of row 1, at left 244 and top 404.
        int left = (id % per_row) * (tile_w + 4), top = (id / per_row) * (tile_h + 4);
        // Halves the frame by taking every second pixel of every second row, without averaging:
        // tile pixel (5, 3) comes from frame pixel (10, 6).
        for (int y = 0; y < tile_h; ++y)
            for (int x = 0; x < tile_w; ++x)
                std::copy_n(&frame[static_cast<size_t>(((2 * y) * field_w + 2 * x) * 4)], 4,
                            &sheet[static_cast<size_t>(((top + y) * sheet_w + left + x) * 4)]);
        auto& type = *level->weapon_types[static_cast<size_t>(id)];
        // The counts must be read now, since the next fire_range call starts with a cleanup.
        legend << id << ": " << type.name << " (top level "
               << std::min(type.max_upgrades, static_cast<int>(type.upgrades.size())) << ", " << level->bullets.size()
               << " bullets, " << level->particles.size() << " particles after 2 s)\n";
    }
    level->release();
    // Locals die in reverse order, so layer goes before level does; clearing the link keeps the
    // level from holding a dead pointer.
    level->scene.layer = nullptr;
    engine::setOutStream(nullptr);
    engine::setLogSink(nullptr);
    if (!engine::writePNG(out, sheet.data(), sheet_w, sheet_h)) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    std::cout << legend.str() << "wrote " << out << "\n";
    return 0;
}
