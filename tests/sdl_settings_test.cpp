// The desktop settings file: what the game stores survives closing the window (or SIGTERM)
// and is read back by the next start.
#include <gtest/gtest.h>

#include <csignal>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Label.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "support/DiskFull.h"
#include "support/SdlTestSupport.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

using namespace engine;
using namespace sdltest;

namespace {

class SdlSettings : public ::testing::Test {
protected:
    void SetUp() override { useOffscreenSdl(); }

    // One session: start, let `during` act, end the way `ending` does, close everything.
    void session(const std::function<void()>& during, const std::function<void()>& ending) {
        sdl::SdlPlatform platform(testOptions(dir_.path(), 480, 800), {dir_.path()});
        ASSERT_TRUE(platform.init());
        TestApp app;
        app.on_background = [&] { engine::settings().setString("save", "run in progress"); };
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        ASSERT_TRUE(platform.frame(app));
        if (during) during();
        ending();
        bool ended = false;
        for (int i = 0; i < 30 && !ended; ++i) ended = !platform.frame(app);
        EXPECT_TRUE(ended);
        EXPECT_EQ(app.backgrounds, 1);
    }

    TempDir dir_;
};

void closeWindow() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

TEST_F(SdlSettings, ValuesSurviveAWindowCloseAndAreReadAtTheNextStart) {
    session([] { engine::settings().setInt("volume", 3); }, closeWindow);
    EXPECT_TRUE(fileExists(dir_ / "settings.json"));

    sdl::SdlPlatform next(testOptions(dir_.path(), 480, 800), {dir_.path()});
    ASSERT_TRUE(next.init());
    EXPECT_EQ(engine::settings().getInt("volume", 1), 3);
    EXPECT_EQ(engine::settings().getString("save"), "run in progress");
}

TEST_F(SdlSettings, SigtermIsAWindowClose) {
    session(nullptr, [] { std::raise(SIGTERM); });
    sdl::SdlPlatform next(testOptions(dir_.path(), 480, 800), {dir_.path()});
    ASSERT_TRUE(next.init());
    EXPECT_EQ(engine::settings().getString("save"), "run in progress");
}

TEST_F(SdlSettings, TheSaveDirectoryIsCreatedWhenMissing) {
    std::string nested = dir_ / "a/b/halcyra";
    sdl::SdlPlatform platform(testOptions(nested, 480, 800), {dir_.path()});
    ASSERT_TRUE(platform.init());
    engine::settings().setInt("seen_tutorial", 1);
    engine::settings().flush();
    EXPECT_TRUE(fileExists(nested + "/settings.json"));
}

// Closing the window during a run on a full disk: the run cannot be stored, so the window stays
// and the game says so; the player can go on, or close again to quit without it.
TEST_F(SdlSettings, ARunThatCannotBeStoredKeepsTheWindowOpenOnce) {
    {
        FileSettings first(dir_ / "settings.json");
        first.setInt("seen_tutorial", 1);
        ASSERT_TRUE(first.flush());
    }
    std::string before;
    ASSERT_TRUE(readFile(dir_ / "settings.json", &before));
    auto options = testOptions(dir_.path(), 480, 800);
    sdl::SdlPlatform platform(options, sdl::assetSearchPaths("", "", "", HALCYRA_SOURCE_ROOT));
    ASSERT_TRUE(platform.init());
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.node()->button_manager->new_game();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(platform.frame(app));
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    {
        support::DiskFull full;
        closeWindow();
        EXPECT_TRUE(platform.frame(app)) << "the first close is refused";
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(platform.frame(app));
        EXPECT_EQ(app.node()->hud.status_label->getString(), "SAVE FAILED");
        EXPECT_TRUE(app.level->player);
        ASSERT_TRUE(platform.renderer().readPixels(&pixels, &width, &height));
        closeWindow();
        EXPECT_FALSE(platform.frame(app)) << "the second close ends the game";
    }
    writePNG(dir_ / "save-failed.png", pixels.data(), width, height);  // HALCYRA_TEST_KEEP=1 keeps it
    std::string after;
    ASSERT_TRUE(readFile(dir_ / "settings.json", &after));
    EXPECT_EQ(after, before);
    app.level->release();
}

}  // namespace

TEST_F(SdlSettings, TheWindowComesBackAtTheSizeAndFullscreenThePlayerLeftIt) {
    auto options = testOptions(dir_.path(), 0, 0);  // no size asked: the remembered one, or the largest that fits
    SDL_Rect usable{};
    {
        sdl::SdlPlatform first(options, {dir_.path()});
        ASSERT_TRUE(first.init());
        ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
        int w = 0, h = 0;
        SDL_GetWindowSize(first.window(), &w, &h);
        EXPECT_EQ((sdl::WindowSize{w, h}), sdl::fitWindow(0, 480, 800, usable.w, usable.h));
        SDL_SetWindowSize(first.window(), 400, 660);  // the player drags the window's corner
        TestApp app;
        ASSERT_TRUE(first.frame(app));
        first.toggleFullscreen();
        EXPECT_TRUE(first.fullscreen());
    }
    {
        sdl::SdlPlatform second(options, {dir_.path()});
        ASSERT_TRUE(second.init());
        EXPECT_TRUE(second.fullscreen());
        second.toggleFullscreen();  // F11 back to the window it had
        int w = 0, h = 0;
        SDL_GetWindowSize(second.window(), &w, &h);
        EXPECT_EQ(w, 400);
        EXPECT_EQ(h, 660);
    }
    sdl::SdlPlatform third(options, {dir_.path()});
    ASSERT_TRUE(third.init());
    EXPECT_FALSE(third.fullscreen());
    int w = 0, h = 0;
    SDL_GetWindowSize(third.window(), &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 660);
}
