/*
 * Scrolls by moving an inner node vertically behind a clip rectangle. Drags, jumps, animation
 * steps and size changes all end in setOffset(), which clamps the offset and places the inner
 * node, so the position stays in range whichever path changed it. A drag or a jump also zeroes the
 * remaining animation time, which makes a pending update() return early.
 */
#include "engine/ScrollView.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Events.h"

namespace engine {

// The qualified call attaches the container to the view itself. The override would forward to
// inner_->addChild(inner_), which Node ignores.
ScrollView::ScrollView() : inner_(Node::create()) { Node::addChild(inner_, 0); }

std::shared_ptr<ScrollView> ScrollView::create(Size view_size) {
    auto view = std::make_shared<ScrollView>();
    view->setContentSize(view_size);
    view->setInnerContainerSize(view_size);
    return view;
}

void ScrollView::setContentSize(Size size) {
    Node::setContentSize(size);
    // Passing the current inner size again grows the container to the new view size if needed and
    // clamps the offset to the new range. It does not shrink a container that is larger than the
    // view.
    setInnerContainerSize(inner_->getContentSize());
}

void ScrollView::setInnerContainerSize(Size size) {
    // The container is never shorter than the view, so its top can always sit at the view's top.
    Size view = getContentSize();
    inner_->setContentSize({std::max(size.width, view.width), std::max(size.height, view.height)});
    setOffset(offset_);
}

Size ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

void ScrollView::addContent(const std::shared_ptr<Node>& child, int z) { inner_->addChild(child, z); }

float ScrollView::maxOffset() const { return inner_->getContentSize().height - getContentSize().height; }

void ScrollView::setOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, std::max(0.0f, maxOffset()));
    // For a view 400 high and content 1000 high, offset 0 gives y = -600, with the tops level, and
    // the largest offset, 600, gives y = 0, with the bottoms level.
    inner_->setPosition(0, getContentSize().height - inner_->getContentSize().height + offset_);
}

void ScrollView::jumpToPercentVertical(float percent) {
    anim_time_left_ = 0;
    setOffset(maxOffset() * std::clamp(percent, 0.0f, 100.0f) / 100.0f);
}

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    // Besides jumping at once, this keeps anim_time_ above zero for the division in update().
    if (seconds <= 0) {
        jumpToPercentVertical(percent);
        return;
    }
    anim_from_ = offset_;
    anim_to_ = std::max(0.0f, maxOffset()) * std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    anim_time_ = anim_time_left_ = seconds;
    anim_attenuated_ = attenuated;
    scheduleUpdate();
}

float ScrollView::getScrolledPercentVertical() const {
    float range = maxOffset();
    // Content that just fits has a range of 0 and reports 0 percent instead of dividing by it.
    return range > 0 ? offset_ / range * 100.0f : 0.0f;
}

void ScrollView::scrollBy(float dy) {
    anim_time_left_ = 0;
    setOffset(offset_ + dy);
}

void ScrollView::setTouchEnabled(bool on) {
    if (on == touch_enabled_) return;
    touch_enabled_ = on;
    EventDispatcher& events = Director::instance().getEventDispatcher();
    if (!on) {
        events.removeEventListener(drag_listener_);
        drag_listener_.reset();
        return;
    }
    drag_listener_ = EventListenerTouchOneByOne::create();
    drag_listener_->onTouchBegan = [this](Touch* t) {
        Vec2f local = convertToNodeSpace(t->location);
        touch_start_ = t->location;
        travelled_ = 0;
        return Rect{0, 0, getContentSize().width, getContentSize().height}.contains(local);
    };
    drag_listener_->onTouchMoved = [this](Touch* t) {
        // Both points go through the view's own space, so the content keeps up with the finger
        // under scaling: in a view scaled by 2, a move of 20 world units scrolls by 10.
        Vec2f now = convertToNodeSpace(t->location), before = convertToNodeSpace(t->previous_location);
        scrollBy(now.y - before.y);
        travelled_ = std::max(travelled_, t->location.distance(touch_start_));
    };
    drag_listener_->onTouchEnded = [this](Touch* t) {
        constexpr float kWobble = 10;
        // The largest distance reached counts, so a finger that wandered off and came back to its
        // start is not a tap.
        if (onTap && std::max(travelled_, t->location.distance(touch_start_)) <= kWobble) onTap(t->location);
    };
    events.addEventListenerWithSceneGraphPriority(drag_listener_, this);
}

void ScrollView::update(float dt) {
    if (anim_time_left_ <= 0) return;
    anim_time_left_ -= dt;
    if (anim_time_left_ < 1e-4f) anim_time_left_ = 0;  // float steps never sum to exactly zero
    float t = 1.0f - anim_time_left_ / anim_time_;
    // Attenuated scrolls ease out: fast at first, settling on the target.
    float eased = anim_attenuated_ ? 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t) : t;
    setOffset(anim_from_ + (anim_to_ - anim_from_) * eased);
    if (anim_time_left_ <= 0) unscheduleUpdate();
}

void ScrollView::visit(DrawList& list, const Affine& parent, float parent_alpha) {
    if (!isVisible()) return;
    Affine transform = parent * nodeToParentTransform();
    float alpha = parent_alpha * static_cast<float>(getOpacity()) / 255.0f;
    // The clip is the axis-aligned hull of the transformed view, so a rotated view clips to its
    // bounding box. The matching popClip() must follow the children, or later nodes would be
    // clipped too.
    list.pushClip(this, transform.applyToRect({0, 0, getContentSize().width, getContentSize().height}));
    for (const auto& child : getChildren()) child->visit(list, transform, alpha);
    list.popClip(this);
}

}  // namespace engine
