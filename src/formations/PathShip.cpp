/*
 * Looks up waypoints by number, wrapping round when the group repeats, and copies groups for
 * merging.
 */
#include "formations/PathShip.h"

#include "formations/PathPoint.h"

// With three repeating waypoints, 4 gives waypoint 1 and any negative number gives the last;
// without repeat both give null.
std::shared_ptr<PathPoint> PathShip::point(int i) const {
    if (path.empty()) return nullptr;
    int count = static_cast<int>(path.size());
    if (i < 0) return repeat ? path.back() : nullptr;
    if (i >= count) {
        if (!repeat) return nullptr;
        i %= count;
    }
    return path[i];
}

std::shared_ptr<PathShip> PathShip::clone() const {
    auto copy = std::make_shared<PathShip>();
    copy->index = index;
    copy->tier = tier;
    copy->type = type;
    copy->qty = qty;
    copy->repeat = repeat;
    copy->creation_delay = creation_delay;
    copy->separation_delay = separation_delay;
    copy->path = path;  // the points themselves stay shared
    return copy;
}
