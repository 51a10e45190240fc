#pragma once
// Scene-graph node: position in design units (origin bottom-left, y up),
// clockwise rotation in degrees, scale, anchor, opacity, tint, local z-order.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class DrawList;

class Node : public std::enable_shared_from_this<Node> {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::shared_ptr<Node> create();

    void setPosition(Vec2f p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2f getPosition() const { return position_; }
    void setRotation(float clockwise_degrees) { rotation_ = clockwise_degrees; }
    float getRotation() const { return rotation_; }
    void setScale(float s) { scale_x_ = scale_y_ = s; }
    void setScale(float sx, float sy) {
        scale_x_ = sx;
        scale_y_ = sy;
    }
    float getScale() const { return scale_x_; }
    float getScaleX() const { return scale_x_; }
    float getScaleY() const { return scale_y_; }
    void setAnchorPoint(Vec2f a) { anchor_ = a; }
    Vec2f getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { content_size_ = s; }
    Size getContentSize() const { return content_size_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& getName() const { return name_; }

    // Drawing order among siblings: lower first; ties keep insertion order.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_order_; }

    void addChild(const std::shared_ptr<Node>& child);
    // Virtual so that containers can redirect their children (a scroll view's inner container).
    virtual void addChild(const std::shared_ptr<Node>& child, int z);
    void removeChild(Node* child);
    void removeFromParent();
    void removeAllChildren();
    Node* getParent() const { return parent_; }
    // Children in drawing order (z-order, then insertion order).
    const std::vector<std::shared_ptr<Node>>& getChildren() const;
    bool isRunning() const;  // attached to the director's running scene

    // Local → parent transform from position, rotation, scale and anchor.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Vec2f convertToNodeSpace(Vec2f world) const;
    Vec2f convertToWorldSpace(Vec2f local) const;
    // Content rectangle (0, 0, w, h) transformed into the parent's coordinates; axis-aligned hull.
    Rect getBoundingBox() const;

    // Per-frame callback, called by the director once per step after scheduleUpdate().
    virtual void update(float dt);
    void scheduleUpdate();
    void unscheduleUpdate();

    // Adds this node's quads to the draw list, then its visible children in drawing order.
    virtual void visit(DrawList& list, const Affine& parent, float parent_alpha);

protected:
    // Adds the node's own quads (nothing for a plain node).
    virtual void draw(DrawList& list, const Affine& transform, float alpha);

private:
    void tidyChildren() const;

    Vec2f position_;
    float rotation_ = 0;
    float scale_x_ = 1, scale_y_ = 1;
    Vec2f anchor_;
    Size content_size_;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool visible_ = true;
    int z_order_ = 0;
    uint64_t arrival_ = 0;  // insertion counter: ties in z-order keep this order
    std::string name_;
    Node* parent_ = nullptr;
    mutable size_t slot_ = 0;  // this node's place in its parent's children_
    mutable std::vector<std::shared_ptr<Node>> children_;  // null where a child was removed
    mutable size_t holes_ = 0;
    mutable bool children_dirty_ = false;
    bool scheduled_ = false;
};

}  // namespace engine
