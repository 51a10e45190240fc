/*
 * Plain settings that a bullet reads through a shared pointer; zero in a switch such as track,
 * trail, rotate or explode turns that behaviour off.
 */
#pragma once
#include <string>

#include "world/Vec3f.h"

// How one projectile looks, moves, steers, trails, explodes and hurts.
class BulletType {
public:
    int damage = 1;
    int layer = 0;
    int arc = 0;
    float arc_delay = 0;
    int angle = 0;
    // Spread in degrees; only the size of this limit counts, not its sign.
    float angle_min = 0;
    float angle_max = 0;
    int rotate = 0;
    float rotate_delay = 1.0f;
    float lifetime = 10.0f;
    // Divided by 60 when moving: 50000 covers about 833 per unit of dt.
    int speed = 50000;
    int offset_x = 0;
    int offset_y = 0;
    int width = 0;
    int height = 0;
    int track = 0;
    float track_frequency = 1.0f;
    int trail = 0;
    float trail_frequency = 1.0f;
    Vec3f trail_color;
    Vec3f trail_color_variation;
    float trail_size_min = 0.1f;
    float trail_size_max = 1.0f;
    int explode = 0;
    int explode_radius = 0;
    Vec3f explode_color;
    Vec3f explode_color_variation;
    int size_x = 0;
    int size_y = 0;
    int passthrough = 0;
    std::string file;
};
