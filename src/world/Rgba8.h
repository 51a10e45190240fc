#pragma once
#include <cstdint>

// One cell of a ship design, or one of its design colours.
struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};
