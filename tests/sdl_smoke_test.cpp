// The real game on the desktop backend (SDL's offscreen driver, dummy sound): a player taps
// NEW GAME, closes the quick help and drags the ship through a few seconds of the first wave.
// The screenshots must show the ships, the bullets and the heads-up display where the world
// says they are. HALCYRA_TEST_KEEP=1 keeps the pictures (the test prints where).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "ships/Bullet.h"
#include "ships/Ship.h"
#include "support/SdlTestSupport.h"
#include "world/Level.h"

using namespace sdltest;

namespace {

// A window of the design size: one pixel per design unit, no bars; y runs down.
constexpr int kWidth = 480, kHeight = 800;

struct Pixel {
    int x, y;
};

class SdlSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        useOffscreenSdl();
        engine::setOutStream(&printed_);
        engine::setWallClock([] { return int64_t{1700000000}; });  // the same waves every time
        auto options = testOptions(dir_.path(), kWidth, kHeight);
        // a screenshot run steps as fast as it can instead of waiting for the wall clock; the
        // pictures themselves are taken by the test, so its own frame count is never reached
        options.screenshot = dir_ / "unused.png";
        options.frames = INT_MAX;
        platform_ = std::make_unique<engine::sdl::SdlPlatform>(
            options, engine::sdl::assetSearchPaths("", "", "", HALCYRA_SOURCE_ROOT));
        ASSERT_TRUE(platform_->init());
        ASSERT_TRUE(app_.applicationDidFinishLaunching());
        level_ = app_.level;
        ASSERT_TRUE(level_ && app_.node());
    }
    void TearDown() override {
        if (level_) level_->release();
        platform_.reset();
        engine::setWallClock(nullptr);
        engine::setOutStream(nullptr);
        if (std::getenv("HALCYRA_TEST_KEEP")) std::printf("screenshots kept in %s\n", dir_.path().c_str());
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(platform_->frame(app_));
    }
    // Design units of the game layer to window pixels (the layer moves while the screen shakes).
    Pixel window_of(float x, float y) const {
        auto shift = app_.node()->getPosition();
        return {static_cast<int>(std::lround(x + shift.x)), static_cast<int>(std::lround(kHeight - (y + shift.y)))};
    }
    void mouse(Uint32 type, float x, float y) {
        Pixel p = window_of(x, y);
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = p.x;
            event.motion.y = p.y;
            event.motion.state = SDL_BUTTON_LMASK;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = p.x;
            event.button.y = p.y;
        }
        platform_->handleEvent(event, app_);
    }
    void tap(float x, float y) {
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        frames(2);
        mouse(SDL_MOUSEBUTTONUP, x, y);
        frames(20);
    }
    std::shared_ptr<engine::Texture> shot(const std::string& name) {
        EXPECT_TRUE(platform_->screenshot(dir_ / name));
        return readPNG(dir_ / name);
    }

    std::ostringstream printed_;  // the game's debug lines
    TempDir dir_;
    std::unique_ptr<engine::sdl::SdlPlatform> platform_;
    GameApplication app_;
    std::shared_ptr<Level> level_;
};

bool close_to(engine::Color4B c, Rgba8 want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

// Brightest channel of a window pixel; 0 outside the window.
int brightness(const engine::Texture& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    auto c = pixel(image, x, y);
    return std::max({c.r, c.g, c.b});
}

}  // namespace

