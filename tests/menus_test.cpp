// The main menu and its overlays, played through the headless game.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Director.h"
#include "engine/TextField.h"
#include "support/GameSession.h"

using Kind = engine::headless::RecordingAudio::Call::Kind;

namespace {

// where the player touches
constexpr Vec2f NEXT_PAGE{440, 444}, PREVIOUS_PAGE{40, 444};
constexpr Vec2f SETTINGS{240, 278}, ABOUT{240, 208}, HELP{240, 356};
constexpr Vec2f VOLUME{64, 64}, NAME_FIELD{240, 565};
// The lower spot closes About and Help, the higher one closes the settings and name entry screens.
constexpr Vec2f CONTINUE_LOW{240, 48}, CONTINUE_HIGH{240, 128};

// Frames that tell which of the three pages is showing: menu_page 0 is new game, 1 high scores and
// 2 daily.
const Vec2f NEW_GAME_FRAME{0, 272}, HIGH_SCORES_FRAME{0, 400}, DAILY_FRAME{0, 376};

// Launches a headless game for each test. Input goes in as taps at screen points, and results are
// read back from the node, the live buttons, the stored settings and the recorded audio and
// requests.
class Menus : public ::testing::Test {
protected:
    support::GameSession game;
    // A reference into game, so it has to be declared after it: members are initialised in
    // declaration order.
    LevelNode& node = game.node();

