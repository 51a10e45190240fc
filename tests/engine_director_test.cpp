// The director: letterboxing, window-to-design mapping, the fixed step and its update order.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/headless/Headless.h"

using namespace engine;

namespace {

// Drives the director singleton through a headless platform and compares its answers with fixed
// numbers. The geometry tests pass window sizes straight to letterbox and windowToDesign and never
// step. The update tests attach nodes that record their own calls to a scene that SetUp makes the
// running one, then advance frames with platform.step and read the records back. Expected frame
// counts are absolute, so a test relies on the count standing at zero when it starts.
class DirectorTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the scene and destroyed after it.
    headless::HeadlessPlatform platform{{}};
    Director& director = Director::instance();
    std::shared_ptr<Scene> scene = Scene::create();
    void SetUp() override { director.runWithScene(scene); }
};

struct LetterboxCase {
    int w, h;
    bool integer;
    Rect expected;
};

// The scale is the smaller of w/480 and h/800, and the space left over is split evenly. For
// 1080x1920 that is min(2.25, 2.4) = 2.25, giving 1080x1800 with 60 above and below; in integer
// mode it drops to 2, giving 960x1600 with bars of 60 and 160.
TEST_F(DirectorTest, LetterboxKeepsTheWholeDesignAreaCentred) {
    const LetterboxCase cases[] = {
        {480, 800, false, {0, 0, 480, 800}},      {960, 800, false, {240, 0, 480, 800}},  // bars left and right
        {480, 1000, false, {0, 100, 480, 800}},  // bars top and bottom
        {1080, 1920, false, {0, 60, 1080, 1800}},  // scale 2.25
        {1080, 1920, true, {60, 160, 960, 1600}},  // whole pixels: scale 2
        {240, 400, true, {0, 0, 240, 400}},  // below 1 the scale stays fractional
        {1000, 1000, false, {200, 0, 600, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.integer ? " integer" : ""));
        EXPECT_EQ(director.letterbox(c.w, c.h, c.integer), c.expected);
    }
    // A window without width has no usable scale, so the result is an empty rectangle.
    EXPECT_EQ(director.letterbox(0, 800), (Rect{}));
}

// The design point is expected even where inside is false: positions in the bars are still
// converted, to values outside 0..480 or 0..800.
struct MappingCase {
    int w, h;
    Vec2f window;
    bool inside;
    Vec2f design;
};

// Bars are subtracted first, then the scale divided out, then y flipped. In 960x800 the left bar
// is 240 and the scale 1, so (900, 10) becomes x = 900 - 240 = 660 and y = 800 - 10 = 790, beyond
// the right edge.
TEST_F(DirectorTest, WindowPixelsMapToDesignUnitsWithYUp) {
    const MappingCase cases[] = {
        {480, 800, {0, 0}, true, {0, 800}},  // window top-left is design top-left
        {480, 800, {480, 800}, true, {480, 0}},     {960, 1600, {480, 400}, true, {240, 600}},  // scale 2
        {960, 800, {600, 400}, true, {360, 400}},  // right of the left bar
        {960, 800, {100, 400}, false, {-140, 400}},  // in the left bar
        {960, 800, {900, 10}, false, {660, 790}},  // in the right bar
        {480, 1000, {240, 50}, false, {240, 850}},  // in the top bar
        {480, 1000, {240, 100}, true, {240, 800}},  {480, 1000, {240, 950}, false, {240, -50}},  // in the bottom bar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.window.x << "," << c.window.y);
        // No row expects (-1, -1), so an output left unwritten would fail the comparison.
        Vec2f design{-1, -1};
        EXPECT_EQ(director.windowToDesign(c.window, c.w, c.h, &design), c.inside);
        EXPECT_NEAR(design.x, c.design.x, 1e-3);
        EXPECT_NEAR(design.y, c.design.y, 1e-3);
    }
}

class Counter : public Node {
public:
    std::function<void()> on_update;
    std::vector<float> steps;
    void update(float dt) override {
        // Recorded before the hook runs, so inside on_update the size of steps already counts the
        // current call.
        steps.push_back(dt);
        if (on_update) on_update();
    }
};

