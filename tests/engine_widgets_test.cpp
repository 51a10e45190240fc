// Widgets: the vertical scroll view and the single-line text field.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/TextField.h"
#include "engine/headless/Headless.h"
#include "support/Fixtures.h"

using namespace engine;

namespace {

// The platform is declared before the scene, so it is built first and outlives the scene.
class WidgetsTest : public ::testing::Test {
protected:
    headless::HeadlessPlatform platform{{}};
    std::shared_ptr<Scene> scene = Scene::create();
    void SetUp() override { Director::instance().runWithScene(scene); }

    // The score table's shape: a 370 x 300 window on 370 x 2400 of content at (55, 300).
    std::shared_ptr<ScrollView> table() {
        auto view = ScrollView::create({370, 300});
        view->setInnerContainerSize({370, 2400});
        view->setPosition(55, 300);
        scene->addChild(view);
        return view;
    }
};

// The inner container's y runs from view height less content height, 300 - 2400 = -2100, at 0 % up
// to 0 at 100 %, so 50 % is -1050.
TEST_F(WidgetsTest, ScrollPercentMovesTheInnerContainerBetweenTopAndBottom) {
    auto view = table();
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPosition().y, 300 - 2400);  // top of content at the top
    view->jumpToPercentVertical(100);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPosition().y, 0);
    view->jumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPosition().y, -1050);
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 50);
    view->jumpToPercentVertical(250);  // clamped
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 100);
    // Starts from y 0; -5000 would go far past the limit of -2100, so the view stops there, at 0
    // %.
    view->scrollBy(-5000);
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 0);
}

TEST_F(WidgetsTest, AnimatedScrollAdvancesWithTheFrames) {
    auto view = table();
    view->scrollToPercentVertical(100, 0.5f, false);
    EXPECT_TRUE(view->isScrolling());
    platform.step(15);  // a quarter second, linear
    EXPECT_NEAR(view->getScrolledPercentVertical(), 50, 0.01);
    platform.step(15);
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 100);
    EXPECT_FALSE(view->isScrolling());

    view->scrollToPercentVertical(0, 0.5f, true);
    platform.step(15);
    EXPECT_LT(view->getScrolledPercentVertical(), 50);  // eased: more than half the way already
    platform.step(15);
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 0);
}

// The usual top position, view height less content height, would be 300 - 50 = +250 here. With
// nothing to scroll the container must stay at 0, and the percentage reads 0 even after a jump to
// 100.
TEST_F(WidgetsTest, ContentShorterThanTheViewDoesNotScroll) {
    auto view = ScrollView::create({100, 300});
    view->setInnerContainerSize({100, 50});
    view->jumpToPercentVertical(100);
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 0);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPosition().y, 0);
}

TEST_F(WidgetsTest, ScrollViewDrawsItsContentInsideAClip) {
    auto view = table();
    auto row = Sprite::createWithTexture(support::solidTexture(10, 10));
    // A sprite's position is its centre, so local (5, 5) of this 10 x 10 one lands on it: 300 for
    // the view, -2100 for the container and 2395 make the 595 checked below.
    row->setPosition(200, 2395);  // near the top of the content
    view->addChild(row, 1);  // lands in the inner container, so it scrolls
    DrawList list;
    Director::instance().collect(list);
    ASSERT_EQ(list.commands().size(), 3u);
    EXPECT_EQ(list.commands()[0].kind, DrawCommand::Kind::PushClip);
    EXPECT_EQ(list.commands()[0].clip, (Rect{55, 300, 370, 300}));
    EXPECT_EQ(list.commands()[1].node, row.get());
    EXPECT_EQ(list.commands()[2].kind, DrawCommand::Kind::PopClip);
    // Content y 2395 lands near the view's top edge (300 + 300) at 0 %.
    EXPECT_NEAR(list.commands()[1].transform.apply({5, 5}).y, 595, 1e-3);
    EXPECT_EQ(row->getParent(), view->getInnerContainer());
    view->jumpToPercentVertical(100);
    // The same list is filled again, and index 1 gives the new position only if collect drops the
    // earlier commands. The row is now at 2695, above the clip's top edge at 600, yet still
    // listed: hiding it is left to the clip.
    Director::instance().collect(list);
    EXPECT_NEAR(list.commands()[1].transform.apply({5, 5}).y, 595 + 2100, 1e-3);
}

