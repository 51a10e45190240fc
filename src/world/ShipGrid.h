#pragma once
#include <climits>
#include <list>
#include <memory>
#include <vector>

#include "world/CollisionShape.h"

class Ship;

// The ships' collision shapes sorted into a uniform grid over the play field, so that a bullet or
// an explosion is tested only against the ships near it. first() answers "the first ship of the
// list that the probe touches and that passes the test", exactly as a walk over the whole list
// with Collision::isColliding would, as long as no ship has moved since build(). Everything a
// query reads before the test lives in flat arrays filled by one pass, reused from frame to frame,
// with one grid per side so that a bullet passes over its own side's ships without reading them.
class ShipGrid {
public:
    static constexpr int kAnyFaction = INT_MIN;  // no ship has it: a query that skips no side

    void build(const std::list<std::shared_ptr<Ship>>& ships);
    // Built from this list as it is now (a list that grew or was emptied needs a new build).
    bool current(const std::list<std::shared_ptr<Ship>>& ships) const { return built_ && ships.size() == list_size_; }

    // The first ship, in list order, not of `skip_faction`, that `probe` touches as built and that
    // passes `test`; null when there is none. Ships without a sprite are never offered.
    template <class Test>
    const std::shared_ptr<Ship>* first(const CollisionShape& probe, int skip_faction, Test test) const;

private:
    static constexpr float kCell = 32;
    static constexpr float kLeft = -128, kBottom = -128;  // the field and a margin around it
    static constexpr int kColumns = 23, kRows = 33;
    static constexpr size_t kCells = kColumns * kRows;

    struct Entry {
        CollisionShape shape;
        int faction;
        const std::shared_ptr<Ship>* ship;
    };
    struct Span {
        int x0, y0, x1, y1;
    };
    static bool finite(const engine::Rect& box);
    static Span cells(const engine::Rect& box);
    static size_t slot(size_t side, int x, int y) { return side * kCells + static_cast<size_t>(y * kColumns + x); }
    bool offered(const Entry& entry, const CollisionShape& probe, int skip_faction) const {
        return entry.faction != skip_faction && probe.touches(entry.shape);
    }
    // The lowest list index among `count` ascending `candidates` that passes, or `limit`.
    template <class Test>
    int scan(const int* candidates, size_t count, const CollisionShape& probe, int skip_faction, int limit,
             Test& test) const;

    std::vector<Entry> entries_;  // ships with a sprite, in list order
    // One grid per side, so that a bullet never walks the cells of its own side's ships
    std::vector<int> factions_;  // the sides of the ships, in order of first appearance
    std::vector<size_t> sides_;  // each entry's place in factions_, while building
    // cell c of side s is slot s * kCells + c, holding cell_items_[cell_start_[slot] .. cell_start_[slot + 1])
    std::vector<int> cell_start_;
    std::vector<int> cell_fill_;  // where the next item of each cell goes, while building
    std::vector<int> cell_items_;  // indices into entries_, ascending within each cell
    std::vector<Span> spans_;  // each entry's cells, while building
    std::vector<int> everywhere_;  // boxes that are not finite: offered to every query
    size_t list_size_ = 0;
    bool built_ = false;
};

template <class Test>
int ShipGrid::scan(const int* candidates, size_t count, const CollisionShape& probe, int skip_faction, int limit,
                   Test& test) const {
    for (size_t i = 0; i < count; ++i) {
        int index = candidates[i];
        if (index >= limit) break;  // ascending: nothing later can come first
        const Entry& entry = entries_[static_cast<size_t>(index)];
        if (offered(entry, probe, skip_faction) && test(*entry.ship)) return index;
    }
    return limit;
}

template <class Test>
const std::shared_ptr<Ship>* ShipGrid::first(const CollisionShape& probe, int skip_faction, Test test) const {
    int best = static_cast<int>(entries_.size());
    if (!finite(probe.box)) {
        // a box that is not a number "touches" everything, as the rectangle test has it
        for (const Entry& entry : entries_)
            if (offered(entry, probe, skip_faction) && test(*entry.ship)) return entry.ship;
        return nullptr;
    }
    Span span = cells(probe.box);
    for (size_t side = 0; side < factions_.size(); ++side) {
        if (factions_[side] == skip_faction) continue;  // none of its ships could be offered
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x) {
                size_t c = slot(side, x, y);
                size_t from = static_cast<size_t>(cell_start_[c]);
                best = scan(cell_items_.data() + from, static_cast<size_t>(cell_start_[c + 1]) - from, probe,
                            skip_faction, best, test);
            }
    }
    best = scan(everywhere_.data(), everywhere_.size(), probe, skip_faction, best, test);
    return best < static_cast<int>(entries_.size()) ? entries_[static_cast<size_t>(best)].ship : nullptr;
}
