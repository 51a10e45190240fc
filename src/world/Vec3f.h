/*
 * A plain value type with component-wise arithmetic; results are not clamped, so the sum of two
 * colours can leave 0..255.
 */
#pragma once

// Three floats; also an RGB colour with channels 0..255.
struct Vec3f {
    float x = 0, y = 0, z = 0;
    constexpr Vec3f() = default;
    constexpr Vec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3f operator+(const Vec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3f operator-(const Vec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3f& operator+=(const Vec3f& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    // Compares the floats exactly, so a NaN component makes a vector unequal to itself.
    constexpr bool operator==(const Vec3f&) const = default;
};
