#pragma once
// Small files the engine tests load through the real code paths.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Texture.h"
#include "support/TempDir.h"

namespace support {

// The repository's tests/fixtures directory.
std::string fixturesDir();
// Copies tests/fixtures/mini.fnt into `dir` with its page image; returns the .fnt path.
std::string installMiniFont(const TempDir& dir);
// A solid RGBA texture of the given size.
std::shared_ptr<engine::Texture> solidTexture(int width, int height, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255);

}  // namespace support
