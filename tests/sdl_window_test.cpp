// The window: on a real X server without a window manager (Xvfb alone) F11 covers the whole
// screen and gives the old window back, and the next start remembers which it was (the X
// server's own geometry is checked, not SDL's idea of it); and no window is too small to read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/sdl/WindowManager.h"
#include "meta/LocalScores.h"
#include "support/SdlTestSupport.h"
#include "world/Level.h"
// last: Xlib's macros (None, Status, ...) stay out of the game's headers
#include "support/XvfbServer.h"

#include <X11/Xatom.h>

using namespace engine;
using namespace sdltest;

inline bool operator==(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline std::ostream& operator<<(std::ostream& out, const SDL_Rect& r) {
    return out << r.w << "x" << r.h << " at " << r.x << "," << r.y;
}

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

// An environment variable set for the test's time, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SdlBareX : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        useOffscreenSdl();  // the software renderer, no sound, no GL library
        display_.emplace("DISPLAY", x_.display());
        driver_.emplace("SDL_VIDEODRIVER", "x11");
        // SDL's X11 driver would look for input methods on a session bus there is none of, and
        // libdbus keeps what the failed attempt allocated (LeakSanitizer reports it)
        bus_.emplace("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    void TearDown() override {
        bus_.reset();
        driver_.reset();
        display_.reset();
    }

    std::unique_ptr<sdl::SdlPlatform> open(int width, int height) {
        auto platform = std::make_unique<sdl::SdlPlatform>(testOptions(dir_.path(), width, height),
                                                           std::vector<std::string>{dir_.path()});
        if (!platform->init()) return nullptr;
        app_.build = [](Scene& scene) {
            auto design = Sprite::createWithTexture(solid({255, 255, 255, 255}));
            design->setScale(120, 200);  // the whole 480 x 800 design area, white
            design->setPosition(240, 400);
            scene.addChild(design, 0);
        };
        if (!app_.applicationDidFinishLaunching()) return nullptr;
        return platform;
    }
    void pressF11(sdl::SdlPlatform& platform) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F11;
        e.key.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        frames(platform, 1);
    }
    void frames(sdl::SdlPlatform& platform, int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(platform.frame(app_));
    }
    // The X server applies a request a moment later: frames run until it has, for about a second.
    SDL_Rect settle(sdl::SdlPlatform& platform, const std::function<bool(const SDL_Rect&)>& done) {
        SDL_Rect at = xGeometry(platform.window());
        for (int i = 0; i < 100 && !done(at); ++i) {
            SDL_Delay(10);
            if (!platform.frame(app_)) break;
            at = xGeometry(platform.window());
        }
        return at;
    }
    SDL_Rect covers(sdl::SdlPlatform& platform) {
        return settle(platform, [](const SDL_Rect& r) { return r == SDL_Rect{0, 0, kScreenW, kScreenH}; });
    }
    // The design area's white, letterboxed at the window's full height.
    void expectPictureFills(sdl::SdlPlatform& platform, int width, int height) {
        frames(platform, 1);
        ASSERT_TRUE(platform.screenshot(dir_ / "shot.png"));
        auto shot = readPNG(dir_ / "shot.png");
        ASSERT_EQ(shot->width(), width);
        ASSERT_EQ(shot->height(), height);
        int picture = height * 480 / 800, bar = (width - picture) / 2;
        EXPECT_TRUE(near(pixel(*shot, width / 2, 2), {255, 255, 255, 255})) << "top";
        EXPECT_TRUE(near(pixel(*shot, width / 2, height - 3), {255, 255, 255, 255})) << "bottom";
        EXPECT_TRUE(near(pixel(*shot, bar + 3, height / 2), {255, 255, 255, 255})) << "left edge of the picture";
        if (bar >= 3) {
            EXPECT_TRUE(near(pixel(*shot, bar - 3, height / 2), {0, 0, 0, 255})) << "left bar";
        }
    }

    XvfbServer x_{kScreenW, kScreenH};
    std::optional<ScopedEnv> display_, driver_, bus_;
    TempDir dir_;
    TestApp app_;
};

