/*
 * Checks how a button answers hit tests, tints itself by state, runs its click action and lets go
 * of its level, and how a plain caption element differs from it. Nearly all buttons come from one
 * helper that places them, attaches an optional action and initialises them against a fresh level.
 * The tests then call the button's methods directly and read its public fields and its sprite,
 * with no frame run in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Sprite.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "world/Level.h"

namespace {

// The action goes in before init, so the button is complete by then: a disabled one is already
// grey when this returns. A null clicks pointer just means that nothing is counted; a real one
// must outlive the button.
std::shared_ptr<Button> widget(Vec2f at, Vec2f size, int enabled, bool with_action, int* clicks = nullptr) {
    auto button = std::make_shared<Button>();
    button->quick_init(at, {0, 272}, size, enabled, true);
    if (with_action)
        button->action = [clicks] {
            if (clicks) ++*clicks;
        };
    button->init(std::make_shared<Level>());
    return button;
}

}  // namespace

TEST(Button, HitTestCoversTheRectanglePlusMarginEdgesIncluded) {
    // Half of 40 around 64 spans 44 to 84, and the margin of 4 on each side widens that to 40 to
    // 88.
    auto button = widget({64, 64}, {40, 40}, 1, true);
    for (float v : {40.0f, 64.0f, 88.0f}) {
        EXPECT_TRUE(button->contains({v, 64})) << v;
        EXPECT_TRUE(button->contains({64, v})) << v;
    }
    for (float v : {39.9f, 88.1f}) {
        EXPECT_FALSE(button->contains({v, 64})) << v;
        EXPECT_FALSE(button->contains({64, v})) << v;
    }
}

TEST(Button, ExtraReachExtendsOnlyItsOwnSides) {
    auto button = widget({64, 64}, {40, 40}, 1, true);
    button->extra_right = 100;
    button->extra_top = 100;
    // The right and top limits move from 88 to 188, while the left and bottom ones stay at 40.
    EXPECT_TRUE(button->contains({188, 188}));
    EXPECT_FALSE(button->contains({188.1f, 64}));
    EXPECT_FALSE(button->contains({39.9f, 64}));
    EXPECT_FALSE(button->contains({64, 39.9f}));
}

TEST(Button, TintFollowsTheStateOnlyWhenThereIsAnAction) {
    auto live = widget({0, 0}, {10, 10}, 1, true);
    EXPECT_EQ(live->sprite->getColor(), (engine::Color3B{255, 255, 255}));
    live->hover();
    EXPECT_EQ(live->highlighted, 1);
    EXPECT_EQ(live->sprite->getColor(), (engine::Color3B{255, 200, 200}));
    live->unhover();
    EXPECT_EQ(live->highlighted, 0);
    EXPECT_EQ(live->sprite->getColor(), (engine::Color3B{255, 255, 255}));

    auto disabled = widget({0, 0}, {10, 10}, 0, true);
    EXPECT_EQ(disabled->sprite->getColor(), (engine::Color3B{100, 100, 100}));
    disabled->hover();
    EXPECT_EQ(disabled->highlighted, 0);
    EXPECT_EQ(disabled->sprite->getColor(), (engine::Color3B{100, 100, 100}));

    auto inert = widget({0, 0}, {10, 10}, 0, false);
    // An arbitrary colour shows that neither call writes to the sprite: without an action even a
    // disabled button is not greyed.
    inert->sprite->setColor({1, 2, 3});
    inert->hover();
    inert->update_color();
    EXPECT_EQ(inert->sprite->getColor(), (engine::Color3B{1, 2, 3}));
}

TEST(Button, ClickSurvivesAnActionThatDestroysTheScreen) {
    std::vector<std::shared_ptr<Button>> screen;
    auto button = std::make_shared<Button>();
    button->quick_init({10, 10}, {0, 0}, {20, 20}, 1, true);
    int clicks = 0;
    button->action = [&] {
        ++clicks;
        screen.clear();  // the screen rebuild drops every widget, this one included
    };
    button->init(std::make_shared<Level>());
    screen.push_back(button);
    screen.push_back(widget({50, 50}, {10, 10}, 1, true));
    button->hover();
    // Once the action empties the vector, this is the last owner, which keeps the button alive
    // until click returns and lets its fields be read afterwards.
    auto held = screen.front();
    button.reset();
    held->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(screen.empty());
    EXPECT_EQ(held->highlighted, 0);
}

TEST(Button, ClearParksTheSpriteAndDropsTheLevel) {
    auto button = widget({64, 64}, {40, 40}, 1, true);
    button->clear();
    EXPECT_EQ(button->cleared, 1);
    EXPECT_FALSE(button->level);
    // The sprite has moved away but the hit below still succeeds, so contains works from the
    // button's own position.
    EXPECT_EQ(button->sprite->getPosition(), Vec2f(-9999, -9999));
    EXPECT_TRUE(button->contains({64, 64}));  // the hit test ignores clearing; the dispatch does not
}

TEST(Element, IsACaptionWithoutTint) {
    auto element = std::make_shared<Element>();
    element->quick_init({405, 482}, {144, 32}, {75, 9}, 0, true);
    element->init(std::make_shared<Level>());
    // Zero was passed for enabled, yet the element reads 1 and stays white instead of turning
    // grey.
    EXPECT_EQ(element->enabled, 1);
    EXPECT_EQ(element->sprite->getTextureRect(), (engine::Rect{144, 32, 75, 9}));
    EXPECT_EQ(element->sprite->getColor(), (engine::Color3B{255, 255, 255}));
}
