#include "world/ShipGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/Sprite.h"
#include "ships/Ship.h"

bool ShipGrid::finite(const engine::Rect& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height);
}

ShipGrid::Span ShipGrid::cells(const engine::Rect& box) {
    // clamping is monotonic, so two boxes that touch still share a cell at the grid's edges
    auto column = [](float x) {
        return std::clamp(static_cast<int>(std::floor((x - kLeft) / kCell)), 0, kColumns - 1);
    };
    auto row = [](float y) { return std::clamp(static_cast<int>(std::floor((y - kBottom) / kCell)), 0, kRows - 1); };
    float x0 = std::min(box.minX(), box.maxX()), x1 = std::max(box.minX(), box.maxX());
    float y0 = std::min(box.minY(), box.maxY()), y1 = std::max(box.minY(), box.maxY());
    return {column(x0), row(y0), column(x1), row(y1)};
}

void ShipGrid::build(const std::list<std::shared_ptr<Ship>>& ships) {
    entries_.clear();
    everywhere_.clear();
    for (const auto& ship : ships)
        if (ship && ship->sprite) entries_.push_back({&ship, ship->sprite->getBoundingBox()});

    std::vector<int> counts(kColumns * kRows + 1, 0);
    auto each_cell = [&](const Entry& entry, auto&& action) {
        Span span = cells(entry.box);
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x) action(static_cast<size_t>(y * kColumns + x));
    };
    for (const Entry& entry : entries_)
        if (finite(entry.box)) each_cell(entry, [&](size_t c) { ++counts[c + 1]; });
    cell_start_.assign(counts.size(), 0);
    for (size_t c = 1; c < counts.size(); ++c) cell_start_[c] = cell_start_[c - 1] + counts[c];
    cell_items_.assign(static_cast<size_t>(cell_start_.back()), 0);
    std::vector<int> filled(cell_start_.begin(), cell_start_.end() - 1);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!finite(entries_[i].box)) {
            everywhere_.push_back(static_cast<int>(i));
            continue;
        }
        each_cell(entries_[i], [&](size_t c) { cell_items_[static_cast<size_t>(filled[c]++)] = static_cast<int>(i); });
    }
    list_size_ = ships.size();
    built_ = true;
}
