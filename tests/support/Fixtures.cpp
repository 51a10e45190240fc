/*
 * Supplies the engine tests with a font, copied from the source tree and given a generated page
 * image, and with textures of one colour.
 */
#include "support/Fixtures.h"

#include <filesystem>

namespace support {

std::string fixturesDir() { return std::string(HALCYRA_SOURCE_ROOT) + "/tests/fixtures"; }

std::string installMiniFont(const TempDir& dir) {
    // Overwriting lets a test install the font twice in the same directory.
    std::filesystem::copy_file(fixturesDir() + "/mini.fnt", dir.file("mini.fnt"),
                               std::filesystem::copy_options::overwrite_existing);
    // Four bytes per pixel, all 255: an opaque white page.
    std::vector<uint8_t> page(64 * 16 * 4, 255);
    engine::writePNG(dir.file("mini page.png"), page.data(), 64, 16);
    return dir.file("mini.fnt");
}

std::shared_ptr<engine::Texture> solidTexture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    return engine::Texture::fromRGBA(std::move(pixels), width, height);
}

}  // namespace support
