/*
 * Tracks which widget the keyboard or gamepad has focused and draws a frame around it. The focus
 * is a weak reference plus the widget's last position, so a rebuilt screen with new Button objects
 * can be matched by place. The moving calls run refresh first to replace a stale focus, then pick
 * a target and hand it to focus. Changes of focus or visibility end in draw, which alone creates,
 * moves or hides the frame sprite.
 */
#include "ui/FocusRing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "ui/Button.h"

namespace {

constexpr int kPad = 4;  // between the widget's picture and the frame

// A two-pixel gold line with a dark rim on both sides, so it shows on light and dark pictures.
std::shared_ptr<engine::Texture> frame_texture(int width, int height) {
    // Zero-filled, so the pixels skipped below stay fully transparent and the widget shows
    // through.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distance to the nearest border: 0 and 3 give the dark rim, 1 and 2 the gold line,
            // and anything deeper is left clear.
            int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            if (edge > 3) continue;
            bool line = edge == 1 || edge == 2;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = line ? 255 : 20;
            p[1] = line ? 214 : 16;
            p[2] = line ? 90 : 40;
            p[3] = 255;
        }
    auto texture = engine::Texture::fromRGBA(std::move(rgba), width, height);
    texture->setAliasTexParameters();
    return texture;
}

}  // namespace

FocusRing::~FocusRing() {
    // The frame hangs on a layer this object does not own, so it has to be taken off explicitly.
    if (frame_) frame_->removeFromParent();
}

bool FocusRing::focusable(const Button& button) {
    // The sprite is required because draw places the frame at its position.
    return !button.cleared && button.enabled && button.action && button.sprite;
}

std::shared_ptr<Button> FocusRing::focused() const {
    auto button = focused_.lock();
    return visible_ && button && focusable(*button) ? button : nullptr;
}

std::shared_ptr<Button> FocusRing::first(const Widgets& widgets) const {
    for (auto& button : widgets)
        if (focusable(*button)) return button;
    return nullptr;
}

void FocusRing::show(const Widgets& widgets) {
    visible_ = true;
    refresh(widgets);
}

void FocusRing::move(const Widgets& widgets, Direction direction) {
    refresh(widgets);
    auto from = focused_.lock();
    if (!visible_ || !from) {
        show(widgets);
        return;
    }
    const Vec2f way = direction == Direction::Up     ? Vec2f(0, 1)
                      : direction == Direction::Down ? Vec2f(0, -1)
                      : direction == Direction::Left ? Vec2f(-1, 0)
                                                     : Vec2f(1, 0);
    std::shared_ptr<Button> best;
    float best_cost = std::numeric_limits<float>::max();
    for (auto& button : widgets) {
        if (button == from || !focusable(*button)) continue;
        Vec2f delta = button->position - from->position;
        float along = delta.x * way.x + delta.y * way.y;
        // Skips widgets behind or level with the current one. With Right pressed, a widget
        // straight above has along 0 and is no candidate.
        if (along <= 0.5f) continue;
        float across = std::fabs(delta.x * way.y - delta.y * way.x);
        // For example, 100 ahead and 0 aside costs 100, while 60 ahead and 30 aside costs 120, so
        // the first wins.
        float cost = along + 2 * across;  // the widget straight ahead beats a nearer one aside
        if (cost < best_cost) {
            best_cost = cost;
            best = button;
        }
    }
    if (best) focus(best);
}

void FocusRing::step(const Widgets& widgets, int delta) {
    refresh(widgets);
    std::vector<std::shared_ptr<Button>> live;
    for (auto& button : widgets)
        if (focusable(*button)) live.push_back(button);
    if (live.empty()) return;
    auto at = std::find(live.begin(), live.end(), focused_.lock());
    if (!visible_ || at == live.end()) {
        show(widgets);
        return;
    }
    int count = static_cast<int>(live.size());
    int index = static_cast<int>(at - live.begin());
    // Adding count keeps the index from going negative: with three widgets, stepping -1 from index
    // 0 gives -1, then 2, the last one.
    focus(live[static_cast<size_t>(((index + delta) % count + count) % count)]);
}

void FocusRing::focus_at(const Widgets& widgets, Vec2f place) {
    // Positions are compared exactly, so the caller must pass the same coordinates the widget was
    // laid out with.
    for (auto& button : widgets)
        if (focusable(*button) && button->position == place) {
            visible_ = true;
            focus(button);
            return;
        }
}

void FocusRing::hide() {
    visible_ = false;
    draw();
}

void FocusRing::refresh(const Widgets& widgets) {
    auto current = focused_.lock();
    // Being alive is not enough: a button from the previous screen may still be held elsewhere, so
    // it must also be in the current list.
    bool on_screen =
        current && focusable(*current) && std::find(widgets.begin(), widgets.end(), current) != widgets.end();
    if (!on_screen) {
        std::shared_ptr<Button> same_place;
        for (auto& button : widgets)
            if (focusable(*button) && button->position == place_) {
                same_place = button;
                break;
            }
        focus(same_place ? same_place : first(widgets));
        return;
    }
    draw();  // the widget may have moved, or the ring been shown or hidden
}

void FocusRing::focus(const std::shared_ptr<Button>& button) {
    focused_ = button;
    // With no widget to focus, the old place is kept, so a later refresh can still return to it.
    if (button) place_ = button->position;
    draw();
}

void FocusRing::draw() {
    auto button = focused();
    if (!button || !layer_) {
        if (frame_) frame_->setVisible(false);
        return;
    }
    // A 100 by 40 widget gets a 112 by 52 frame.
    Vec2f size{button->size.x + 2 * kPad + 4, button->size.y + 2 * kPad + 4};
    // The texture is drawn for one exact size, so a new size needs a new sprite; otherwise the
    // existing one is just moved.
    if (!frame_ || size != frame_size_) {
        if (frame_) frame_->removeFromParent();
        frame_ = engine::Sprite::createWithTexture(frame_texture(static_cast<int>(size.x), static_cast<int>(size.y)));
        frame_size_ = size;
        layer_->addChild(frame_, kZ);
    }
    frame_->setVisible(true);
    frame_->setPosition(button->sprite->getPosition());
}