TEST_F(SdlSmoke, AWaveDrawsShipsBulletsAndTheHud) {
    frames(30);
    auto menu = shot("menu.png");
    tap(240, 445);  // NEW GAME
    EXPECT_EQ(app_.node()->state(), STATE_HELP) << "the first run opens with the quick help";
    shot("help.png");
    tap(240, 48);  // its Continue
    ASSERT_EQ(app_.node()->state(), STATE_PLAYING);
    auto& player = level_->player;
    ASSERT_TRUE(player);

    // The ship starts too low for a finger below it: the first touch jumps it above the finger
    // (a teleport), then the finger sweeps left and right across the lower field.
    constexpr float finger_y = 110;
    auto finger_x = [](int frame) { return 240 + 120 * std::sin(frame / 40.0f); };
    mouse(SDL_MOUSEBUTTONDOWN, finger_x(0), finger_y);
    frames(1);
    int frame = 0;
    auto on_screen = [&](const Ship& s) {
        return s.active && s.x > s.size_x && s.x < kWidth - s.size_x && s.y > s.size_y && s.y < 700 - s.size_y;
    };
    auto enemies_in_view = [&] {
        return std::count_if(level_->ships.begin(), level_->ships.end(), [&](auto& s) { return on_screen(*s); });
    };
    for (; frame < 600 && (frame < 240 || enemies_in_view() == 0); ++frame) {
        mouse(SDL_MOUSEMOTION, finger_x(frame), finger_y);
        frames(1);
        ASSERT_EQ(app_.node()->state(), STATE_PLAYING) << "the player died at frame " << frame;
    }
    EXPECT_NEAR(player->x, finger_x(frame - 1), 1.0f) << "the ship follows the finger";
    EXPECT_NEAR(player->y, finger_y + 96, 1.0f);
    auto play = shot("play.png");
    ASSERT_TRUE(menu && play);
    ASSERT_EQ(play->width(), kWidth);
    ASSERT_EQ(play->height(), kHeight);
    ASSERT_GT(enemies_in_view(), 0) << "no enemy came into view in " << frame << " frames";

    // Ships: the hull's body colour fills cells of the box where the world has the ship.
    auto body_pixels = [&](const engine::Texture& image, const Ship& s, float at_x, float at_y) {
        int count = 0, half = s.size_x / 2;
        Pixel c = window_of(at_x, at_y);
        for (int y = c.y - half; y < c.y + half; ++y)
            for (int x = c.x - half; x < c.x + half; ++x)
                if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && close_to(pixel(image, x, y), s.body_color, 8))
                    ++count;
        return count;
    };
    EXPECT_GE(body_pixels(*play, *player, player->x, player->y), 32) << "the player's ship";
    EXPECT_LT(body_pixels(*menu, *player, player->x, player->y), 8) << "the menu shows no ship there";
    int drawn = 0, shown = 0;
    for (auto& enemy : level_->ships) {
        if (!on_screen(*enemy)) continue;
        ++shown;
        if (body_pixels(*play, *enemy, enemy->x, enemy->y) >= 16) ++drawn;
    }
    EXPECT_EQ(drawn, shown) << "enemies drawn where the world has them";

    // Bullets of both sides are light on the dark field.
    int shots = 0, player_shots = 0, lit = 0;
    for (auto& bullet : level_->bullets) {
        if (!bullet->alive || bullet->y < 20 || bullet->y > 680) continue;
        ++shots;
        player_shots += bullet->faction == 0 ? 1 : 0;
        // thin shots may leave their centre pixel dark: look at the few pixels around it
        Pixel p = window_of(static_cast<float>(bullet->x), static_cast<float>(bullet->y));
        int brightest = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) brightest = std::max(brightest, brightness(*play, p.x + dx, p.y + dy));
        if (brightest > 120) ++lit;
    }
    ASSERT_GT(player_shots, 3);
    EXPECT_GE(lit * 10, shots * 8) << lit << " of " << shots << " shots lit";

    // HUD: the score digits have ink in their box, and the health bar runs up the right edge.
    auto box = app_.node()->hud.score_label->getBoundingBox();
    int ink = 0, area = 0;
    for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); ++y)
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x) {
            Pixel p = window_of(static_cast<float>(x), static_cast<float>(y));
            ++area;
            if (brightness(*play, p.x, p.y) > 150) ++ink;
        }
    EXPECT_GT(ink * 10, area) << "score label: " << ink << " inked pixels of " << area;
    int bar = 0;
    for (int y = 20; y < 780; y += 10) {
        Pixel p = window_of(472, static_cast<float>(y));
        if (brightness(*play, p.x, p.y) > 100) ++bar;
    }
    EXPECT_GE(bar, 70) << "the full health bar along the right edge";
}
