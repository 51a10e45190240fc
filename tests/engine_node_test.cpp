// Scene graph: drawing order, transforms, bounding boxes, ownership, opacity and tint.
#include <gtest/gtest.h>

#include <random>

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/headless/Headless.h"
#include "support/Fixtures.h"

using namespace engine;

namespace {

class NodeTest : public ::testing::Test {
protected:
    headless::HeadlessPlatform platform{{}};

    // Makes a 4 x 4 sprite that yields one draw command, so its name can stand for it in the
    // drawing order.
    std::shared_ptr<Sprite> named(const std::string& name) {
        auto sprite = Sprite::createWithTexture(support::solidTexture(4, 4));
        sprite->setName(name);
        return sprite;
    }
};

// Collects the scene below root and lists the names in the order of the draw commands. A plain
// Node adds no command, so a root made with Node::create() does not show up.
std::vector<std::string> drawnNames(const std::shared_ptr<Node>& root) {
    DrawList list;
    collectScene(root, list);
    std::vector<std::string> names;
    for (const auto& c : list.commands()) names.push_back(c.node->getName());
    return names;
}

// Children are added out of order on purpose. "z0-third" is given no z-order and lands among the
// zeros, so 0 is the default.
TEST_F(NodeTest, ChildrenDrawByZOrderThenInsertionOrder) {
    auto root = Node::create();
    root->addChild(named("z2"), 2);
    root->addChild(named("z0-first"), 0);
    root->addChild(named("z-1"), -1);
    root->addChild(named("z0-second"), 0);
    root->addChild(named("z0-third"));
    EXPECT_EQ(drawnNames(root), (std::vector<std::string>{"z-1", "z0-first", "z0-second", "z0-third", "z2"}));

    // Changing a z-order after insertion re-sorts; the tie among the rest keeps insertion order.
    root->getChildren()[1]->setLocalZOrder(5);  // z0-first
    // Children are listed in drawing order, so index 1 was "z0-first". Its new value of 5 takes it
    // past "z2" to the end.
    EXPECT_EQ(drawnNames(root), (std::vector<std::string>{"z-1", "z0-second", "z0-third", "z2", "z0-first"}));
}

// A negative z-order sorts a child among its siblings only: "under-shown" at -5 still comes after
// its parent. Hiding a node also drops its children, although they are visible themselves.
TEST_F(NodeTest, ParentDrawsBeforeChildrenAndInvisibleSubtreesAreSkipped) {
    auto root = named("root");
    auto hidden = named("hidden");
    hidden->addChild(named("under-hidden"));
    hidden->setVisible(false);
    auto shown = named("shown");
    shown->addChild(named("under-shown"), -5);
    root->addChild(hidden);
    root->addChild(shown);
    EXPECT_EQ(drawnNames(root), (std::vector<std::string>{"root", "shown", "under-shown"}));
}

TEST_F(NodeTest, OpacityCascadesAndTintStaysOnTheNode) {
    auto parent = named("parent");
    auto child = named("child");
    parent->addChild(child);
    parent->setOpacity(128);
    parent->setColor({255, 0, 0});
    child->setOpacity(128);
    DrawList list;
    collectScene(parent, list);
    ASSERT_EQ(list.commands().size(), 2u);
    EXPECT_EQ(list.commands()[0].color, (Color4B{255, 0, 0, 128}));
    // The opacities multiply: 128 x 128 / 255 is about 64. The parent's red does not reach the
    // child, which stays white.
    EXPECT_EQ(list.commands()[1].color, (Color4B{255, 255, 255, 64}));
}

// One placement of the sprite and the upright box expected around it, given as left, bottom, width
// and height.
struct BoxCase {
    const char* what;
    Vec2f anchor;
    float scale_x, scale_y, rotation;
    Rect expected;
};

// A turned sprite gets the smallest upright box around its four corners. At 45 degrees each side
// is (20 + 10) x 0.7071 = 21.2132. Scaled to 40 x 10 and then turned by 90 degrees, the box is 10
// x 40 around (100, 50), so it starts at (95, 30).
TEST_F(NodeTest, BoundingBoxOfAnchoredScaledRotatedSprites) {
    // A 20 x 10 sprite at (100, 50).
    const BoxCase cases[] = {
        {"centred", {0.5f, 0.5f}, 1, 1, 0, {90, 45, 20, 10}},
        {"bottom-left anchor", {0, 0}, 1, 1, 0, {100, 50, 20, 10}},
        {"top-right anchor", {1, 1}, 1, 1, 0, {80, 40, 20, 10}},
        {"scaled twice", {0.5f, 0.5f}, 2, 2, 0, {80, 40, 40, 20}},
        {"scaled unevenly", {0, 0}, 0.5f, 3, 0, {100, 50, 10, 30}},
        {"mirrored", {0.5f, 0.5f}, -1, 1, 0, {90, 45, 20, 10}},
        {"quarter turn about the centre", {0.5f, 0.5f}, 1, 1, 90, {95, 40, 10, 20}},
        // Clockwise: the right edge swings down below the anchor.
        {"quarter turn about the corner", {0, 0}, 1, 1, 90, {100, 30, 10, 20}},
        {"counter-clockwise quarter turn", {0, 0}, 1, 1, -90, {90, 50, 10, 20}},
        {"45 degrees hull", {0.5f, 0.5f}, 1, 1, 45, {100 - 10.6066f, 50 - 10.6066f, 21.2132f, 21.2132f}},
        {"scaled and turned", {0.5f, 0.5f}, 2, 1, 90, {95, 30, 10, 40}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sprite = Sprite::createWithTexture(support::solidTexture(20, 10));
        sprite->setPosition(100, 50);
        sprite->setAnchorPoint(c.anchor);
        sprite->setScale(c.scale_x, c.scale_y);
        sprite->setRotation(c.rotation);
        Rect box = sprite->getBoundingBox();
        // Rotation brings in rounding, so the values are compared with a small tolerance.
        EXPECT_NEAR(box.x, c.expected.x, 1e-3);
        EXPECT_NEAR(box.y, c.expected.y, 1e-3);
        EXPECT_NEAR(box.width, c.expected.width, 1e-3);
        EXPECT_NEAR(box.height, c.expected.height, 1e-3);
    }
}

// The sprite is centred on (10, 0) inside its parent, so its box starts at (0, -5) there. In world
// space that corner is doubled and moved by the parent to (200, 290).
TEST_F(NodeTest, BoundingBoxIsInTheParentsSpaceAndWorldConversionsInvert) {
    auto parent = Node::create();
    parent->setPosition(200, 300);
    parent->setScale(2);
    auto sprite = Sprite::createWithTexture(support::solidTexture(20, 10));
    sprite->setPosition(10, 0);
    parent->addChild(sprite);
    // The parent's own transform plays no part in the box.
    EXPECT_EQ(sprite->getBoundingBox(), (Rect{0, -5, 20, 10}));
    // But it does in world space: local (0,0) of the sprite is its bottom-left corner.
    Vec2f corner = sprite->convertToWorldSpace({0, 0});
    EXPECT_NEAR(corner.x, 200 + 2 * 0, 1e-4);
    EXPECT_NEAR(corner.y, 300 + 2 * -5, 1e-4);
    parent->setRotation(30);
    // With the parent now turned as well as scaled and moved, going to world space and back has to
    // return the starting point.
    Vec2f back = sprite->convertToNodeSpace(sprite->convertToWorldSpace({3, 7}));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 7, 1e-4);
}

TEST_F(NodeTest, ParentKeepsChildrenAliveAndRemovalReleasesThem) {
    auto parent = Node::create();
    // A weak pointer watches the child without keeping it alive, so it shows when the last owner
    // lets go.
    std::weak_ptr<Node> watched;
    {
        auto child = Node::create();
        watched = child;
        parent->addChild(child);
    }
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(watched.lock()->getParent(), parent.get());
    // lock() gives a temporary owner that keeps the child alive during its own removal. It ends
    // with the statement, so the next line sees the child gone.
    watched.lock()->removeFromParent();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(parent->getChildren().empty());

    // A child held elsewhere survives its parent and no longer points at it.
    auto survivor = Node::create();
    parent->addChild(survivor);
    // A child's link to its parent does not keep the parent alive, so the parent has to clear it
    // when it is destroyed.
    parent.reset();
    EXPECT_EQ(survivor->getParent(), nullptr);
}

TEST_F(NodeTest, AddingToAnotherParentMovesTheChild) {
    auto a = Node::create(), b = Node::create();
    auto child = Node::create();
    a->addChild(child);
    // Adding takes the child away from its old parent first, so a node is never listed under two
    // parents. The z-order comes from the new call.
    b->addChild(child, 3);
    EXPECT_TRUE(a->getChildren().empty());
    ASSERT_EQ(b->getChildren().size(), 1u);
    EXPECT_EQ(child->getParent(), b.get());
    EXPECT_EQ(child->getLocalZOrder(), 3);
}

TEST_F(NodeTest, IsRunningOnlyInsideTheDirectorsScene) {
    auto scene = Scene::create();
    auto node = Node::create();
    scene->addChild(node);
    // Having a scene as parent is not enough: the scene itself has to be the one the director
    // runs.
    EXPECT_FALSE(node->isRunning());
    Director::instance().runWithScene(scene);
    // The state changes inside runWithScene() and again inside removeFromParent(), with no frame
    // step needed.
    EXPECT_TRUE(node->isRunning());
    node->removeFromParent();
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(scene->getContentSize(), (Size{480, 800}));
}

}  // namespace

