// Writes a contact sheet of generated ships: one row per tier (0 to 3), ten seeds per row, each
// ship scaled to a 128 x 128 box. Usage: halcyra_ship_sheet [out.png] [first seed]
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Texture.h"
#include "ships/Ship.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

constexpr int box = 128, gap = 8, columns = 10, rows = 4;
// Each cell carries one gap and the extra one closes the far edge, so the sheet is 10 * 136 + 8 =
// 1368 wide and 4 * 136 + 8 = 552 high.
constexpr int width = columns * (box + gap) + gap, height = rows * (box + gap) + gap;

void blit(std::vector<uint8_t>& sheet, const Ship& ship, int left, int top) {
    // A ship 32 pixels wide gets zoom 4, so x / zoom runs from 0 to 31 and each ship pixel becomes
    // a 4 x 4 block.
    int zoom = box / ship.size_x;
    for (int y = 0; y < box; ++y) {
        for (int x = 0; x < box; ++x) {
            const Rgba8& c = ship.image[static_cast<size_t>((y / zoom) * ship.size_x + x / zoom)];
            if (c.a == 0) continue;
            uint8_t* p = &sheet[static_cast<size_t>(((top + y) * width + left + x) * 4)];
            // glass is drawn over the backdrop as the game would blend it
            for (int k = 0; k < 3; ++k) {
                uint8_t channel = k == 0 ? c.r : (k == 1 ? c.g : c.b);
                // With channel 200, alpha 128 and backdrop 24 this gives (25600 + 3048) / 255 =
                // 112. The sheet's own alpha keeps the 255 that main filled in.
                p[k] = static_cast<uint8_t>((channel * c.a + p[k] * (255 - c.a)) / 255);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "ship_sheet.png";
    int first_seed = argc > 2 ? std::atoi(argv[2]) : 1;
    std::ostringstream quiet;  // the generator's debug lines are not this tool's output
    engine::setOutStream(&quiet);
    engine::setLogSink([](const std::string&) {});
    engine::files().setSearchPaths({HALCYRA_SOURCE_ROOT});

    auto level = std::make_shared<Level>();
    level->load_weapons();
    level->load_names();
    std::vector<uint8_t> sheet(static_cast<size_t>(width * height * 4), 0);
    for (size_t i = 0; i < sheet.size(); i += 4) sheet[i] = sheet[i + 1] = 24, sheet[i + 2] = 36, sheet[i + 3] = 255;

    const int powers[rows] = {10, 40, 150, 400};
    for (int tier = 0; tier < rows; ++tier) {
        for (int column = 0; column < columns; ++column) {
            // Reseeding here means a ship does not depend on how many random numbers the ones
            // before it drew, and a column has the same seed in every row.
            DRandom::getInstance()->seed(first_seed + column);
            // Power also grows by 15 per column, so tier 0 runs from 10 to 145, while the last
            // argument cycles through 0 to 3.
            auto ship = Ship::generate(powers[tier] + column * 15, level, tier, column % 4);
            blit(sheet, *ship, gap + column * (box + gap), gap + tier * (box + gap));
        }
    }
    level->release();
    // The stream is a local of main, so its address is withdrawn before main returns.
    engine::setOutStream(nullptr);
    engine::setLogSink(nullptr);
    if (!engine::writePNG(out, sheet.data(), width, height)) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    std::cout << "wrote " << out << " (" << width << " x " << height << ", " << rows * columns << " ships, "
              << level->weapon_types.size() << " weapon types)\n";
    return 0;
}