TEST_F(SdlBareX, F11CoversTheScreenGivesTheWindowBackAndTheNextStartRemembers) {
    SDL_Rect windowed{};
    {
        auto platform = open(400, 660);
        ASSERT_TRUE(platform);
        windowed = settle(*platform, [](const SDL_Rect& r) { return r.w == 400 && r.h == 660; });
        ASSERT_EQ(windowed.w, 400);
        ASSERT_EQ(windowed.h, 660);

        pressF11(*platform);
        EXPECT_EQ(covers(*platform), (SDL_Rect{0, 0, kScreenW, kScreenH}));
        EXPECT_TRUE(platform->fullscreen());
        EXPECT_EQ(settings().getInt(sdl::SdlPlatform::kFullscreenKey, -1), 1);
        expectPictureFills(*platform, kScreenW, kScreenH);

        pressF11(*platform);
        EXPECT_EQ(settle(*platform, [&](const SDL_Rect& r) { return r == windowed; }), windowed);
        EXPECT_FALSE(platform->fullscreen());
        EXPECT_EQ(settings().getInt(sdl::SdlPlatform::kFullscreenKey, -1), 0);
        expectPictureFills(*platform, 400, 660);

        pressF11(*platform);  // left fullscreen at the end of this session
        EXPECT_EQ(covers(*platform), (SDL_Rect{0, 0, kScreenW, kScreenH}));
    }
    auto next = open(0, 0);  // no size asked: as the player left it
    ASSERT_TRUE(next);
    EXPECT_EQ(covers(*next), (SDL_Rect{0, 0, kScreenW, kScreenH})) << "the next start is fullscreen again";
    EXPECT_TRUE(next->fullscreen());
    pressF11(*next);
    SDL_Rect back = settle(*next, [](const SDL_Rect& r) { return r.w == 400 && r.h == 660; });
    EXPECT_EQ(back.w, 400) << "the window the player had before fullscreen";
    EXPECT_EQ(back.h, 660);
    EXPECT_EQ(settings().getInt(sdl::SdlPlatform::kWidthKey, -1), 400);
    EXPECT_EQ(settings().getInt(sdl::SdlPlatform::kHeightKey, -1), 660);
}

}  // namespace

namespace {

// What a window manager announces on the root window (the freedesktop.org way), set by hand.
class Announcer {
public:
    explicit Announcer(const std::string& display) : x_(XOpenDisplay(display.c_str())) {}
    ~Announcer() {
        if (x_) XCloseDisplay(x_);
    }
    bool ready() const { return x_ != nullptr; }
    // A window manager whose check window is `live` (else one that has gone) and that lists
    // fullscreen among its states or not.
    void announce(bool live, bool lists_fullscreen) {
        Window root = DefaultRootWindow(x_);
        Window check = XCreateSimpleWindow(x_, root, 0, 0, 1, 1, 0, 0, 0);
        Atom check_atom = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(x_, check, check_atom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check),
                        1);
        XChangeProperty(x_, root, check_atom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check),
                        1);
        Atom states[] = {XInternAtom(x_, "_NET_WM_STATE", False),
                         XInternAtom(x_, lists_fullscreen ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_ABOVE", False)};
        XChangeProperty(x_, root, XInternAtom(x_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), 2);
        if (!live) XDestroyWindow(x_, check);
        XSync(x_, False);
    }
    void withdraw() {
        XDeleteProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False));
        XSync(x_, False);
    }

private:
    Display* x_;
};

}  // namespace

