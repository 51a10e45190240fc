/*
 * Routes input events to registered listeners. Events fed in go to the interceptor if one is set,
 * otherwise through deliver(), which informs the observer and then picks a handler by kind. A new
 * touch or a key is offered to a sorted snapshot of the listeners, while the later events of a
 * claimed touch go straight to its owner. Removal marks a listener at once, but the list is swept
 * only when no delivery is in progress.
 */
#include "engine/Events.h"

#include <algorithm>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/Node.h"

namespace engine {

std::shared_ptr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    return std::make_shared<EventListenerTouchOneByOne>();
}

std::shared_ptr<EventListenerKeyboard> EventListenerKeyboard::create() {
    return std::make_shared<EventListenerKeyboard>();
}

std::shared_ptr<EventListenerAcceleration> EventListenerAcceleration::create(
    std::function<void(const Acceleration&)> callback) {
    auto listener = std::make_shared<EventListenerAcceleration>();
    listener->onAcceleration = std::move(callback);
    return listener;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(const std::shared_ptr<EventListener>& listener,
                                                             Node* node) {
    if (!listener || !node) return;
    listener->scene_graph_node = node;
    listener->fixed_priority = 0;
    listener->order = next_order_++;
    listener->removed = false;
    listeners_.push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(const std::shared_ptr<EventListener>& listener, int priority) {
    if (!listener) return;
    // A null node is what marks a listener as fixed priority when ordered() groups them.
    listener->scene_graph_node = nullptr;
    listener->fixed_priority = priority;
    listener->order = next_order_++;
    listener->removed = false;
    listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(const std::shared_ptr<EventListener>& listener) {
    if (!listener) return;
    listener->removed = true;
    // Forgetting the owner ends the tracking: the rest of that touch is ignored and a new one can
    // begin.
    if (active_touch_ == listener) active_touch_.reset();
    prune();
}

void EventDispatcher::removeEventListenersForNode(Node* node) {
    for (auto& listener : listeners_) {
        if (listener->scene_graph_node != node) continue;
        listener->removed = true;
        listener->scene_graph_node = nullptr;  // the node may be going away right now
        if (active_touch_ == listener) active_touch_.reset();
    }
    prune();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& listener : listeners_) listener->removed = true;
    active_touch_.reset();
    prune();
}

void EventDispatcher::prune() {
    // A handler is still running somewhere up the stack; the outermost delivery calls prune()
    // again once its depth is back to 0.
    if (dispatching_ > 0) return;
    std::erase_if(listeners_, [](const auto& l) { return l->removed; });
}

// Builds the delivery order anew for each event, as a copy that shares ownership, so handlers can
// change listeners_ and the listeners in the copy stay alive.
std::vector<std::shared_ptr<EventListener>> EventDispatcher::ordered() const {
    // Drawing order of the running scene; the front-most node is drawn last.
    std::unordered_map<const Node*, size_t> drawn_at;
    auto walk = [&](auto&& self, const Node* node) -> void {
        // The right side is evaluated before the insertion, so the root gets 0, its first child 1,
        // and so on depth first.
        drawn_at[node] = drawn_at.size();
        for (const auto& child : node->getChildren()) self(self, child.get());
    };
    bool any_scene_graph =
        std::any_of(listeners_.begin(), listeners_.end(), [](const auto& l) { return l->scene_graph_node != nullptr; });
    const auto& scene = Director::instance().getRunningScene();
    // The walk over the scene is spared when no listener needs it. Without a running scene the map
    // stays empty and scene-graph listeners are all left out below.
    if (any_scene_graph && scene) walk(walk, scene.get());

    std::vector<std::shared_ptr<EventListener>> result;
    for (const auto& l : listeners_) {
        if (l->removed || !l->enabled) continue;
        if (l->scene_graph_node && !drawn_at.count(l->scene_graph_node)) continue;  // not on screen
        result.push_back(l);
    }
    // Groups: fixed < 0, scene graph, fixed >= 0.
    auto group = [](const EventListener& l) { return l.scene_graph_node ? 1 : l.fixed_priority < 0 ? 0 : 2; };
    // A fixed priority of -1 comes before the scene graph, 0 and above after it. Within the scene
    // graph a node drawn at 3 precedes one drawn at 0; listeners on the same node compare equal
    // and the stable sort keeps them in the order they were added.
    std::stable_sort(result.begin(), result.end(), [&](const auto& a, const auto& b) {
        int ga = group(*a), gb = group(*b);
        if (ga != gb) return ga < gb;
        // at() cannot throw here, as listeners whose node is not in the map were filtered out
        // above.
        if (ga == 1) return drawn_at.at(a->scene_graph_node) > drawn_at.at(b->scene_graph_node);
        if (a->fixed_priority != b->fixed_priority) return a->fixed_priority < b->fixed_priority;
        return a->order < b->order;
    });
    return result;
}

template <class L, class F>
void EventDispatcher::each(F deliver) {
    ++dispatching_;
    for (const auto& listener : ordered()) {
        // Checked again because an earlier handler may have removed or disabled this one since the
        // snapshot was taken. A listener added meanwhile is not in the snapshot and waits for the
        // next event.
        if (listener->removed || !listener->enabled) continue;
        if (auto typed = std::dynamic_pointer_cast<L>(listener)) {
            if (deliver(typed)) break;  // true: the event is taken
        }
    }
    --dispatching_;
    prune();
}

void EventDispatcher::feed(const InputEvent& event) {
    // Intercepted events skip the observer too, unless the interceptor passes them on to
    // deliver().
    if (interceptor_) {
        interceptor_(event);
        return;
    }
    deliver(event);
}

void EventDispatcher::deliver(const InputEvent& event) {
    // Told before any filtering, so it also hears events that no listener takes, such as moves of
    // an untracked touch.
    if (observer_) observer_(event);
    switch (event.kind) {
    case InputEvent::Kind::TouchBegan:
        return beginTouch(event.touch_id, event.point);
    case InputEvent::Kind::TouchMoved:
        return moveTouch(event.touch_id, event.point);
    case InputEvent::Kind::TouchEnded:
        return endTouch(event.touch_id, event.point);
    case InputEvent::Kind::TouchCancelled:
        return cancelTouch(event.touch_id);
    case InputEvent::Kind::KeyPressed:
        return pressKey(event.key);
    case InputEvent::Kind::KeyReleased:
        return releaseKey(event.key);
    }
}

void EventDispatcher::beginTouch(int id, Vec2f p) {
    if (active_touch_) return;  // one touch at a time
    touch_ = Touch{id, p, p, p};
    each<EventListenerTouchOneByOne>([&](const std::shared_ptr<EventListenerTouchOneByOne>& l) {
        // A missing handler or a false answer passes the touch to the next listener; the first
        // true stops the search.
        if (!l->onTouchBegan || !l->onTouchBegan(&touch_)) return false;
        // A listener that removed itself while claiming still takes the event but is not tracked,
        // so the next touch can begin at once.
        if (!l->removed) active_touch_ = l;
        return true;
    });
}

void EventDispatcher::moveTouch(int id, Vec2f p) {
    if (!active_touch_ || id != touch_.id) return;
    // Saved before the new point overwrites it: a touch begun at (10, 10) and moved to (15, 10)
    // reports those as previous and current, while start_location stays (10, 10).
    touch_.previous_location = touch_.location;
    touch_.location = p;
    deliverTouch(&EventListenerTouchOneByOne::onTouchMoved, false);
}

void EventDispatcher::endTouch(int id, Vec2f p) {
    if (!active_touch_ || id != touch_.id) return;
    touch_.previous_location = touch_.location;
    touch_.location = p;
    deliverTouch(&EventListenerTouchOneByOne::onTouchEnded, true);
}

// Brings no point of its own, so the handler sees the last known location.
void EventDispatcher::cancelTouch(int id) {
    if (!active_touch_ || id != touch_.id) return;
    deliverTouch(&EventListenerTouchOneByOne::onTouchCancelled, true);
}

// The member pointer selects which callback of the owner to run. Ordering and `enabled` are not
// consulted: a listener disabled after claiming still gets the rest of its touch.
void EventDispatcher::deliverTouch(std::function<void(Touch*)> EventListenerTouchOneByOne::*handler, bool last) {
    auto listener = active_touch_;  // keeps it alive if the handler removes it
    // Cleared before the callback, so touchActive() is already false inside it and a touch begun
    // from there can be tracked.
    if (last) active_touch_.reset();
    ++dispatching_;
    auto callback = (*listener).*handler;  // a copy: the handler may replace itself
    if (callback) callback(&touch_);
    --dispatching_;
    prune();
}

void EventDispatcher::pressKey(KeyCode code) {
    each<EventListenerKeyboard>([&](const std::shared_ptr<EventListenerKeyboard>& l) {
        if (l->onKeyPressed) l->onKeyPressed(code);
        // False lets the key travel on: unlike a touch, it reaches all enabled keyboard listeners.
        return false;
    });
}

void EventDispatcher::releaseKey(KeyCode code) {
    each<EventListenerKeyboard>([&](const std::shared_ptr<EventListenerKeyboard>& l) {
        if (l->onKeyReleased) l->onKeyReleased(code);
        return false;
    });
}

void EventDispatcher::acceleration(const Acceleration& a) {
    // Tilt does not pass through feed(), so the interceptor has to be checked here; readings are
    // dropped while one is set, and the observer is not told of them.
    if (!accelerometer_enabled_ || interceptor_) return;
    each<EventListenerAcceleration>([&](const std::shared_ptr<EventListenerAcceleration>& l) {
        if (l->onAcceleration) l->onAcceleration(a);
        return false;
    });
}

}  // namespace engine
