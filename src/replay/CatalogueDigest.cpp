/*
 * Hashes the data catalogues with SHA-256 and spells a digest as hexadecimal text, so a replay can
 * record which data it was played with.
 */
#include "replay/CatalogueDigest.h"

#include <openssl/evp.h>

#include "engine/Files.h"
#include "engine/Platform.h"

namespace replay {

// Position carries the meaning: digests[i] belongs to kCatalogues[i], and a replay keeps the
// digests without names, so the order must stay fixed.
const std::array<const char*, 3> kCatalogues = {"data/weapons.json", "data/path.json", "data/names.json"};

std::array<Sha256, 3> catalogue_digests() {
    std::array<Sha256, 3> digests{};
    for (size_t i = 0; i < kCatalogues.size(); ++i) {
        std::string bytes = engine::files().getStringFromFile(kCatalogues[i]);
        unsigned int size = 0;
        EVP_Digest(bytes.data(), bytes.size(), digests[i].data(), &size, EVP_sha256(), nullptr);
    }
    return digests;
}

std::string hex(const Sha256& digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace replay