// Removal empties a slot and sweeps later: whatever mix of adds, removals and z-order changes,
// the children are the ones left, in drawing order, and each knows its parent.
TEST_F(NodeTest, ChildrenStayInDrawingOrderThroughAnyMixOfAddsRemovalsAndReordering) {
    // A fixed seed repeats the same run of actions each time, so a failing step number can be
    // reproduced.
    std::mt19937 rng(3);
    auto parent = Node::create(), other = Node::create();
    // A simple model to compare with. It also owns the nodes, so a removed child can still be
    // asked for its parent.
    std::vector<std::pair<std::shared_ptr<Node>, int>> expected;  // child and z, in insertion order
    for (int step = 0; step < 3000; ++step) {
        // Values 0 to 4 add a child, 5 to 7 remove one and 8 or 9 change a z-order. An empty list
        // always adds, which also keeps the modulo by its size from dividing by zero.
        int action = static_cast<int>(rng() % 10);
        if (action < 5 || expected.empty()) {
            auto child = Node::create();
            int z = static_cast<int>(rng() % 4);
            parent->addChild(child, z);
            expected.emplace_back(child, z);
        } else if (action < 8) {
            size_t i = rng() % expected.size();
            (rng() % 2 ? expected[i].first->removeFromParent() : parent->removeChild(expected[i].first.get()));
            // The link to the parent is cleared at once, even if the slot in the list is swept
            // later.
            EXPECT_EQ(expected[i].first->getParent(), nullptr);
            parent->removeChild(expected[i].first.get());  // a second removal, or one by a stranger, is nothing
            other->removeChild(expected[i].first.get());
            // erase() keeps the others in their order, which the model needs to settle ties
            // between equal z-orders.
            expected.erase(expected.begin() + static_cast<long>(i));
        } else {
            size_t i = rng() % expected.size();
            int z = static_cast<int>(rng() % 4);
            expected[i].first->setLocalZOrder(z);
            // Only the z value changes. The entry keeps its place, because a reordered child still
            // counts by when it was added.
            expected[i].second = z;
        }
        // Looks at steps 0, 97, 194 and so on up to 2910, which makes 31 comparisons in 3000
        // steps.
        if (step % 97 != 0) continue;  // let removals pile up between looks, as in a world nobody draws
        // One pass for each z value, in insertion order, gives the expected drawing order without
        // using the engine's own sorting.
        std::vector<Node*> order;
        for (int z = 0; z < 4; ++z)
            for (auto& [child, cz] : expected)
                if (cz == z) order.push_back(child.get());
        const auto& children = parent->getChildren();
        // Stops here if the sizes differ, so the loop below cannot read past the end of the
        // children.
        ASSERT_EQ(children.size(), order.size()) << "step " << step;
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_EQ(children[i].get(), order[i]) << "step " << step << ", child " << i;
            ASSERT_EQ(children[i]->getParent(), parent.get());
        }
    }
    auto stranger = Node::create();
    other->addChild(stranger);
    // Asking the wrong parent to remove a node must change nothing: the node keeps its own parent
    // and stays in that parent's list.
    parent->removeChild(stranger.get());
    EXPECT_EQ(stranger->getParent(), other.get());
    EXPECT_EQ(other->getChildren().size(), 1u);
}
