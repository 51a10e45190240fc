#pragma once
// Vertical scroll view: a clipped window of `view size` onto a taller inner container of
// `content size`. Percent 0 shows the top of the content, 100 the bottom.
#include <functional>
#include <memory>

#include "engine/Node.h"

namespace engine {

class EventListenerTouchOneByOne;

class ScrollView : public Node {
public:
    ScrollView();
    static std::shared_ptr<ScrollView> create(Size view_size);

    void setContentSize(Size size) override;  // the view's visible size
    void setInnerContainerSize(Size size);
    Size getInnerContainerSize() const;
    // Children go into the inner container, which moves as the view scrolls.
    Node* getInnerContainer() const { return inner_.get(); }
    void addContent(const std::shared_ptr<Node>& child, int z);
    using Node::addChild;
    void addChild(const std::shared_ptr<Node>& child, int z) override { addContent(child, z); }

    void jumpToPercentVertical(float percent);
    // Animated over `seconds` (linear when not `attenuated`), advanced by update().
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    float getScrolledPercentVertical() const;
    // Direct drag by design units (positive moves the content up); clamped to the ends.
    void scrollBy(float dy);
    bool isScrolling() const { return anim_time_left_ > 0; }

    // A touch-enabled view claims touches that begin inside it and follows the finger.
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touch_enabled_; }
    // Hears a touch that ended where it began (give or take a finger's wobble) instead of
    // scrolling: a press on the content. The point is in world units.
    std::function<void(Vec2f)> onTap;
    // Kept for the backends; the draw list carries no background fill yet.
    void setBackGroundColorOpacity(uint8_t o) { background_opacity_ = o; }
    uint8_t getBackGroundColorOpacity() const { return background_opacity_; }

    void update(float dt) override;
    void visit(DrawList& list, const Affine& parent, float parent_alpha) override;

private:
    float maxOffset() const;
    void setOffset(float offset);

    std::shared_ptr<Node> inner_;
    std::shared_ptr<EventListenerTouchOneByOne> drag_listener_;
    Vec2f touch_start_;
    float travelled_ = 0;  // by the touch that is down, in design units
    float offset_ = 0;  // how far the content is scrolled down from its top, in design units
    float anim_from_ = 0, anim_to_ = 0, anim_time_ = 0, anim_time_left_ = 0;
    bool anim_attenuated_ = false;
    bool touch_enabled_ = false;
    uint8_t background_opacity_ = 0;
};

}  // namespace engine
