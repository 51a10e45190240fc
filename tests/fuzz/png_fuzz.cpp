// PNG files as the texture loader decodes them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/Texture.h"

// An empty texture is exempt; otherwise the buffer must hold exactly four bytes per pixel,
// multiplied in size_t so that a narrower type cannot overflow first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto texture = engine::Texture::fromPNG(std::vector<uint8_t>(data, data + size), "fuzz.png");
    if (!texture->empty() && texture->pixels().size() != size_t(texture->width()) * texture->height() * 4) std::abort();
    if (texture->width() > engine::kMaxTextureSide || texture->height() > engine::kMaxTextureSide) std::abort();
    return 0;
}
