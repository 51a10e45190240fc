/*
 * Inverts 2-D affine transforms and computes the bounding box of a transformed rectangle.
 */
#include "engine/Math.h"

#include <algorithm>

namespace engine {

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A degenerate transform (scale 0) has no inverse; the identity keeps callers finite.
    if (det == 0) return Affine{};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is the old one passed through the inverted matrix and negated. For scale 2
    // and tx 10, ia is 0.5 and the new tx is -5, so 3 maps to 16 and back to 3.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect Affine::applyToRect(const Rect& r) const {
    // All four corners are needed, as rotation or a negative scale can make any of them the
    // extreme.
    Vec2f corners[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                        apply({r.maxX(), r.maxY()})};
    float min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (const Vec2f& p : corners) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    return {min_x, min_y, max_x - min_x, max_y - min_y};
}

}  // namespace engine
