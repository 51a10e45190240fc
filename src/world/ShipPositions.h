#pragma once
#include <list>
#include <memory>
#include <vector>

#include "world/Vec2f.h"

class Ship;

// Where the ships stand, in one flat array, for a homing bullet's choice of target: the walk
// reads twelve bytes a ship instead of the ship, and a ship too far to beat the best so far is
// passed over before its distance and bearing are worked out. Valid while no ship moves.
class ShipPositions {
public:
    void build(const std::list<std::shared_ptr<Ship>>& ships);
    // Built from this list as it is now (a list that grew or was emptied needs a new build).
    bool current(const std::list<std::shared_ptr<Ship>>& ships) const { return built_ && ships.size() == list_size_; }

    // The active ship with the lowest targeting score from `point` (whole units of distance, 1024
    // off for a ship ahead), the first in list order on a tie; `none` when no ship is active.
    std::shared_ptr<Ship> closest(Vec2f point, const std::shared_ptr<Ship>& none) const;

    // Whether a direction counts as ahead for targeting: within 15 degrees either side of the
    // x axis's positive side, or below it.
    static bool ahead(Vec2f direction);

private:
    struct Entry {
        Vec2f at;
        const std::shared_ptr<Ship>* ship;
    };
    std::vector<Entry> entries_;  // the ships of the list, in list order
    size_t list_size_ = 0;
    bool built_ = false;
};