    // A fatal failure here makes the test body be skipped, so no test runs on a game that did not
    // launch.
    void SetUp() override { ASSERT_TRUE(game.launched); }
    void tap(Vec2f p) { game.session.tap(p.x, p.y); }
    Vec2f page() const { return game.live(1)->normal_frame; }
    // Sends one character per call, as a keyboard would. A field must already have the focus,
    // because focused() is null otherwise.
    void type(const std::string& text) {
        for (char c : text) engine::TextField::focused()->insertText(std::string(1, c));
    }
};

TEST_F(Menus, OpensOnTheFirstPageWithEveryEntry) {
    EXPECT_EQ(game.state(), STATE_MENU);
    EXPECT_NE(game.panel().find("menu-blank.png"), std::string::npos);
    EXPECT_EQ(page(), NEW_GAME_FRAME);
    // page, Continue, two arrows, about, settings, help, exit, volume
    EXPECT_EQ(node.buttons.size(), 9u);
    EXPECT_EQ(node.buttons[1]->enabled, 0);  // nothing to continue on a first launch
    EXPECT_EQ(node.hud.score_label->getOpacity(), 0);
    EXPECT_NE(game.session.label("v1.6.0"), nullptr);
}

TEST_F(Menus, ArrowsCycleThePagesBothWays) {
    // Each step starts where the previous one ended. Three steps forward and three back both end
    // on the first page, so the wrap is covered in each direction.
    const std::vector<std::pair<Vec2f, Vec2f>> steps{
        {NEXT_PAGE, HIGH_SCORES_FRAME}, {NEXT_PAGE, DAILY_FRAME},           {NEXT_PAGE, NEW_GAME_FRAME},
        {PREVIOUS_PAGE, DAILY_FRAME},   {PREVIOUS_PAGE, HIGH_SCORES_FRAME}, {PREVIOUS_PAGE, NEW_GAME_FRAME},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        tap(steps[i].first);
        EXPECT_EQ(page(), steps[i].second) << "step " << i;
    }
    // the arrows reach far beyond their pictures
    tap({479, 544});
    // That touch is 39 points right of NEXT_PAGE and 100 above it, and still turns the page.
    EXPECT_EQ(page(), HIGH_SCORES_FRAME);
}

TEST_F(Menus, HighScoresPageIsSkippedWhileARunIsHeldInMemory) {
    node.run.can_continue = true;  // what the first wave of a run leaves behind
    node.run.needs_load = false;
    tap(NEXT_PAGE);
    // Going forward from page 0 lands on 2, and going back from 2 lands on 0, so page 1 is passed
    // over in both directions.
    EXPECT_EQ(node.menu.menu_page, 2);
    EXPECT_EQ(page(), DAILY_FRAME);
    tap(PREVIOUS_PAGE);
    EXPECT_EQ(node.menu.menu_page, 0);
    EXPECT_EQ(page(), NEW_GAME_FRAME);

    // Only this flag changes; can_continue stays true. The skip therefore depends on the run being
    // loaded, not on there being one to continue.
    node.run.needs_load = true;  // a stored run only: the tables can be shown
    tap(NEXT_PAGE);
    EXPECT_EQ(node.menu.menu_page, 1);
}

TEST_F(Menus, VolumeSwitchCyclesStopsTheSoundAtZeroAndRestartsTheMusicAfter) {
    auto& audio = *game.session.platform.audio;
    // Counts over the whole recording, not since the last tap, so the expected values in the loop
    // are running totals. Finding the prefix at position 0 is a starts-with test.
    auto music_plays = [&] {
        int n = 0;
        for (auto& play : audio.plays())
            if (play.file.rfind("music/", 0) == 0) ++n;
        return n;
    };
    auto stops = [&] {
        int n = 0;
        for (auto& call : audio.calls)
            if (call.kind == Kind::StopAll) ++n;
        return n;
    };
    // The four taps go 2, 3, 0, 1, so the cycle begins at 1 and the last tap brings it back there.
    const Vec2f frames[] = {{264, 280}, {224, 280}, {344, 280}, {304, 280}};
    const int volumes[] = {2, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
        tap(VOLUME);
        SCOPED_TRACE(i);
        EXPECT_EQ(node.overlays.volume, volumes[i]);
        EXPECT_EQ(game.session.platform.settings->getInt("volume"), volumes[i]);
        EXPECT_EQ(game.live(99)->normal_frame, frames[i]);
        // Only the third tap, which reaches volume 0, stops the sound. The total stays 1 on the
        // fourth, so turning the volume up again does not stop it a second time.
        EXPECT_EQ(stops(), i >= 2 ? 1 : 0);
        EXPECT_EQ(music_plays(), i == 3 ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(audio.plays().back().volume, 0.3f * 0.5f);  // the player's level times the mix
}

TEST_F(Menus, NameEntryTakesAtMostFiveCharactersAndAnEmptyFieldKeepsTheName) {
    tap(SETTINGS);
    EXPECT_EQ(game.state(), STATE_CONFIG);
    EXPECT_NE(game.panel().find("config.png"), std::string::npos);
    ASSERT_TRUE(node.overlays.name_field);
    EXPECT_EQ(node.overlays.name_field->getPlaceHolder(), "???");
    EXPECT_EQ(node.overlays.name_field->getFontName(), "fonts/PressStart2P.ttf");
    EXPECT_EQ(node.overlays.name_field->getPosition(), NAME_FIELD);

    // The tap gives the field the focus, which type() depends on.
    tap(NAME_FIELD);
    ASSERT_EQ(engine::TextField::focused(), node.overlays.name_field.get());
    // Six characters are sent; the sixth is dropped and the first five stay.
    type("ZEPHYR");
    EXPECT_EQ(node.overlays.name_field->getString(), "ZEPHY");
    // Continue is what commits the name: it goes to the overlays and to the stored settings, then
    // the field is destroyed.
    tap(CONTINUE_HIGH);
    EXPECT_EQ(game.state(), STATE_MENU);
    EXPECT_EQ(node.overlays.name, "ZEPHY");
    EXPECT_EQ(game.session.platform.settings->getString("name"), "ZEPHY");
    EXPECT_FALSE(node.overlays.name_field);
    // The focus must go with the field, or later typing would reach an object that no longer
    // exists.
    EXPECT_EQ(engine::TextField::focused(), nullptr);

    // On the second visit nothing is typed. The saved name appears only as the placeholder, so the
    // field's own text is empty and must not be written over the name.
    tap(SETTINGS);
    ASSERT_TRUE(node.overlays.name_field);
    EXPECT_EQ(node.overlays.name_field->getPlaceHolder(), "ZEPHY");
    tap(CONTINUE_HIGH);
    EXPECT_EQ(node.overlays.name, "ZEPHY");
    EXPECT_EQ(game.session.platform.settings->getString("name"), "ZEPHY");
}

TEST_F(Menus, NameEntryAtTheEndOfARunHasNoAdvertisementSwitchAndReturnsToTheScores) {
    node.overlays.name_asked = true;  // the end of a run sets it before asking
    // Continue returns to this state, so it is the scores here and not the menu.
    node.overlays.previous_state = STATE_GAME_OVER;
    // The argument selects the name entry form, with its own panel picture and without the other
    // switch.
    node.show_config(true);
    EXPECT_NE(game.panel().find("setname.png"), std::string::npos);
    ASSERT_EQ(node.buttons.size(), 1u);  // Continue only
    tap(CONTINUE_HIGH);
    EXPECT_EQ(game.state(), STATE_GAME_OVER);
    EXPECT_FALSE(node.overlays.name_field);
}

TEST_F(Menus, LeavingTheMenuAfterAConfigurationArrivedAsksForItOnceMore) {
    auto& http = *game.session.platform.http;
    ASSERT_TRUE(http.waitForRequests(1));  // the one sent at start-up
    http.answer(200, "{}");
    // Each pass sleeps 2 ms and then runs one frame, so the reply gets about a second of real time
    // before the assertion below gives up.
    for (int i = 0; i < 500 && game.session.platform.printed().find("config received") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        game.session.frames(1);
    }
    ASSERT_NE(game.session.platform.printed().find("config received"), std::string::npos);
    node.menu.config_received = true;  // what reading the reply leaves behind
    // Leaving the menu with the flag set sends the second request and clears the flag, which is
    // why leaving again for Help sends none.
    tap(ABOUT);
    ASSERT_TRUE(http.waitForRequests(2));
    EXPECT_EQ(http.requests().back().request.url, "/config");
    EXPECT_FALSE(node.menu.config_received);
    tap(CONTINUE_LOW);
    tap(HELP);  // no reply yet: nothing more is asked
    // A couple of frames give an unwanted third request the chance to show up before the count is
    // checked.
    game.session.frames(2);
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST_F(Menus, AdvertisementSwitchFlipsAndStaysOnTheSettingsScreen) {
    tap(SETTINGS);
    tap({240, 256});
    EXPECT_FALSE(node.overlays.show_ads);
    // The fallback is 1, so reading 0 shows that the choice was really stored.
    EXPECT_EQ(game.session.platform.settings->getInt("show_ads", 1), 0);
    EXPECT_EQ(game.state(), STATE_CONFIG);
    // Flipping the switch must not record the settings screen as its own previous state, or
    // Continue would lead back to it.
    EXPECT_EQ(node.overlays.previous_state, STATE_MENU);
    EXPECT_EQ(game.live(0)->normal_frame, (Vec2f{0, 512}));  // the switch, shown off
    tap(CONTINUE_HIGH);
    EXPECT_EQ(game.state(), STATE_MENU);
}

TEST_F(Menus, AboutAndHelpReturnToTheMenu) {
    const std::pair<Vec2f, int> overlays[] = {{ABOUT, STATE_ABOUT}, {HELP, STATE_HELP}};
    for (auto [entry, overlay] : overlays) {
        SCOPED_TRACE(overlay);
        tap(entry);
        EXPECT_EQ(game.state(), overlay);
        ASSERT_EQ(node.buttons.size(), 1u);  // Continue only
        EXPECT_EQ(node.hud.score_label->getOpacity(), 0);
        tap(CONTINUE_LOW);
        EXPECT_EQ(game.state(), STATE_MENU);
        // The menu's full set of buttons is back after the overlay's single one.
        EXPECT_EQ(node.buttons.size(), 9u);
        EXPECT_EQ(page(), NEW_GAME_FRAME);
    }
}

TEST_F(Menus, ExitEndsTheApplication) {
    tap({240, 86});
    EXPECT_TRUE(engine::Director::instance().hasEnded());
}

}  // namespace
