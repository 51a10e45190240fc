// The shop as the desktop backend draws it: its numbers, prices and the offered ships must
// show over the shop picture and over the widgets' own pictures. HALCYRA_SHOP_SHOT=path
// keeps the screenshot for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/BMFont.h"
#include "engine/Platform.h"
#include "ships/Ship.h"
#include "support/SdlTestSupport.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

using namespace engine;
using namespace sdltest;

namespace {

struct Box {
    float left, bottom, right, top;  // design units
};

// The window is the design area at 1:1, y flipped.
int count_near(const Texture& shot, Box box, Color4B colour, int tolerance = 12) {
    int n = 0;
    for (int y = static_cast<int>(800 - box.top); y < static_cast<int>(800 - box.bottom); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x)
            n += near(pixel(shot, x, y), colour, tolerance) ? 1 : 0;
    return n;
}

Color4B opaque(Rgba8 c) { return {c.r, c.g, c.b, 255}; }

class SdlShop : public GameWindowTest {
protected:
    // A new game whose first stage's waves are done, the 2.5 s wait, then `arrange`.
    std::shared_ptr<Texture> shop_screenshot(const std::function<void(LevelNode&)>& arrange) {
        sdl::SdlPlatform platform(testOptions(dir_.path(), 480, 800), {HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
        if (!platform.init()) return nullptr;
        settings().setInt("seen_tutorial", 1);
        GameApplication app;
        if (!app.applicationDidFinishLaunching() || !platform.frame(app)) return nullptr;
        LevelNode& node = *app.node();
        node.button_manager->new_game();
        app.level->wave_running = 0;
        app.level->cleanup(true);
        node.finish();
        for (int i = 0; i < 160 && node.state() != STATE_SHOP; ++i) platform.frame(app);
        EXPECT_EQ(node.state(), STATE_SHOP);
        arrange(node);
        for (int i = 0; i < 30; ++i) platform.frame(app);
        auto shot = windowShot(platform, dir_ / "shop.png", "HALCYRA_SHOP_SHOT");
        app.level->release();
        return shot;
    }
};

TEST_F(SdlShop, NumbersPricesAndOffersShowOverThePictureAndTheWidgets) {
    Color4B offer_colours[4][2];
    auto shot = shop_screenshot([&](LevelNode& node) {
        node.level->cash = 3000;
        node.level->player->hp -= 20;
        node.hud.shown_score = 0;
        node.draw_shop();
        for (int i = 0; i < 4; ++i) {
            offer_colours[i][0] = opaque(node.shop.offers[i]->body_color);
            offer_colours[i][1] = opaque(node.shop.offers[i]->trim_color);
        }
    });
    ASSERT_TRUE(shot && !shot->empty());
    const Color4B red{189, 57, 57, 255}, blue{66, 57, 189, 255}, green{76, 189, 57, 255}, white{255, 255, 255, 255};
    EXPECT_GT(count_near(*shot, {175, 455, 195, 465}, red), 10) << "the own ship's attack number";
    EXPECT_GT(count_near(*shot, {175, 430, 195, 440}, blue), 10) << "its defence number";
    EXPECT_GT(count_near(*shot, {175, 406, 195, 416}, green), 10) << "its slot count";
    for (int i = 0; i < 4; ++i) {
        float column = 113.0f + 107.0f * static_cast<float>(i);
        EXPECT_GT(count_near(*shot, {column - 10, 655, column + 10, 665}, red), 10) << "offer " << i << " stats";
        float x = 64.0f + 106.0f * static_cast<float>(i);
        int ship = count_near(*shot, {x - 16, 623, x + 16, 655}, offer_colours[i][0], 4) +
                   count_near(*shot, {x - 16, 623, x + 16, 655}, offer_colours[i][1], 4);
        EXPECT_GT(ship, 16) << "offer " << i << " is seen in its own colours, not through the frame's glass";
    }
    EXPECT_GT(count_near(*shot, {140, 140, 215, 160}, white), 40) << "the upgrade-all price";
    EXPECT_EQ(count_near(*shot, {216, 140, 240, 160}, white), 0) << "right-aligned at x 215";
    EXPECT_GT(count_near(*shot, {185, 325, 285, 343}, {17, 17, 17, 255}), 20) << "the first slot's caption";
}

// Bright pixels in a box: text that reads on a dark or a red ground.
int count_bright(const Texture& shot, Box box) {
    int n = 0;
    for (int y = static_cast<int>(800 - box.top); y < static_cast<int>(800 - box.bottom); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
            Color4B c = pixel(shot, x, y);
            n += c.r + c.g + c.b > 600 ? 1 : 0;
        }
    return n;
}

// The selected offer's frame is tinted red; its attack number must still stand out of it.
TEST_F(SdlShop, TheSelectedOffersAttackNumberReadsOnItsRedTint) {
    auto shot = shop_screenshot([](LevelNode& node) { node.button_manager->click_placeholder(1); });
    ASSERT_TRUE(shot && !shot->empty());
    float column = 113.0f + 107.0f;
    EXPECT_GT(count_bright(*shot, {column - 10, 655, column + 10, 665}), 10) << "the selected offer's attack";
    EXPECT_GT(count_near(*shot, {column - 10, 635, column + 10, 645}, {66, 57, 189, 255}, 40), 10)
        << "its defence number, for comparison";
}

}  // namespace

// The shop's pictures are decoded and uploaded while the menu idles, so opening it the first
// time uploads none of them (each is milliseconds of a frame on a software GL driver); only
// the offered ships, drawn for this shop, are new.
TEST_F(SdlShop, TheFirstShowOfTheShopUploadsNoPicture) {
    // this game's pictures only, not those earlier tests in this process left (fonts hold their pages)
    fonts().clear();
    textures().clear();
    sdl::SdlPlatform platform(testOptions(dir_.path(), 480, 800), {HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
    ASSERT_TRUE(platform.init());
    settings().setInt("seen_tutorial", 1);
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(platform.frame(app));  // a second on the menu
    LevelNode& node = *app.node();
    node.button_manager->new_game();
    app.level->wave_running = 0;
    app.level->cleanup(true);
    node.finish();
    const uint64_t offered_ships = 4 * 32 * 32;  // pixels
    uint64_t pixels = 0;
    for (int i = 0; i < 160 && node.state() != STATE_SHOP; ++i) {
        uint64_t before = platform.renderer().uploadedPixels();
        ASSERT_TRUE(platform.frame(app));
        pixels = platform.renderer().uploadedPixels() - before;  // the frame that opened the shop, in the end
    }
    ASSERT_EQ(node.state(), STATE_SHOP);
    EXPECT_LE(pixels, offered_ships);
    uint64_t before = platform.renderer().uploadedPixels();
    ASSERT_TRUE(platform.frame(app));  // and the shop's next frame, drawn whole
    EXPECT_EQ(platform.renderer().uploadedPixels() - before, 0u);
    app.level->release();
}
