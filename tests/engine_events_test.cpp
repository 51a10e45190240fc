// Input dispatch: one touch at a time, claims, priority order, keys, tilt, removal mid-dispatch.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/headless/Headless.h"

using namespace engine;

namespace {

// Feeds touches, keys and tilt into the director's event dispatcher and compares what the
// listeners report. Most touch tests build listeners with recorder, which appends a name and phase
// to one shared list, so a single comparison shows who was called and in what order. A touch runs
// from began through moved to ended or cancelled under one id, and the listener that returns true
// from began receives the rest. Several tests also change listeners or nodes from inside a
// handler, to check that dispatch survives it.
class EventsTest : public ::testing::Test {
protected:
    headless::HeadlessPlatform platform{{}};
    EventDispatcher& events = Director::instance().getEventDispatcher();
    std::vector<std::string> seen;

    // A touch listener that records every call under `name` and claims when `claims`.
    std::shared_ptr<EventListenerTouchOneByOne> recorder(const std::string& name, bool claims) {
        auto l = EventListenerTouchOneByOne::create();
        // Name and claims are captured by value because the handlers run after recorder has
        // returned; this gives them the fixture's list.
        l->onTouchBegan = [this, name, claims](Touch*) {
            seen.push_back(name + ":began");
            return claims;
        };
        l->onTouchMoved = [this, name](Touch*) { seen.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*) { seen.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*) { seen.push_back(name + ":cancelled"); };
        return l;
    }
};

using Seen = std::vector<std::string>;

// Lower numbers are asked first. The listener at 1 returns false and so hears nothing beyond
// began; the one at 2 returns true, which keeps the touch from 3 altogether.
TEST_F(EventsTest, TheFirstClaimTakesTheWholeTouch) {
    events.addEventListenerWithFixedPriority(recorder("declines", false), 1);
    events.addEventListenerWithFixedPriority(recorder("claims", true), 2);
    events.addEventListenerWithFixedPriority(recorder("never", true), 3);
    events.touchBegan(0, {10, 10});
    EXPECT_TRUE(events.touchActive());
    events.touchMoved(0, {12, 10});
    events.touchEnded(0, {14, 10});
    EXPECT_FALSE(events.touchActive());
    EXPECT_EQ(seen, (Seen{"declines:began", "claims:began", "claims:moved", "claims:ended"}));
}

TEST_F(EventsTest, OnlyOneTouchAtATime) {
    auto l = recorder("a", true);
    Vec2f last;
    // Replaces the recorder's handler, so moves update last and leave no entry in seen.
    l->onTouchMoved = [&](Touch* t) { last = t->location; };
    events.addEventListenerWithFixedPriority(l, 1);
    events.touchBegan(1, {10, 10});
    events.touchBegan(2, {50, 50});  // a second finger is ignored...
    events.touchMoved(2, {60, 60});
    events.touchMoved(1, {11, 12});
    events.touchEnded(2, {60, 60});  // ...and its end does not end the first
    EXPECT_TRUE(events.touchActive());
    EXPECT_EQ(last, (Vec2f{11, 12}));
    // Cancelling frees the dispatcher just as ending does, which lets finger 2 begin a touch
    // afterwards.
    events.touchCancelled(1);
    EXPECT_EQ(seen, (Seen{"a:began", "a:cancelled"}));
    events.touchBegan(2, {50, 50});  // free again
    EXPECT_EQ(seen.back(), "a:began");
}

TEST_F(EventsTest, TouchCarriesStartAndPreviousLocations) {
    auto l = EventListenerTouchOneByOne::create();
    Touch copy;
    l->onTouchBegan = [](Touch*) { return true; };
    // Copied inside the handler so the locations can be checked once dispatch is over.
    l->onTouchEnded = [&](Touch* t) { copy = *t; };
    events.addEventListenerWithFixedPriority(l, 1);
    events.touchBegan(0, {1, 2});
    events.touchMoved(0, {3, 4});
    events.touchEnded(0, {5, 6});
    EXPECT_EQ(copy.start_location, (Vec2f{1, 2}));
    // Previous means the last reported position, here the move to (3, 4), while the start stays at
    // (1, 2) throughout.
    EXPECT_EQ(copy.previous_location, (Vec2f{3, 4}));
    EXPECT_EQ(copy.location, (Vec2f{5, 6}));
}

TEST_F(EventsTest, PriorityOrderNegativeFixedThenFrontMostNodeThenPositiveFixed) {
    auto scene = Scene::create();
    auto back = Node::create(), front = Node::create(), on_top_of_back = Node::create();
    // The front node is added first but has the higher z order, so the expected order must come
    // from z and not from insertion.
    scene->addChild(front, 5);
    scene->addChild(back, 1);
    back->addChild(on_top_of_back);  // drawn after `back`, before `front`
    auto offstage = Node::create();  // not in the running scene: hears nothing
    Director::instance().runWithScene(scene);

    // Registration is deliberately out of order: fixed 2 comes before fixed 1, and -1 near the
    // end, so only sorting can give the expected sequence.
    events.addEventListenerWithFixedPriority(recorder("fixed+2", false), 2);
    events.addEventListenerWithSceneGraphPriority(recorder("back", false), back.get());
    events.addEventListenerWithFixedPriority(recorder("fixed+1", false), 1);
    events.addEventListenerWithSceneGraphPriority(recorder("front", false), front.get());
    events.addEventListenerWithSceneGraphPriority(recorder("offstage", false), offstage.get());
    events.addEventListenerWithSceneGraphPriority(recorder("child-of-back", false), on_top_of_back.get());
    events.addEventListenerWithFixedPriority(recorder("fixed-1", false), -1);
    // It would claim, and at -5 it would be asked first, so if the enabled flag were ignored it
    // would swallow the touch and the list below would differ.
    auto disabled = recorder("disabled", true);
    disabled->enabled = false;
    events.addEventListenerWithFixedPriority(disabled, -5);

    events.touchBegan(0, {1, 1});
    EXPECT_EQ(seen, (Seen{"fixed-1:began", "front:began", "child-of-back:began", "back:began", "fixed+1:began",
                          "fixed+2:began"}));
    // Every listener asked has declined, so the touch has no owner and does not count as active.
    EXPECT_FALSE(events.touchActive());
}

TEST_F(EventsTest, ListenersRemovedWhileDispatchingAreNotCalledAndNothingDangles) {
    auto second = recorder("second", true);
    auto first = EventListenerTouchOneByOne::create();
    // Captures first by reference; a captured shared pointer would make the listener own itself
    // and never be freed.
    first->onTouchBegan = [&](Touch*) {
        seen.push_back("first:began");
        events.removeEventListener(first);  // itself
        events.removeEventListener(second);
        return false;
    };
    events.addEventListenerWithFixedPriority(first, 1);
    events.addEventListenerWithFixedPriority(second, 2);
    events.addEventListenerWithFixedPriority(recorder("third", true), 3);
    events.touchBegan(0, {0, 0});
    events.touchEnded(0, {0, 0});
    // Shows the removals are lasting: only third hears the new touch, and the list stops at its
    // began because this touch is not ended.
    events.touchBegan(0, {0, 0});
    EXPECT_EQ(seen, (Seen{"first:began", "third:began", "third:ended", "third:began"}));
}

TEST_F(EventsTest, RemovingTheOwnerOfATouchEndsItAndListenersAddedMidDispatchWaitForTheNext) {
    auto owner = recorder("owner", true);
    auto late = recorder("late", true);
    // Priority 1 would put late ahead of owner's 2, yet it hears nothing of the current touch,
    // since it was not there to claim it at began.
    owner->onTouchMoved = [&](Touch*) {
        seen.push_back("owner:moved");
        events.removeEventListener(owner);
        events.addEventListenerWithFixedPriority(late, 1);
    };
    events.addEventListenerWithFixedPriority(owner, 2);
    events.touchBegan(0, {0, 0});
    events.touchMoved(0, {1, 1});
    events.touchMoved(0, {2, 2});  // nobody owns the touch any more
    events.touchEnded(0, {2, 2});
    EXPECT_FALSE(events.touchActive());
    // A new touch under the same id is offered afresh, and late, now the only listener, claims it.
    events.touchBegan(0, {0, 0});
    EXPECT_EQ(seen, (Seen{"owner:began", "owner:moved", "late:began"}));
}

TEST_F(EventsTest, ANodeDestroyedByItsOwnTouchHandlerTakesItsListenerAlong) {
    auto scene = Scene::create();
    Director::instance().runWithScene(scene);
    auto button = Node::create();
    scene->addChild(button);
    std::weak_ptr<Node> watched = button;
    auto l = EventListenerTouchOneByOne::create();
    int ended = 0;
    l->onTouchBegan = [](Touch*) { return true; };
    // The node is captured as a raw pointer, because a shared one held by its own listener would
    // keep it alive after removal.
    l->onTouchEnded = [&, node = button.get()](Touch*) {
        ++ended;
        node->removeFromParent();  // the last reference: the node dies inside its handler
    };
    events.addEventListenerWithSceneGraphPriority(l, button.get());
    // Leaves the scene as the only owner, so the removal in the handler is what destroys the
    // button.
    button.reset();
    events.touchBegan(0, {0, 0});
    events.touchEnded(0, {0, 0});
    EXPECT_TRUE(watched.expired());
    // A listener that outlived its node would claim this touch, raise ended to 2 and call through
    // a dead pointer.
    events.touchBegan(0, {0, 0});
    events.touchEnded(0, {0, 0});
    EXPECT_EQ(ended, 1);
}

// Key handlers return nothing, so there is no claiming and no listener can keep a key from the
// next. Two presses and two releases, each heard by two listeners, make the eight entries
// expected.
TEST_F(EventsTest, KeysReachEveryKeyboardListenerInPriorityOrder) {
    std::vector<std::pair<std::string, KeyCode>> keys;
    // The list is captured by reference and the name by value, since name is gone by the time a
    // key arrives.
    auto make = [&](const std::string& name) {
        auto l = EventListenerKeyboard::create();
        l->onKeyPressed = [&keys, name](KeyCode k) { keys.push_back({name + ":pressed", k}); };
        l->onKeyReleased = [&keys, name](KeyCode k) { keys.push_back({name + ":released", k}); };
        return l;
    };
    // Registered before the other listener but with the higher number, so it must still be called
    // second.
    events.addEventListenerWithFixedPriority(make("late"), 2);
    events.addEventListenerWithFixedPriority(make("early"), 1);
    platform.keyPressed(KeyCode::LeftArrow);
    platform.keyReleased(KeyCode::LeftArrow);
    // One call delivers both the press and the release, as the last four entries show.
    platform.key(KeyCode::Back);
    using K = std::vector<std::pair<std::string, KeyCode>>;
    EXPECT_EQ(keys, (K{{"early:pressed", KeyCode::LeftArrow},
                       {"late:pressed", KeyCode::LeftArrow},
                       {"early:released", KeyCode::LeftArrow},
                       {"late:released", KeyCode::LeftArrow},
                       {"early:pressed", KeyCode::Back},
                       {"late:pressed", KeyCode::Back},
                       {"early:released", KeyCode::Back},
                       {"late:released", KeyCode::Back}}));
}

TEST_F(EventsTest, TiltArrivesOnlyWhileTheAccelerometerIsOn) {
    std::vector<double> xs;
    events.addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](const Acceleration& a) { xs.push_back(a.x); }), 1);
    // Sent while the accelerometer is still off. The reading is dropped, not held back: after
    // enabling, only 0.2 arrives.
    events.acceleration({0.1, 0, 0, 0});
    events.setAccelerometerEnabled(true);
    events.acceleration({0.2, 0, 0, 0});
    EXPECT_EQ(xs, (std::vector<double>{0.2}));
}

}  // namespace
