/*
 * Launches the whole application on a headless platform and checks the state it starts in: the
 * menu and its display, default and stored settings, going to the background, and repeatable
 * random draws. Tests on the Launched fixture get an application without stored settings that has
 * already run 60 steps. The two tests outside it build their own platform, because their settings
 * or clock must be in place before the launch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/headless/Headless.h"
#include "fx/Audio.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

// The platform is declared before the application, so it is built first and destroyed last.
struct Launched : ::testing::Test {
    engine::headless::HeadlessPlatform platform{{HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT}};
    GameApplication app;
    LevelNode* node = nullptr;

    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use `node`
        // without checking it.
        ASSERT_TRUE(platform.launch(app));
        platform.step(60);
        node = app.node();
        ASSERT_NE(node, nullptr);
    }
};

// A failed ASSERT leaves just this helper, and the calling test goes on to its next check. It
// comes first because the lines below dereference the label.
void expect_label(const std::shared_ptr<engine::Label>& label, const char* text, const char* font, Vec2f at, int z) {
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), text);
    EXPECT_EQ(label->getBMFontFilePath(), font);
    EXPECT_EQ(label->getPosition(), at) << text;
    EXPECT_EQ(label->getLocalZOrder(), z) << text;
    EXPECT_EQ(label->getAlignment(), engine::TextHAlignment::Left);
}

// `picture` need only occur somewhere in the texture's name, so a folder in front of it does not
// matter. With `crisp` false the sampling is left unchecked.
void expect_sprite(const std::shared_ptr<engine::Sprite>& sprite, const char* picture, Vec2f at, int z,
                   bool crisp = true) {
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->getTexture());
    EXPECT_NE(sprite->getTexture()->name().find(picture), std::string::npos) << sprite->getTexture()->name();
    EXPECT_EQ(sprite->getPosition(), at) << picture;
    EXPECT_EQ(sprite->getLocalZOrder(), z) << picture;
    if (crisp) {
        EXPECT_TRUE(sprite->getTexture()->nearest()) << picture;
    }
}

}  // namespace

TEST_F(Launched, OpensOnTheMenuWithTheHeadsUpDisplayInPlace) {
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_EQ(engine::Director::instance().getRunningScene()->getChildren().front().get(), node);
    // the menu covers the world, and its texts lie over its picture
    expect_label(node->hud.message_label, "", "fonts/pressstart-small.fnt", {240, 760}, draw_order::kOverlayText);
    EXPECT_EQ(node->hud.message_label->getMaxLineWidth(), 460);
    // One label carries two lines, ten digits above a dollar sign and nine digits, so a lost
    // leading zero fails here too.
    expect_label(node->hud.score_label, "0000000000\n$000000000", "fonts/score.fnt", {130, 770}, 90);
    expect_label(node->hud.waves_left_label, "000", "fonts/score.fnt", {422, 758}, 90);
    expect_label(node->hud.wave_label, "0000", "fonts/score.fnt", {410, 782}, 90);
    expect_label(node->hud.status_label, " ", "fonts/pressstart2p-large.fnt", {240, 400}, -90);

    // a swapped picture keeps its own sampling
    expect_sprite(node->hud.panel, "menu-blank.png", {240, 400}, draw_order::kOverlayPanel, false);
    expect_sprite(node->hud.health_icon, "health-okay.png", {472, 400}, -90);
    expect_sprite(node->hud.pause_icon, "pause-button.png", {372, 759}, -90);
    // (-999, -999) lies outside the 480 x 800 field, so the icon exists but is out of view.
    expect_sprite(node->hud.life_icon, "sprites.png", {-999, -999}, 90);
    EXPECT_EQ(node->hud.life_icon->getTextureRect(), (engine::Rect{144, 64, 22, 20}));
    ASSERT_TRUE(node->hud.flash_overlay);
    EXPECT_EQ(node->hud.flash_overlay->getLocalZOrder(), 1000);
    // The overlay is in place from the start but fully transparent.
    EXPECT_EQ(node->hud.flash_overlay->getOpacity(), 0);
    EXPECT_EQ(node->hud.flash_overlay->getColor(), (engine::Color3B{170, 20, 20}));
    // the menu hides the score and wave counters
    EXPECT_EQ(node->hud.score_label->getOpacity(), 0);
    EXPECT_EQ(node->hud.wave_label->getOpacity(), 0);

    // The stars are recognised by their depth alone, so another child placed at -999 would be
    // counted as one and break the total of 18.
    int stars = 0;
    for (auto& child : node->getChildren())
        if (child->getLocalZOrder() == -999) {
            ++stars;
            EXPECT_EQ(child->getOpacity(), 150);
        }
    EXPECT_EQ(stars, 18);
}

TEST_F(Launched, FirstLaunchUsesTheDefaultSettings) {
    EXPECT_EQ(node->overlays.name, "???");
    // The setting is a step number and not a gain: step 1 gives a music volume of 0.3, and step 3
    // gives 1.0 in the stored settings test.
    EXPECT_EQ(node->overlays.volume, 1);
    EXPECT_FLOAT_EQ(node->audio->music_volume, 0.3f);
    // a settings file without the two mix levels plays at the switch's volume alone
    EXPECT_EQ(node->overlays.music_level, OverlayState::kMixSteps);
    EXPECT_FLOAT_EQ(node->audio->music_mix, 1.0f);
    EXPECT_FLOAT_EQ(node->audio->effects_mix, 1.0f);
    EXPECT_TRUE(node->overlays.show_ads);
    EXPECT_FALSE(node->run.can_continue);
    EXPECT_EQ(node->scores.scores_mode, 0);
    EXPECT_EQ(node->scores.scores_online_mode, 0);
    EXPECT_EQ(node->run.seed, 1);
    EXPECT_EQ(LevelNode::get_version(), "v1.6.0");
    std::string printed = platform.printed();
    // The line break is part of the search, so "Seed: 12" would not pass for seed 1.
    EXPECT_NE(printed.find("Seed: 1\n"), std::string::npos);
    EXPECT_NE(printed.find("Retrieving config\n"), std::string::npos);
    // The wait must come before requests()[0], which needs at least one recorded request to index.
    ASSERT_TRUE(platform.http->waitForRequests(1));
    EXPECT_EQ(platform.http->requests()[0].request.type, engine::HttpRequest::Type::GET);
    EXPECT_NE(platform.http->requests()[0].request.url.find("/config"), std::string::npos);
}

TEST_F(Launched, BackgroundOnTheMenuStopsTheLoopAndSoundButKeepsRunning) {
    // Set by hand, so that the 0 expected further down can only come from entering the background.
    node->run.music_started = 1;
    app.applicationDidEnterBackground();
    // Stopped but not ended: the loop has to be able to start again when the application returns.
    EXPECT_FALSE(engine::Director::instance().isAnimating());
    EXPECT_FALSE(engine::Director::instance().hasEnded());
    EXPECT_EQ(node->run.music_started, 0);
    auto& calls = platform.audio->calls;
    // Searches the whole record, because other audio calls may stand before or after the stop.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](auto& c) { return c.kind == engine::headless::RecordingAudio::Call::Kind::StopAll; }));
    app.applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::instance().isAnimating());
    EXPECT_EQ(node->state(), STATE_MENU);
}

TEST(LaunchSettings, StoredSettingsAreReadAtSetUp) {
    // Filled before the platform is built, and checked straight after launch() without a single
    // step, so the values must be read during the launch itself.
    auto settings = std::make_shared<engine::Settings>();
    settings->setString("name", "ACE");
    settings->setInt("volume", 3);
    settings->setInt("show_ads", 0);
    settings->setInt("music_level", 4);
    settings->setInt("effects_level", 99);  // hand-edited past the top step
    settings->setInt("can_continue", 1);
    settings->setInt("scores_mode", 1);
    settings->setInt("scores_online_mode", 2);
    engine::headless::HeadlessPlatform platform({HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT}, settings);
    GameApplication app;
    ASSERT_TRUE(platform.launch(app));
    LevelNode* node = app.node();
    EXPECT_EQ(node->overlays.name, "ACE");
    EXPECT_EQ(node->overlays.volume, 3);
    EXPECT_FLOAT_EQ(node->audio->music_volume, 1.0f);
    EXPECT_FALSE(node->overlays.show_ads);
    // Step 4 becomes a mix of 0.4, where the top step stands for 1.0.
    EXPECT_FLOAT_EQ(node->audio->music_mix, 0.4f);
    // The stored 99 is cut down to the top step.
    EXPECT_EQ(node->overlays.effects_level, OverlayState::kMixSteps);
    EXPECT_TRUE(node->run.can_continue);
    EXPECT_EQ(node->scores.scores_mode, 1);
    EXPECT_EQ(node->scores.scores_online_mode, 2);
}

// The menu's star field draws from the cosmetic stream, and so do the spreads of shots later on:
// under a replaced clock two launches must leave that stream in the same state.
TEST(LaunchSeed, AReplacedClockLaunchesTheSameWayEveryTime) {
    // Replaced before the first launch, so both launches see the same fixed time.
    engine::setWallClock([] { return int64_t{1700000000}; });
    // Each call builds and destroys its own platform and application, but the DRandom instance
    // outlives them. The second launch therefore has to bring the stream back to the same state by
    // itself.
    auto draws_after_launch = [] {
        engine::headless::HeadlessPlatform platform{{HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT}};
        GameApplication app;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns the draws.
        EXPECT_TRUE(platform.launch(app));
        platform.step(120);
        std::vector<int> draws;
        // Four draws from a range this wide are very unlikely to agree by chance if the streams
        // differ.
        for (int i = 0; i < 4; ++i) draws.push_back(DRandom::getInstance()->getIRand(0, 1 << 30));
        return draws;
    };
    auto first = draws_after_launch();
    EXPECT_EQ(draws_after_launch(), first);
    // The replacement is global, so it is taken out again before other tests run.
    engine::setWallClock(nullptr);
}
