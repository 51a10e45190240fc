// The local table's REPLAY tags under a finger, the pointer and the keyboard and gamepad
// cursor: a press on a tag watches its replay, the pointer lights it, and each tag is a stop of
// the cursor (the arrows walk them row by row, and the table scrolls to the one reached).
#include "app/LevelNode.h"
#include "engine/Label.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "ui/Button.h"

namespace {

// A node's box in the scene's units (its bounding box is in its parent's).
engine::Rect world_box(const engine::Node& node) {
    engine::Rect box = node.getBoundingBox();
    const engine::Node* parent = node.getParent();
    if (!parent) return box;
    Vec2f low = parent->convertToWorldSpace({box.minX(), box.minY()});
    Vec2f high = parent->convertToWorldSpace({box.maxX(), box.maxY()});
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

bool shown(const ScoresState::ReplayTag& tag) { return tag.widget && tag.label && tag.label->getParent(); }

// The row's band around the tag's letters, so a finger need not hit them exactly.
bool under(const ScoresState::ReplayTag& tag, Vec2f point) {
    if (!tag.label || !tag.label->getParent()) return false;
    Vec2f at = tag.label->getParent()->convertToNodeSpace(point);
    auto box = tag.label->getBoundingBox();
    return at.x >= box.x - 8 && at.x <= box.x + box.width + 8 && at.y >= box.y - 6 && at.y <= box.y + box.height + 6;
}

}  // namespace

bool LevelNode::press_replay_tag(Vec2f point) {
    if ((state() != STATE_GAME_OVER && state() != STATE_SCORES) || scores.scores_mode == 0) return false;
    if (!scores.table_view || !scores.table_view->getBoundingBox().contains(point)) return false;
    for (auto& tag : scores.local_tags)
        if (under(tag, point)) {
            watch_replay_tag(tag.file);
            return true;
        }
    return false;
}

void LevelNode::hover_replay_tags(Vec2f point) {
    if (!scores.table_view) return;
    bool in_view = scores.table_view->getBoundingBox().contains(point);
    for (auto& tag : scores.local_tags)
        if (tag.label)
            tag.label->setColor(in_view && under(tag, point) ? ScoresState::kTagLit : ScoresState::kTagColour);
}

// From the screen's buttons the cursor enters the table at a tag on show; once on a tag it
// goes on to those scrolled out of the view (all of them when none is on show).
std::vector<std::shared_ptr<Button>> LevelNode::focus_targets() const {
    std::vector<std::shared_ptr<Button>> targets = buttons;
    if (!scores.table_view) return targets;
    engine::Rect view = scores.table_view->getBoundingBox();
    auto on_show = [&](const ScoresState::ReplayTag& tag) {
        return tag.widget->position.y >= view.minY() && tag.widget->position.y <= view.maxY();
    };
    auto focused = input.focus.focused();
    bool from_tag = false, any_on_show = false;
    for (const auto& tag : scores.local_tags) {
        if (!shown(tag)) continue;
        from_tag = from_tag || tag.widget == focused;
        any_on_show = any_on_show || on_show(tag);
    }
    for (const auto& tag : scores.local_tags)
        if (shown(tag) && (from_tag || !any_on_show || on_show(tag))) targets.push_back(tag.widget);
    return targets;
}

// Tags scrolled out of the view stand just past its edge, in their rows' order: the cursor's
// next stop that way is the nearest row beyond the view, and reaching it scrolls it in.
void LevelNode::place_replay_tags() {
    if (scores.local_tags.empty() || !scores.table_view) return;
    engine::Rect view = scores.table_view->getBoundingBox();
    for (auto& tag : scores.local_tags) {
        if (!shown(tag)) continue;
        engine::Rect box = world_box(*tag.label);
        Vec2f centre{box.x + box.width / 2, box.y + box.height / 2};
        if (box.minY() < view.minY())
            centre.y = view.minY() - (view.minY() - box.minY()) / 1000;
        else if (box.maxY() > view.maxY())
            centre.y = view.maxY() + (box.maxY() - view.maxY()) / 1000;
        tag.widget->position = centre;
        tag.widget->sprite->setPosition(centre);
    }
}

void LevelNode::scroll_to_focused_tag() {
    auto focused = input.focus.focused();
    if (!focused || !scores.table_view) return;
    for (auto& tag : scores.local_tags) {
        if (tag.widget != focused || !shown(tag)) continue;
        constexpr float kMargin = 6;  // the row's band around its letters
        engine::Rect view = scores.table_view->getBoundingBox(), box = world_box(*tag.label);
        float dy = 0;  // positive moves the content up
        if (box.minY() < view.minY() + kMargin)
            dy = view.minY() + kMargin - box.minY();
        else if (box.maxY() > view.maxY() - kMargin)
            dy = view.maxY() - kMargin - box.maxY();
        if (dy == 0) return;
        scores.table_view->scrollBy(dy);
        place_replay_tags();
        input.focus.refresh(focus_targets());
        return;
    }
}
