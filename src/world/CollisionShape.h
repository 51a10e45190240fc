#pragma once
#include <cmath>

#include "engine/Math.h"

namespace engine {
class Node;
}

// What the overlap test reads of a node, worked out once: where it stands, how far its box can
// reach from there at any rotation, and the box itself. A shape touches another exactly when
// Collision::isColliding says their nodes touch, so one box serves many tests in a frame.
struct CollisionShape {
    engine::Vec2f position;
    float reach = 0;
    engine::Rect box;

    static CollisionShape of(const engine::Node& node);
    // A bound on the box's reach from the node's position, not the exact corner: the sum of the
    // half-extents is never shorter than the diagonal.
    static float reach_of(const engine::Node& node);
    // Too far apart for the boxes to touch. The margin of one unit covers rounding, so this never
    // rules out a pair whose boxes touch.
    static bool apart(engine::Vec2f a, float reach_a, engine::Vec2f b, float reach_b) {
        float limit = reach_a + reach_b + 1;
        return std::abs(a.x - b.x) > limit || std::abs(a.y - b.y) > limit;
    }

    bool touches(const CollisionShape& other) const {
        return !apart(position, reach, other.position, other.reach) && box.intersects(other.box);
    }
    // The same answer against a node whose shape is not known: its box is computed only when near.
    bool touches(const engine::Node& other) const;
};
