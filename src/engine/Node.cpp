#include "engine/Node.h"

#include <algorithm>
#include <numbers>

#include "engine/Director.h"

namespace engine {

namespace {
uint64_t next_arrival = 0;
}

Node::Node() = default;

Node::~Node() {
    // Children may outlive us when someone else holds them; they must not point back.
    for (auto& child : children_)
        if (child) child->parent_ = nullptr;
    Director& director = Director::instance();
    if (scheduled_) director.unschedule(this);
    director.getEventDispatcher().removeEventListenersForNode(this);
}

std::shared_ptr<Node> Node::create() { return std::make_shared<Node>(); }

void Node::setLocalZOrder(int z) {
    if (z == z_order_) return;
    z_order_ = z;
    if (parent_) parent_->children_dirty_ = true;
}

void Node::addChild(const std::shared_ptr<Node>& child) {
    if (child) addChild(child, child->z_order_);
}

void Node::addChild(const std::shared_ptr<Node>& child, int z) {
    if (!child || child.get() == this) return;
    std::shared_ptr<Node> keep = child;  // removing from the old parent must not destroy it
    if (keep->parent_) keep->parent_->removeChild(keep.get());
    keep->parent_ = this;
    keep->z_order_ = z;
    keep->arrival_ = next_arrival++;
    keep->slot_ = children_.size();
    children_.push_back(std::move(keep));
    children_dirty_ = true;
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    child->parent_ = nullptr;
    std::shared_ptr<Node> gone = std::move(children_[child->slot_]);
    // swept once they are half the list, so a node nobody draws does not pile up empty slots
    if (++holes_ * 2 > children_.size() + 32) tidyChildren();
}  // `gone` may destroy the child here, with this node already consistent

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeAllChildren() {
    std::vector<std::shared_ptr<Node>> old;
    old.swap(children_);
    holes_ = 0;
    for (auto& child : old)
        if (child) child->parent_ = nullptr;
}

const std::vector<std::shared_ptr<Node>>& Node::getChildren() const {
    if (holes_ > 0 || children_dirty_) tidyChildren();
    return children_;
}

// Drops the emptied slots, restores drawing order and renumbers the slots.
void Node::tidyChildren() const {
    if (holes_ > 0) std::erase(children_, nullptr);
    if (children_dirty_)
        std::sort(children_.begin(), children_.end(), [](const auto& l, const auto& r) {
            if (l->z_order_ != r->z_order_) return l->z_order_ < r->z_order_;
            return l->arrival_ < r->arrival_;
        });
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->slot_ = i;
    holes_ = 0;
    children_dirty_ = false;
}

bool Node::isRunning() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    const auto& scene = Director::instance().getRunningScene();
    return scene && root == scene.get();
}

Affine Node::nodeToParentTransform() const {
    // Clockwise degrees are a negative angle in the y-up frame.
    float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    Affine translate{1, 0, 0, 1, position_.x, position_.y};
    Affine rotate{cs, sn, -sn, cs, 0, 0};
    Affine scale{scale_x_, 0, 0, scale_y_, 0, 0};
    Affine unanchor{1, 0, 0, 1, -anchor_.x * content_size_.width, -anchor_.y * content_size_.height};
    return translate * rotate * scale * unanchor;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Vec2f Node::convertToNodeSpace(Vec2f world) const { return nodeToWorldTransform().inverse().apply(world); }

Vec2f Node::convertToWorldSpace(Vec2f local) const { return nodeToWorldTransform().apply(local); }

Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, content_size_.width, content_size_.height});
}

void Node::update(float) {}

void Node::scheduleUpdate() {
    // Always ask the director: its list is the truth (a reset may have emptied it).
    Director::instance().schedule(this);
    scheduled_ = true;
}

void Node::unscheduleUpdate() {
    if (!scheduled_) return;
    Director::instance().unschedule(this);
    scheduled_ = false;
}

void Node::visit(DrawList& list, const Affine& parent, float parent_alpha) {
    if (!visible_) return;
    Affine transform = parent * nodeToParentTransform();
    float alpha = parent_alpha * static_cast<float>(opacity_) / 255.0f;
    draw(list, transform, alpha);
    for (const auto& child : getChildren()) child->visit(list, transform, alpha);
}

void Node::draw(DrawList&, const Affine&, float) {}

}  // namespace engine
