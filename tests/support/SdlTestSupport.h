#pragma once
// Shared pieces of the desktop-backend tests: SDL on its offscreen video driver and dummy
// sound driver, a temporary folder, a small application whose scene the test builds, and
// PNG read-back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/sdl/DesktopOptions.h"
#include "engine/sdl/SdlPlatform.h"

namespace sdltest {

// Queues a left-button mouse event (a motion is a drag with the button held) at window pixel (x, y).
inline void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-sdl-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        std::error_code ec;
        // HALCYRA_TEST_KEEP=1 leaves the screenshots behind for a person to look at.
        if (!path_.empty() && !std::getenv("HALCYRA_TEST_KEEP")) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An application whose launch builds the scene the test asks for.
class TestApp : public engine::Application {
public:
    std::function<void(engine::Scene&)> build;
    std::function<void()> on_background;
    int launched = 0, backgrounds = 0, foregrounds = 0;

    bool applicationDidFinishLaunching() override {
        ++launched;
        auto scene = engine::Scene::create();
        if (build) build(*scene);
        engine::Director::instance().runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        ++backgrounds;
        if (on_background) on_background();
    }
    void applicationWillEnterForeground() override { ++foregrounds; }
};

// SDL's offscreen driver with the software renderer, and the dummy sound driver. The offscreen
// driver would also load Mesa's GL stack, which the software renderer never uses and which
// leaks at unload (LeakSanitizer would flag it): pointing SDL at no GL library keeps it out.
inline void useOffscreenSdl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so", 1);
    setenv("SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so", 1);
}

// Options for a test window: software renderer, no sound unless asked, settings in `save_dir`.
inline engine::sdl::DesktopOptions testOptions(const std::string& save_dir, int width, int height) {
    engine::sdl::DesktopOptions options;
    options.window_width = width;
    options.window_height = height;
    options.software_renderer = true;
    options.sound = false;
    options.save_dir = save_dir;
    options.server = "http://127.0.0.1:9";  // nothing listens there
    return options;
}

inline std::shared_ptr<engine::Texture> solid(engine::Color4B c, int width = 4, int height = 4) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return engine::Texture::fromRGBA(std::move(rgba), width, height);
}

inline std::shared_ptr<engine::Texture> readPNG(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::Texture::fromPNG(bytes, path);
}

// The window written as a PNG to `path`, or to the file the environment variable `keep` names
// (to look at it afterwards), and read back; nothing when it could not be written.
inline std::shared_ptr<engine::Texture> windowShot(engine::sdl::SdlPlatform& platform, std::string path,
                                                   const char* keep) {
    if (const char* wanted = std::getenv(keep)) path = wanted;
    return platform.screenshot(path) ? readPNG(path) : nullptr;
}

inline engine::Color4B pixel(const engine::Texture& image, int x, int y) {
    const uint8_t* p = image.pixels().data() + (static_cast<size_t>(y) * image.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Channels within `tolerance` of each other (filtering and blending round a little).
inline ::testing::AssertionResult near(engine::Color4B actual, engine::Color4B expected, int tolerance = 6) {
    auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ")";
}

// A one-glyph bitmap font: 'A' is a solid 8 x 8 block filling the whole line.
inline std::string writeBlockFont(const TempDir& dir) {
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    engine::writePNG(dir / "block_0.png", white.data(), 8, 8);
    std::ofstream(dir / "block.fnt") << "info face=\"Block\" size=8\n"
                                        "common lineHeight=8 base=8 scaleW=8 scaleH=8 pages=1\n"
                                        "page id=0 file=\"block_0.png\"\n"
                                        "chars count=1\n"
                                        "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0\n";
    return dir / "block.fnt";
}

// Tests that launch the whole game in a window: SDL offscreen, the wall clock held (the day and
// the week the game shows stay put) and a state folder of their own.
class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        useOffscreenSdl();
        engine::setWallClock([] { return static_cast<int64_t>(1700000000); });
    }
    void TearDown() override { engine::setWallClock(nullptr); }
    TempDir dir_;
};

}  // namespace sdltest
