// Watching a replay: the bar's pause, speeds, single frame and skip to the next wave step the
// recorded run as they say, and nothing the viewer presses reaches the game.
#include <gtest/gtest.h>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Platform.h"
#include "engine/headless/Headless.h"
#include "main/ReplayWatch.h"
#include "replay/ReplayPlayer.h"
#include "support/RecordedRun.h"
#include "world/Level.h"

namespace {

// A lambda called on the spot fills the setup, so the run can be const and is recorded once for
// both tests.
const replay::Replay& recorded_run() {
    static const replay::Replay run = [] {
        support::RecordedRunSetup setup;
        setup.clock = 1700003988;
        setup.frames = 3000;
        return support::record_bot_run(setup);
    }();
    return run;
}

// The game launched the way `halcyra --replay` launches it, with the watcher holding the input.
class Watching {
public:
    // Members are built in the order they are declared, not as listed here. The outer clock is
    // therefore saved before set_clock(), called for the platform's argument, replaces it.
    explicit Watching(const replay::Replay& run, int speed = 1)
        : outer_clock_(engine::platform().clock),
          settings_(replay::ReplayPlayer(run).settings()),
          platform_(set_clock(run), settings_),
          watcher_(run, speed) {
        launched_ = platform_.launch(app_) && app_.node();
        // Attached once the game has been launched. A failed launch does not stop the constructor,
        // so tests ask launched() before they step any frames.
        watcher_.attach();
    }
    // The clock belongs to the global platform, so without this the next test would run at this
    // replay's start time.
    ~Watching() { engine::platform().clock = outer_clock_; }

    bool launched() const { return launched_; }
    // Counts frames shown; how many frames of the run each one plays is up to the watcher's speed
    // and pause.
    void frames(int n) {
        for (int i = 0; i < n; ++i) watcher_.frame(*app_.node());
    }
    ReplayWatch& watcher() { return watcher_; }
    engine::headless::HeadlessPlatform& platform() { return platform_; }
    const Level& level() { return *app_.node()->level; }

private:
    std::vector<std::string> set_clock(const replay::Replay& run) {
        // The lambda keeps its own copy of the start time, so it does not depend on the replay
        // staying alive, and it gives that same time at each call.
        engine::platform().clock = [at = run.start.started_at] { return at; };
        return {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
    }

    // The order of these fields matters: the clock is saved first, and the game and the watcher
    // come after the platform they use, so they are destroyed before it.
    std::function<int64_t()> outer_clock_;
    std::shared_ptr<engine::Settings> settings_;
    engine::headless::HeadlessPlatform platform_;
    GameApplication app_;
    ReplayWatch watcher_;
    bool launched_ = false;
};

TEST(ReplayWatch, TheBarStepsTheRunAsItSays) {
    const replay::Replay& run = recorded_run();
    ASSERT_GT(run.result.wave_id, 2) << "the fixture needs a run that reaches a later wave";
    Watching watching(run, 4);
    ASSERT_TRUE(watching.launched());
    auto& watcher = watching.watcher();
    auto& platform = watching.platform();

    watching.frames(10);
    EXPECT_EQ(watcher.played(), 40u) << "4x: four frames of the run per frame shown";

    platform.key(engine::KeyCode::Space);
    watching.frames(10);
    EXPECT_TRUE(watcher.paused());
    EXPECT_EQ(watcher.played(), 40u);

    // Three frames are shown but the run moves by one, so a press counts once and is not repeated
    // while paused.
    platform.key(engine::KeyCode::RightArrow);
    watching.frames(3);
    EXPECT_EQ(watcher.played(), 41u) << "a single frame, then still paused";
    EXPECT_TRUE(watcher.paused());

    // Choosing a speed also ends the pause: 41 + 5 * 2 = 51.
    platform.key(engine::KeyCode::Num2);
    watching.frames(5);
    EXPECT_FALSE(watcher.paused());
    EXPECT_EQ(watcher.played(), 51u);

    // One frame shown at the new speed: 51 + 8 = 59.
    platform.tap({256, 36});  // the bar's 8X
    watching.frames(1);
    EXPECT_EQ(watcher.speed(), 8);
    EXPECT_EQ(watcher.played(), 59u);

    // Read before the key is pressed, so the loop can tell when the wave has changed.
    int wave = watching.level().wave_id;
    platform.key(engine::KeyCode::W);
    uint32_t before = watcher.played();
    // The limit of 200 ends the loop if the skip never reaches another wave, and the check below
    // then fails.
    for (int i = 0; i < 200 && watching.level().wave_id == wave; ++i) watching.frames(1);
    EXPECT_GT(watching.level().wave_id, wave);  // waves can begin together
    EXPECT_GT(watcher.played(), before + 8) << "the skip runs faster than the speed set";
    before = watcher.played();
    watching.frames(1);
    EXPECT_EQ(watcher.played(), before + 8) << "after the skip the speed set holds again";
}

// Stray touches and keys all through the watch: the run still ends where it was recorded, and
// stays there once it has.
TEST(ReplayWatch, WhatTheViewerPressesNeverReachesTheGame) {
    const replay::Replay& run = recorded_run();
    Watching watching(run, 8);
    ASSERT_TRUE(watching.launched());
    auto& platform = watching.platform();
    // The limit is generous: at 8x a run of 3000 frames needs about 375 frames shown.
    for (int i = 0; i < 2000 && !watching.watcher().ended(); ++i) {
        // Alternates between the two sides, and each touch is dragged to the opposite one, 30 to
        // 450 and back, so a leak would steer the game hard.
        float x = i % 2 ? 30.0f : 450.0f;
        platform.touchBegan({x, 300});
        platform.touchMoved({480 - x, 120});
        platform.keyPressed(engine::KeyCode::LeftArrow);
        // The frame runs while the touch and the key are still held, when they would have the most
        // effect.
        watching.frames(1);
        platform.touchEnded({480 - x, 120});
        platform.keyReleased(engine::KeyCode::LeftArrow);
    }
    ASSERT_TRUE(watching.watcher().ended());
    // At 8x this would be 240 more frames of the run, so a game that kept going after its end
    // would show below.
    watching.frames(30);
    EXPECT_EQ(watching.watcher().error(), "");
    EXPECT_EQ(watching.level().score, run.result.score);
    // Two different runs could share a score, so the whole final state is compared too, folded in
    // the same way as the recorded one.
    EXPECT_EQ(replay::fold(WorldDigest::of(watching.level())), run.result.final_digest)
        << replay::fold(WorldDigest::of(watching.level())).difference_from(run.result.final_digest);
}

}  // namespace