TEST_F(WidgetsTest, TouchEnabledViewFollowsTheFinger) {
    auto view = table();
    view->setTouchEnabled(true);
    platform.touchBegan({200, 400});
    // The container goes from -2100 to -2040, 60 of the 2100 it can travel, about 2.86 %.
    platform.touchMoved({200, 460});  // finger up 60: content follows it up
    platform.touchEnded({200, 460});
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 60.0f / 2100 * 100);
    platform.touchBegan({10, 10});  // outside the view: not taken
    EXPECT_FALSE(Director::instance().getEventDispatcher().touchActive());
}

TEST_F(WidgetsTest, TextFieldLimitsCodePointsAndDeletesWholeCharacters) {
    auto field = TextField::create("???", "fonts/PressStart2P.ttf", 18);
    field->setMaxLength(5);
    field->setMaxLengthEnabled(true);
    EXPECT_TRUE(field->insertText("J\xC3\xA9r"));  // 3 characters, 4 bytes
    EXPECT_TRUE(field->insertText("om"));
    EXPECT_FALSE(field->insertText("e"));  // a sixth character is refused
    EXPECT_EQ(field->getString(), "J\xC3\xA9rom");
    // These three calls take m, o and r, one byte each. The next must take both bytes of the
    // accented letter, since removing one would leave a broken sequence.
    field->deleteBackward();
    field->deleteBackward();
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "J\xC3\xA9");
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "J");
    // insertText refuses text over the limit, while setString cuts it to the first five
    // characters.
    field->setString("ABCDEFG");
    EXPECT_EQ(field->getString(), "ABCDE");
    EXPECT_TRUE(field->insertText(""));
    EXPECT_EQ(field->getPlaceHolder(), "???");
}

TEST_F(WidgetsTest, OneFocusedFieldAtATimeAndDestroyingItDropsFocus) {
    auto a = TextField::create("", "f.ttf", 10), b = TextField::create("", "f.ttf", 10);
    a->attachWithIME();
    EXPECT_TRUE(a->hasFocus());
    b->attachWithIME();
    EXPECT_FALSE(a->hasFocus());
    EXPECT_EQ(TextField::focused(), b.get());
    // Neither field is in a scene, so this drops the last reference. Focus must not keep the field
    // alive, and its end must clear the pointer that focused() returns, or it would dangle.
    b.reset();
    EXPECT_EQ(TextField::focused(), nullptr);
}

TEST_F(WidgetsTest, TappingAFieldFocusesItAndItDrawsAsOneCommand) {
    auto field = TextField::create("???", "fonts/PressStart2P.ttf", 18);
    // The touch box is centred on the position, so it covers x 160 to 320 and y 550 to 580: the
    // first tap falls inside, the second outside. Its lower left corner is also the origin of the
    // draw command.
    field->setTouchSize({160, 30});
    field->setPosition(240, 565);
    scene->addChild(field, 100);
    platform.tap({300, 570});
    EXPECT_TRUE(field->hasFocus());
    platform.tap({10, 10});
    EXPECT_FALSE(field->hasFocus());
    DrawList list;
    Director::instance().collect(list);
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_EQ(list.commands()[0].kind, DrawCommand::Kind::TextField);
    EXPECT_EQ(list.commands()[0].field, field.get());
    EXPECT_EQ(list.commands()[0].transform.apply({0, 0}), (Vec2f{160, 550}));
}

}  // namespace
