/*
 * Measures a node's position, box and reach, and tests the cheap reach bound before asking the
 * other node for its box.
 */
#include "world/CollisionShape.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"

CollisionShape CollisionShape::of(const engine::Node& node) {
    return {node.getPosition(), reach_of(node), node.getBoundingBox()};
}

float CollisionShape::reach_of(const engine::Node& node) {
    auto size = node.getContentSize();
    auto anchor = node.getAnchorPoint();
    float w = std::max(std::abs(anchor.x), std::abs(1 - anchor.x)) * size.width;
    float h = std::max(std::abs(anchor.y), std::abs(1 - anchor.y)) * size.height;
    // A centred 40 by 20 node at scale 2 reaches (20 + 10) * 2 = 60, beyond its true corner at
    // about 45.
    return (w + h) * std::max(std::abs(node.getScaleX()), std::abs(node.getScaleY()));
}

bool CollisionShape::touches(const engine::Node& other) const {
    if (apart(position, reach, other.getPosition(), reach_of(other))) return false;
    return box.intersects(other.getBoundingBox());
}
