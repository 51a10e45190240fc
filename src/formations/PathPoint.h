/*
 * One waypoint, its shift per ship number, its pause and fire allowance.
 */
#pragma once
#include "world/Vec2f.h"

class PathPoint {
public:
    Vec2f point;
    Vec2f offset;
    float delay = 0;
    /* -1 means shots without limit. */
    int fire = 0;
};
