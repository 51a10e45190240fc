// A run played in the real window with the mouse is recorded and verifies headless.
#include "support/SdlTestSupport.h"

#include "app/GameApplication.h"
#include "engine/Clock.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"

namespace {

// A 480 x 800 window: a pixel is a design unit, with y downwards.
void click(engine::sdl::SdlPlatform& platform, GameApplication& app, int x, int y) {
    sdltest::pushMouse(SDL_MOUSEBUTTONDOWN, x, 800 - y);
    sdltest::pushMouse(SDL_MOUSEBUTTONUP, x, 800 - y);
    for (int i = 0; i < 30; ++i) platform.frame(app);
}

TEST(SdlReplay, ARunPlayedWithTheMouseVerifiesHeadless) {
    sdltest::useOffscreenSdl();
    sdltest::TempDir dir;
    std::string bytes;
    // A new game is seeded from the wall clock: a fixed one gives the same run every time (a
    // seed whose first wave kills the ship ended the recording early on some days).
    engine::setWallClock([] { return int64_t{1700000000}; });
    struct ClockBack {
        ~ClockBack() { engine::setWallClock(nullptr); }
    } clock_back;
    {
        engine::sdl::SdlPlatform platform(sdltest::testOptions(dir.path(), 480, 800),
                                          {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT});
        ASSERT_TRUE(platform.init());
        GameApplication app;
        app.recorder = std::make_shared<replay::Recorder>([&bytes](const replay::Replay& r) {
            bytes = replay::encode(r);
            return std::string();
        });
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        click(platform, app, 240, 445);  // new game
        click(platform, app, 240, 48);  // past the first run's quick help
        sdltest::pushMouse(SDL_MOUSEBUTTONDOWN, 240, 800 - 110);
        for (int i = 0; i < 600; ++i) {
            int x = 240 + ((i / 60) % 2 ? 1 : -1) * (i % 60) * 3;  // sweeps left and right
            sdltest::pushMouse(SDL_MOUSEMOTION, x, 800 - 110);
            platform.frame(app);
        }
        sdltest::pushMouse(SDL_MOUSEBUTTONUP, 240, 800 - 110);
        platform.frame(app);
        ASSERT_TRUE(app.recorder->recording());
        app.recorder->finish(*app.node(), replay::EndReason::Quit);
    }
    ASSERT_FALSE(bytes.empty());
    replay::VerifyOptions options;
    options.asset_dirs = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
    replay::Verdict verdict = replay::verify(bytes, options);
    EXPECT_EQ(verdict.kind, replay::Verdict::Kind::Verified) << verdict.text();
    EXPECT_GT(verdict.frames_played, 600u);
}

}  // namespace
