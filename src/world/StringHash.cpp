/*
 * Mixes a byte range into a 32-bit hash four bytes at a time, folds in the last one to three
 * bytes, then stirs the bits once more.
 */
#include "world/StringHash.h"

uint32_t murmur_hash2(const void* key, size_t length, uint32_t seed) {
    const uint32_t m = 0x5bd1e995;
    const int r = 24;
    uint32_t h = seed ^ static_cast<uint32_t>(length);
    auto data = static_cast<const unsigned char*>(key);
    while (length >= 4) {
        // Assembled low byte first, so neither the address's alignment nor the machine's byte
        // order changes the hash.
        uint32_t k = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    switch (length) {
    case 3:
        h ^= data[2] << 16;
        [[fallthrough]];
    case 2:
        h ^= data[1] << 8;
        [[fallthrough]];
    case 1:
        h ^= data[0];
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint32_t string_hash(const std::string& text) { return murmur_hash2(text.data(), text.size(), 0xc70f6907u); }