TEST_F(DirectorTest, StepRunsPostedTasksFirstThenUpdatesInSchedulingOrder) {
    std::vector<std::string> order;
    auto a = std::make_shared<Counter>(), b = std::make_shared<Counter>();
    scene->addChild(b);
    scene->addChild(a);
    b->scheduleUpdate();
    a->scheduleUpdate();
    a->on_update = [&] { order.push_back("a"); };
    // A task posted during an update waits for the next step, where it runs ahead of the updates.
    // The one b posts in its second update has no step left to run in, so it appears only once
    // below.
    b->on_update = [&] {
        order.push_back("b");
        director.runOnMainThread([&] { order.push_back("posted by b"); });
    };
    director.runOnMainThread([&] { order.push_back("task"); });
    platform.step(2);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "b", "a", "posted by b", "b", "a"}));
    EXPECT_EQ(a->steps, (std::vector<float>{1.0f / 60.0f, 1.0f / 60.0f}));
    EXPECT_EQ(director.frames(), 2u);
}

TEST_F(DirectorTest, NodesUnscheduledOrDestroyedDuringTheStepAreNotCalled) {
    auto killer = std::make_shared<Counter>();
    auto unscheduled = std::make_shared<Counter>();
    auto doomed = std::make_shared<Counter>();
    auto survivor = std::make_shared<Counter>();
    // Scheduling follows this list, so killer updates first and its changes hit nodes still
    // waiting in the same step.
    for (auto& n : {killer, unscheduled, doomed, survivor}) {
        scene->addChild(n);
        n->scheduleUpdate();
    }
    std::weak_ptr<Counter> watch = doomed;
    // Stays valid after the handle is reset below, because the scene still owns this node.
    Counter* unscheduled_raw = unscheduled.get();
    // Holds a raw pointer: a shared one would keep the node alive and defeat the expiry check.
    killer->on_update = [&, doomed_raw = doomed.get()] {
        if (killer->steps.size() > 1) return;  // acts on the first step only
        unscheduled_raw->unscheduleUpdate();
        doomed_raw->removeFromParent();  // its last owner: destroyed mid-step
    };
    // With the local handles gone, the scene is the only owner left, so removal from the parent
    // destroys doomed.
    unscheduled.reset();
    doomed.reset();
    platform.step();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(unscheduled_raw->steps.empty());
    EXPECT_EQ(survivor->steps.size(), 1u);
    platform.step();
    EXPECT_EQ(killer->steps.size(), 2u);
    EXPECT_EQ(survivor->steps.size(), 2u);
}

TEST_F(DirectorTest, OnlyRunningNodesUpdateAndStoppedAnimationFreezesThem) {
    auto inside = std::make_shared<Counter>(), outside = std::make_shared<Counter>();
    scene->addChild(inside);
    inside->scheduleUpdate();
    // Scheduled but never added to the scene, so it must stay silent even after animation starts
    // again.
    outside->scheduleUpdate();
    bool task_ran = false;
    director.stopAnimation();
    director.runOnMainThread([&] { task_ran = true; });
    platform.step();
    EXPECT_TRUE(task_ran);  // posted work still runs while frozen
    EXPECT_TRUE(inside->steps.empty());
    director.startAnimation();
    platform.step();
    EXPECT_EQ(inside->steps.size(), 1u);
    EXPECT_TRUE(outside->steps.empty());
}

TEST_F(DirectorTest, ADestroyedScheduledNodeLeavesNoTrace) {
    {
        auto temporary = std::make_shared<Counter>();
        scene->addChild(temporary);
        temporary->scheduleUpdate();
        // Drops the scene's reference; the handle goes at the closing brace, so the node dies
        // without having been unscheduled.
        temporary->removeFromParent();
    }
    platform.step(3);  // under ASan, a dangling schedule entry would be a use after free
    EXPECT_EQ(director.frames(), 3u);
}

TEST_F(DirectorTest, ResetEndsTheSceneAndClearsFlags) {
    director.end();
    director.setDesignResolution(100, 100);
    EXPECT_TRUE(director.hasEnded());
    std::weak_ptr<Scene> watch = scene;
    // The fixture's own reference has to go first, or the scene would outlive the reset and watch
    // could not expire.
    scene.reset();
    director.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(director.hasEnded());
    EXPECT_EQ(director.getDesignResolution(), (Size{480, 800}));
    EXPECT_EQ(director.frames(), 0u);
}

}  // namespace
