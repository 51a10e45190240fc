#include "world/ShipGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/Sprite.h"
#include "ships/Ship.h"

bool ShipGrid::finite(const engine::Rect& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height);
}

ShipGrid::Span ShipGrid::cells(const engine::Rect& box) {
    // Clamped before the cut to a whole cell, where truncation and floor agree; clamping is
    // monotonic, so two boxes that touch still share a cell at the grid's edges. An edge that
    // overflowed to infinity clamps like any far edge.
    auto cell = [](float at, float origin, int count) {
        return static_cast<int>(std::clamp((at - origin) / kCell, 0.0f, static_cast<float>(count - 1)));
    };
    float x0 = std::min(box.minX(), box.maxX()), x1 = std::max(box.minX(), box.maxX());
    float y0 = std::min(box.minY(), box.maxY()), y1 = std::max(box.minY(), box.maxY());
    return {cell(x0, kLeft, kColumns), cell(y0, kBottom, kRows), cell(x1, kLeft, kColumns), cell(y1, kBottom, kRows)};
}

void ShipGrid::build(const std::list<std::shared_ptr<Ship>>& ships) {
    entries_.clear();
    factions_.clear();
    sides_.clear();
    spans_.clear();
    everywhere_.clear();
    for (const auto& ship : ships)
        if (ship && ship->sprite) entries_.push_back({CollisionShape::of(*ship->sprite), ship->faction, &ship});
    for (const Entry& entry : entries_) {
        auto side = std::find(factions_.begin(), factions_.end(), entry.faction);
        sides_.push_back(static_cast<size_t>(side - factions_.begin()));
        if (side == factions_.end()) factions_.push_back(entry.faction);
    }

    // counted into cell_start_[slot + 1], summed into starts, then filled in list order
    cell_start_.assign(factions_.size() * kCells + 1, 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!finite(entries_[i].shape.box)) {
            everywhere_.push_back(static_cast<int>(i));
            spans_.push_back({0, 0, -1, -1});
            continue;
        }
        Span span = cells(entries_[i].shape.box);
        spans_.push_back(span);
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x) ++cell_start_[slot(sides_[i], x, y) + 1];
    }
    for (size_t c = 1; c < cell_start_.size(); ++c) cell_start_[c] += cell_start_[c - 1];
    cell_items_.resize(static_cast<size_t>(cell_start_.back()));
    cell_fill_.assign(cell_start_.begin(), cell_start_.end() - 1);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Span& span = spans_[i];
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x)
                cell_items_[static_cast<size_t>(cell_fill_[slot(sides_[i], x, y)]++)] = static_cast<int>(i);
    }
    list_size_ = ships.size();
    built_ = true;
}
