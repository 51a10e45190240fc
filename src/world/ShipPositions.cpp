#include "world/ShipPositions.h"

#include <cmath>

#include "ships/Ship.h"

namespace {

constexpr int kAheadBonus = 1024;

// Whole-degree angle of a direction, remainder 360 with the sign of the dividend.
int facing_angle(Vec2f direction) {
    Vec2f n = direction.normalized();
    int angle = static_cast<int>(std::atan2(n.y, n.x) / 0.0174532925f);
    return angle % 360;
}

// True when a ship `d` away cannot score below `best`: its whole distance is at least
// best + kAheadBonus. Checked on the squared distance in double, with one unit to spare for
// the float square root's rounding, and only where the bound is small enough to be exact.
bool out_of_reach(Vec2f d, int best) {
    long bound = static_cast<long>(best) + kAheadBonus + 1;
    if (bound < 1 || bound > (1 << 20)) return false;
    double squared = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
    return std::isfinite(squared) && squared >= static_cast<double>(bound) * static_cast<double>(bound);
}

}  // namespace

void ShipPositions::build(const std::list<std::shared_ptr<Ship>>& ships) {
    entries_.clear();
    for (const auto& ship : ships)
        if (ship) entries_.push_back({Vec2f(ship->x, ship->y), &ship});  // an empty entry is no target
    list_size_ = ships.size();
    built_ = true;
}

// Most directions are settled by their signs alone (below the axis the angle is negative, above it
// and to the left it is past 90), which spares the arc tangent; the rest, zero and non-finite
// directions included, go through the angle itself.
bool ShipPositions::ahead(Vec2f direction) {
    Vec2f n = direction.normalized();
    if (n.y < 0) return true;
    if (n.y > 0 && n.x < 0) return false;
    int r = facing_angle(direction);
    return r < 15 || r > 345;
}

std::shared_ptr<Ship> ShipPositions::closest(Vec2f point, const std::shared_ptr<Ship>& none) const {
    const std::shared_ptr<Ship>* best = nullptr;
    int best_score = 999999999;
    for (const Entry& entry : entries_) {
        Vec2f d = point - entry.at;
        if (out_of_reach(d, best_score)) continue;
        const auto& ship = *entry.ship;
        if (!ship->active) continue;
        int score = static_cast<int>(entry.at.distance(point));
        if (ahead(d)) score -= kAheadBonus;
        if (score < best_score) {
            best_score = score;
            best = &ship;
        }
    }
    return best ? *best : none;
}