// Only a live window manager that lists fullscreen is asked to make the window fullscreen.
TEST_F(SdlBareX, FullscreenIsLeftToAWindowManagerOnlyWhenOneRunsAndOffersIt) {
    Announcer manager(x_.display());
    ASSERT_TRUE(manager.ready());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("check", 0, 0, 100, 100, 0);
    ASSERT_TRUE(window) << SDL_GetError();
    EXPECT_FALSE(sdl::windowManagerDoesFullscreen(window)) << "a bare X server";
    struct Case {
        const char* what;
        bool live, lists_fullscreen, expected;
    };
    for (const Case& c : {Case{"a window manager offering fullscreen", true, true, true},
                          Case{"one without fullscreen", true, false, false},
                          Case{"one that has gone, its check window with it", false, true, false}}) {
        SCOPED_TRACE(c.what);
        manager.announce(c.live, c.lists_fullscreen);
        EXPECT_EQ(sdl::windowManagerDoesFullscreen(window), c.expected);
        manager.withdraw();
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

namespace {

// How many pixel rows of the band (window pixels, y down) hold text: pixels far brighter than
// the table's dark background.
int textRows(const Texture& shot, int left, int right, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y) {
        bool lit = false;
        for (int x = left; x < right && !lit; ++x) lit = pixel(shot, x, y).r > 150;
        rows += lit ? 1 : 0;
    }
    return rows;
}

}  // namespace

// The window cannot be made so small that the smallest text runs together: asked for, or
// dragged down to, 150 x 200, it stays at the smallest legible size, where a score row's
// letters (7 design units tall) are still 5 pixels or more.
TEST(SdlSmallestWindow, HoldsTheSmallestTextAtFivePixelsOrMore) {
    useOffscreenSdl();
    setWallClock([] { return static_cast<int64_t>(1700000000); });
    TempDir dir;
    std::shared_ptr<Texture> shot;
    int width = 0, height = 0;
    {
        sdl::SdlPlatform platform(testOptions(dir.path(), 150, 200), {HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
        ASSERT_TRUE(platform.init());
        SDL_SetWindowSize(platform.window(), 150, 200);  // the player drags the corner in
        SDL_GetWindowSize(platform.window(), &width, &height);
        settings().setString("scores", local_scores::write({{"BOB", 8888, 8}}));
        GameApplication app;
        ASSERT_TRUE(app.applicationDidFinishLaunching() && platform.frame(app));
        LevelNode& node = *app.node();
        node.scores.scores_mode = 1;
        node.change_state(STATE_SCORES);
        node.show_scores();
        for (int i = 0; i < 40; ++i) platform.frame(app);
        shot = windowShot(platform, dir / "smallest.png", "HALCYRA_WINDOW_SHOT");
        app.level->release();
    }
    setWallClock(nullptr);
    sdl::DesktopOptions defaults;
    EXPECT_EQ(width, static_cast<int>(std::ceil(480 * defaults.legible_scale)));
    EXPECT_EQ(height, static_cast<int>(std::ceil(800 * defaults.legible_scale)));
    ASSERT_TRUE(shot && !shot->empty());
    ASSERT_EQ(shot->width(), width);
    // the first row's line: the table's top at design y 600, the row 6 to 18 units below it
    float scale = static_cast<float>(width) / 480;
    int rows = textRows(*shot, static_cast<int>(55 * scale), static_cast<int>(300 * scale),
                        static_cast<int>((800 - 600 + 3) * scale), static_cast<int>((800 - 600 + 21) * scale));
    EXPECT_GE(rows, 5) << "the smallest text's height in window pixels";
}

namespace {

// A 720 x 1000 window showing the design area in white; where the picture's left edge falls.
int pictureLeftEdge(const TempDir& dir, sdl::SdlPlatform& platform, TestApp& app) {
    if (!platform.frame(app) || !platform.screenshot(dir / "scale.png")) return -1;
    auto shot = readPNG(dir / "scale.png");
    for (int x = 0; x < shot->width(); ++x)
        if (near(pixel(*shot, x, shot->height() / 2), {255, 255, 255, 255})) return x;
    return -1;
}

}  // namespace

// The settings screen's integer scaling reaches the picture on the next frame and is kept for
// the next start; --integer-scale turns it on for one run without storing it.
TEST(SdlIntegerScale, FollowsTheGamesChoiceAndTheNextStartKeepsIt) {
    useOffscreenSdl();
    TempDir dir;
    TestApp app;
    app.build = [](Scene& scene) {
        auto design = Sprite::createWithTexture(solid({255, 255, 255, 255}));
        design->setScale(120, 200);
        design->setPosition(240, 400);
        scene.addChild(design, 0);
    };
    auto key = sdl::SdlPlatform::kIntegerScaleKey;
    {
        sdl::SdlPlatform platform(testOptions(dir.path(), 720, 1000), {dir.path()});
        ASSERT_TRUE(platform.init());
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_FALSE(Director::instance().integerScale());
        EXPECT_EQ(pictureLeftEdge(dir, platform, app), 60) << "1.25 times the design size";
        Director::instance().setIntegerScale(true);  // as the settings screen does
        EXPECT_EQ(pictureLeftEdge(dir, platform, app), 120) << "once, centred";
        EXPECT_EQ(platform.settings()->getInt(key, -1), 1);
    }
    {
        sdl::SdlPlatform platform(testOptions(dir.path(), 720, 1000), {dir.path()});
        ASSERT_TRUE(platform.init());
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_TRUE(Director::instance().integerScale()) << "read back from the settings file";
        EXPECT_EQ(pictureLeftEdge(dir, platform, app), 120);
        Director::instance().setIntegerScale(false);
        EXPECT_EQ(pictureLeftEdge(dir, platform, app), 60);
    }
    auto options = testOptions(dir.path(), 720, 1000);
    options.integer_scale = true;
    sdl::SdlPlatform platform(options, {dir.path()});
    ASSERT_TRUE(platform.init());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(pictureLeftEdge(dir, platform, app), 120);
    EXPECT_EQ(platform.settings()->getInt(key, -1), 0) << "the command line's choice is this run's only";
}
