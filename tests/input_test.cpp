/*
 * Sends touches and keys through the headless platform and checks what they do to the ship, the
 * widgets and the scene state. Pausing, clicks and the cost of a teleport are checked straight
 * after the event, while the ship's position is read after a frame has run.
 */
#include <algorithm>

#include "engine/Director.h"
#include "game_fixture.h"
#include "ui/Button.h"

using Input = GameFixture;

namespace {

// The action keeps the raw clicks pointer, so the counter must still exist whenever the button is
// clicked.
std::shared_ptr<Button> counting_button(const std::shared_ptr<Level>& level, Vec2f at, int* clicks) {
    auto button = std::make_shared<Button>();
    button->quick_init(at, {0, 272}, {100, 40}, 1, true);
    button->action = [clicks] { ++*clicks; };
    button->init(level);
    return button;
}

// Counts every play recorded so far, so expected values within one test add up.
int teleport_sounds(const engine::headless::RecordingAudio& audio) {
    auto plays = audio.plays();
    return static_cast<int>(
        std::count_if(plays.begin(), plays.end(), [](auto& c) { return c.file == "sfx/teleport.mp3"; }));
}

}  // namespace

TEST_F(Input, TouchInThePauseStripPausesWithoutMovingTheShip) {
    auto player = play_with_player();
    session.platform.touchBegan({240, 750});
    EXPECT_TRUE(node->input.pause_touch);
    EXPECT_FALSE(node->input.dragging);
    EXPECT_EQ(node->overlays.previous_state, STATE_PLAYING);
    EXPECT_EQ(node->state(), STATE_PAUSED);
    session.frames(1);
    EXPECT_EQ(player->x, 240);
    EXPECT_EQ(player->y, 200);
    session.platform.touchEnded({240, 750});
}

TEST_F(Input, ANearTouchSteersForFreeAndAFarOneTeleportsAtACost) {
    auto player = play_with_player(300);
    session.platform.touchBegan({240, 104});  // 96 away: still a plain drag
    session.frames(1);
    EXPECT_EQ(player->hp, 300);
    EXPECT_EQ(teleport_sounds(*session.platform.audio), 0);
    EXPECT_EQ(player->y, 200);  // the ship sits 96 above the finger
    session.platform.touchEnded({240, 104});

    // From the ship at (240, 200) this is 200 across and 160 down, about 256 away, so it
    // teleports. The cost of 300 / 30 = 10 is taken in the touch itself, before any frame.
    session.platform.touchBegan({40, 40});
    EXPECT_EQ(player->hp, 290);  // max hp / 30
    EXPECT_FLOAT_EQ(player->shield_timer, 0.2f);
    EXPECT_EQ(teleport_sounds(*session.platform.audio), 1);
    session.frames(1);
    EXPECT_EQ(player->x, 40);
    session.platform.touchEnded({40, 40});
}

TEST_F(Input, ReleaseClicksTheWidgetUnderTheFingerNotTheOnePressed) {
    // The menu's own widgets go first, so that indexes 0 and 1 below are the two counting buttons.
    node->clear(false);
    int first = 0, second = 0;
    node->buttons.push_back(counting_button(level, {240, 300}, &first));
    node->buttons.push_back(counting_button(level, {240, 500}, &second));
    session.platform.touchBegan({240, 300});
    EXPECT_EQ(node->buttons[0]->highlighted, 1);
    session.platform.touchEnded({240, 500});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(node->buttons[0]->highlighted, 0);
}

TEST_F(Input, BackDoesNothingOnTheMenuAndEndsTheGameOnTheGameOverScreen) {
    session.press(engine::KeyCode::Back);
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_FALSE(engine::Director::instance().hasEnded());
    node->change_state(STATE_GAME_OVER);
    session.press(engine::KeyCode::Escape);
    EXPECT_TRUE(engine::Director::instance().hasEnded());
}

TEST_F(Input, HeldArrowsSteerAndReleasedKeysAreForgotten) {
    auto player = play_with_player();
    session.platform.keyPressed(engine::KeyCode::RightArrow);
    // A repeated press without a release must not be stored twice, or the single release below
    // would leave the key held.
    session.platform.keyPressed(engine::KeyCode::RightArrow);
    EXPECT_EQ(node->input.pressed_keys.size(), 1u);
    session.frames(10);
    EXPECT_GT(player->x, 240);
    session.platform.keyReleased(engine::KeyCode::RightArrow);
    EXPECT_FALSE(node->isPressed(engine::KeyCode::RightArrow));
}
