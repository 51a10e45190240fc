#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// 32-bit MurmurHash2 over raw bytes.
uint32_t murmur_hash2(const void* key, size_t length, uint32_t seed);

// The daily challenge's seed for a text: MurmurHash2 with seed 0xc70f6907 over its bytes,
// written out so every platform derives the same run from the same day key.
uint32_t string_hash(const std::string& text);
