#include <algorithm>
#include <functional>
#include <string>

#include "engine/Director.h"
#include "game_fixture.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"

using Input = GameFixture;

namespace {

std::shared_ptr<Button> counting_button(const std::shared_ptr<Level>& level, Vec2f at, int* clicks) {
    auto button = std::make_shared<Button>();
    button->quick_init(at, {0, 272}, {100, 40}, 1, true);
    button->action = [clicks] { ++*clicks; };
    button->init(level);
    return button;
}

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

    session.platform.touchBegan({40, 40});
    EXPECT_EQ(player->hp, 290);  // max hp / 30
    EXPECT_FLOAT_EQ(player->shield_timer, 0.2f);
    EXPECT_EQ(teleport_sounds(*session.platform.audio), 1);
    session.frames(1);
    EXPECT_EQ(player->x, 40);
    session.platform.touchEnded({40, 40});
}

TEST_F(Input, ReleaseClicksTheWidgetUnderTheFingerNotTheOnePressed) {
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

TEST_F(Input, AFingerHeldFromPlayIntoStageClearLetsGoOfTheShip) {
    auto player = play_with_player();
    level->wave_id = level->waves = 4;
    Vec2f finger{240, 104};
    session.platform.touchBegan(finger);
    session.frames(1);
    node->nextWave(true);  // the stage's last wave is over while the finger is down
    ASSERT_EQ(node->state(), STATE_STAGE_CLEAR);
    for (int i = 0; i < 200 && node->state() != STATE_SHOP; ++i) {
        finger = finger + Vec2f(1, 1);
        session.platform.touchMoved(finger);
        session.frames(1);
        if (node->state() == STATE_STAGE_CLEAR) {
            ASSERT_EQ(player->y, 200) << "frame " << i;
        }
    }
    ASSERT_EQ(node->state(), STATE_SHOP);
    for (int i = 0; i < 3; ++i) {
        finger = finger + Vec2f(1, 1);
        session.platform.touchMoved(finger);
        session.frames(1);
    }
    EXPECT_EQ(player->x, 94) << "the shop's large view shows the ship";
    EXPECT_EQ(player->y, 285);
    int clicks = 0;
    node->buttons.insert(node->buttons.begin(), counting_button(level, finger, &clicks));
    session.platform.touchEnded(finger);
    EXPECT_EQ(clicks, 0) << "the release of a steering finger clicks nothing";
}

// Escape and Backspace go back one step; nothing they do ends the game.
TEST_F(Input, BackGoesOneStepBackAndNeverEndsTheGame) {
    struct Case {
        const char* name;
        std::function<void()> open;
        int expected;
    };
    auto pause = [&] {
        play_with_player();
        node->overlays.previous_state = STATE_PLAYING;
        node->show_pause();
    };
    const Case cases[] = {
        {"play pauses", [&] { play_with_player(); }, STATE_PAUSED},
        {"the pause screen resumes play", pause, STATE_PLAYING},
        {"settings from the pause screen return to play",
         [&] {
             pause();
             node->button_manager->pause_settings();
         },
         STATE_PLAYING},
        {"settings return to the menu", [&] { node->show_settings(); }, STATE_MENU},
        {"about returns to the menu", [&] { node->show_about(); }, STATE_MENU},
        {"help returns to the menu", [&] { node->show_help(); }, STATE_MENU},
        {"the score tables return to the menu", [&] { node->button_manager->high_scores(); }, STATE_MENU},
        {"the game-over screen returns to the menu", [&] { node->change_state(STATE_GAME_OVER); }, STATE_MENU},
        {"the menu stays", [] {}, STATE_MENU},
    };
    for (auto key : {engine::KeyCode::Escape, engine::KeyCode::Back})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (key == engine::KeyCode::Back ? " (Backspace)" : " (Escape)"));
            node->clear(false);
            node->show_menu();
            c.open();
            session.press(key);
            EXPECT_EQ(node->state(), c.expected);
            EXPECT_FALSE(engine::Director::instance().hasEnded());
        }
}

TEST_F(Input, HeldArrowsSteerAndReleasedKeysAreForgotten) {
    auto player = play_with_player();
    session.platform.keyPressed(engine::KeyCode::RightArrow);
    session.platform.keyPressed(engine::KeyCode::RightArrow);
    EXPECT_EQ(node->input.pressed_keys.size(), 1u);
    session.frames(10);
    EXPECT_GT(player->x, 240);
    session.platform.keyReleased(engine::KeyCode::RightArrow);
    EXPECT_FALSE(node->isPressed(engine::KeyCode::RightArrow));
}
