#pragma once
// The whole game on the desktop backend (SDL's offscreen driver, no sound device), driven by
// SDL events as a player's mouse, keyboard, gamepad and window manager send them. The window
// is the design size, so a window pixel is a design unit (y runs down).
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/headless/Headless.h"
#include "support/SdlTestSupport.h"
#include "ui/Button.h"
#include "world/Level.h"

namespace sdltest {

class SdlGame : public ::testing::Test {
protected:
    void SetUp() override {
        useOffscreenSdl();
        engine::setOutStream(&printed_);
        engine::setWallClock([] { return int64_t{1700000000}; });  // the same waves every time
        auto options = testOptions(dir_.path(), 480, 800);
        // steps as fast as it can; the test takes its own pictures, so this count is never reached
        options.screenshot = dir_ / "unused.png";
        options.frames = INT_MAX;
        platform_ = std::make_unique<engine::sdl::SdlPlatform>(
            options, engine::sdl::assetSearchPaths("", "", "", HALCYRA_SOURCE_ROOT));
        ASSERT_TRUE(platform_->init());
        engine::platform().audio = audio_;  // what the game plays, pauses and resumes
        ASSERT_TRUE(app_.applicationDidFinishLaunching());
        ASSERT_TRUE(app_.node());
        frames(2);
    }
    void TearDown() override {
        if (app_.level) app_.level->release();
        platform_.reset();
        engine::setWallClock(nullptr);
        engine::setOutStream(nullptr);
        if (std::getenv("HALCYRA_TEST_KEEP")) std::printf("screenshots kept in %s\n", dir_.path().c_str());
    }

    LevelNode& node() { return *app_.node(); }
    int state() { return node().state(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(platform_->frame(app_));
    }
    void send(SDL_Event event) { platform_->handleEvent(event, app_); }

    void mouse(Uint32 type, float x, float y, Uint32 timestamp = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(x);
            e.motion.y = static_cast<int>(800 - y);
            e.motion.timestamp = timestamp;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(x);
            e.button.y = static_cast<int>(800 - y);
            e.button.timestamp = timestamp;
        }
        send(e);
    }
    void click(float x, float y, Uint32 timestamp = 0) {
        mouse(SDL_MOUSEBUTTONDOWN, x, y, timestamp);
        frames(1);
        mouse(SDL_MOUSEBUTTONUP, x, y, timestamp);
        frames(1);
    }
    void key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        send(e);
    }
    void press(SDL_Keycode sym, Uint16 mod = 0) {
        key(SDL_KEYDOWN, sym, mod);
        frames(1);
        key(SDL_KEYUP, sym, mod);
        frames(1);
    }
    void type(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        send(e);
        frames(1);
    }
    void window(SDL_WindowEventID id, Uint32 timestamp = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        e.window.timestamp = timestamp;
        e.window.windowID = SDL_GetWindowID(platform_->window());
        send(e);
    }
    std::shared_ptr<engine::Texture> shot(const std::string& name) {
        EXPECT_TRUE(platform_->screenshot(dir_ / name));
        return readPNG(dir_ / name);
    }
    // The live widget whose centre is at `at`, or null.
    std::shared_ptr<Button> widget_at(Vec2f at) {
        for (auto& button : node().buttons)
            if (!button->cleared && button->position == at) return button;
        return nullptr;
    }
    int plays_of(const std::string& file) const {
        int n = 0;
        for (auto& call : audio_->plays()) n += call.file == file ? 1 : 0;
        return n;
    }

    std::ostringstream printed_;  // the game's debug lines
    TempDir dir_;
    std::shared_ptr<engine::headless::RecordingAudio> audio_ = std::make_shared<engine::headless::RecordingAudio>();
    std::unique_ptr<engine::sdl::SdlPlatform> platform_;
    GameApplication app_;
};

}  // namespace sdltest
