#pragma once
#include <list>
#include <memory>
#include <vector>

#include "engine/Math.h"

class Ship;

// The ships' sprite boxes sorted into a uniform grid over the play field, so that a bullet or
// an explosion is tested only against the ships near it. first() answers "the first ship of the
// list that passes the test", exactly as a walk over the whole list would, as long as no ship
// has moved since build().
class ShipGrid {
public:
    void build(const std::list<std::shared_ptr<Ship>>& ships);
    // Built from this list as it is now (a list that grew or was emptied needs a new build).
    bool current(const std::list<std::shared_ptr<Ship>>& ships) const { return built_ && ships.size() == list_size_; }

    // The first ship, in list order, whose box as built touches `box` and that passes `test`;
    // null when there is none. Ships without a sprite are never offered.
    template <class Test>
    const std::shared_ptr<Ship>* first(const engine::Rect& box, Test test) const;

private:
    static constexpr float kCell = 32;
    static constexpr float kLeft = -128, kBottom = -128;  // the field and a margin around it
    static constexpr int kColumns = 23, kRows = 33;

    struct Entry {
        const std::shared_ptr<Ship>* ship;
        engine::Rect box;
    };
    struct Span {
        int x0, y0, x1, y1;
    };
    static bool finite(const engine::Rect& box);
    static Span cells(const engine::Rect& box);
    // The lowest list index at or after `from` in `candidates` (ascending) that passes, or `limit`.
    template <class Test>
    int scan(const std::vector<int>& candidates, size_t from, size_t to, const engine::Rect& box, int limit,
             Test& test) const;

    std::vector<Entry> entries_;  // ships with a sprite, in list order
    std::vector<int> cell_start_;  // cell c holds cell_items_[cell_start_[c] .. cell_start_[c + 1])
    std::vector<int> cell_items_;  // indices into entries_, ascending within each cell
    std::vector<int> everywhere_;  // boxes that are not finite: offered to every query
    size_t list_size_ = 0;
    bool built_ = false;
};

template <class Test>
int ShipGrid::scan(const std::vector<int>& candidates, size_t from, size_t to, const engine::Rect& box, int limit,
                   Test& test) const {
    for (size_t i = from; i < to; ++i) {
        int index = candidates[i];
        if (index >= limit) break;  // ascending: nothing later can come first
        const Entry& entry = entries_[static_cast<size_t>(index)];
        if (entry.box.intersects(box) && test(*entry.ship)) return index;
    }
    return limit;
}

template <class Test>
const std::shared_ptr<Ship>* ShipGrid::first(const engine::Rect& box, Test test) const {
    int best = static_cast<int>(entries_.size());
    if (!finite(box)) {
        // a box that is not a number "touches" everything, as the rectangle test has it
        for (const Entry& entry : entries_)
            if (entry.box.intersects(box) && test(*entry.ship)) return entry.ship;
        return nullptr;
    }
    Span span = cells(box);
    for (int y = span.y0; y <= span.y1; ++y)
        for (int x = span.x0; x <= span.x1; ++x) {
            size_t c = static_cast<size_t>(y * kColumns + x);
            best = scan(cell_items_, static_cast<size_t>(cell_start_[c]), static_cast<size_t>(cell_start_[c + 1]), box,
                        best, test);
        }
    best = scan(everywhere_, 0, everywhere_.size(), box, best, test);
    return best < static_cast<int>(entries_.size()) ? entries_[static_cast<size_t>(best)].ship : nullptr;
}
