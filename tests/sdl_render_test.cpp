// The desktop renderer draws the scene graph into a letterboxed window: checked on the
// pixels of a screenshot taken with SDL's offscreen driver and the software renderer.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Label.h"
#include "engine/NativeBridge.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/TextField.h"
#include "support/SdlTestSupport.h"

using namespace engine;
using namespace sdltest;

namespace {

const Color4B kBackground{20, 30, 90, 255};

// A 720 x 1000 window shows the 480 x 800 design area at 1.25x with 60-pixel bars left and right.
constexpr int kWidth = 720, kHeight = 1000;
constexpr float kScale = 1.25f;
constexpr int kBarX = 60;

struct Point {
    int x, y;
};
Point toWindow(float design_x, float design_y) {
    return {static_cast<int>(kBarX + design_x * kScale), static_cast<int>((800 - design_y) * kScale)};
}

std::shared_ptr<Sprite> add(Scene& scene, const std::shared_ptr<Texture>& texture, float x, float y) {
    auto sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(x, y);
    scene.addChild(sprite);
    return sprite;
}

// 40 x 20: the left half green, the right half blue, so a rotation's direction shows.
std::shared_ptr<Texture> halves() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            rgba.insert(rgba.end(), {0, uint8_t(x < 20 ? 255 : 0), uint8_t(x < 20 ? 0 : 255), 255});
    return Texture::fromRGBA(std::move(rgba), 40, 20);
}

// 16 x 16 sheet of four 8 x 8 squares: red, green (top), blue, yellow (bottom).
std::shared_ptr<Texture> sheet() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Color4B c = y < 8 ? (x < 8 ? Color4B{255, 0, 0, 255} : Color4B{0, 255, 0, 255})
                              : (x < 8 ? Color4B{0, 0, 255, 255} : Color4B{255, 255, 0, 255});
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    auto texture = Texture::fromRGBA(std::move(rgba), 16, 16);
    texture->setAliasTexParameters();
    return texture;
}

class SdlRender : public ::testing::Test {
protected:
    void SetUp() override {
        useOffscreenSdl();
        font_ = writeBlockFont(dir_);
    }

    // Builds the scene every test shares; each test then looks at its own part of the picture.
    void buildScene(Scene& scene) {
        auto background = add(scene, solid(kBackground), 240, 400);
        background->setScale(120, 200);

        add(scene, solid({255, 0, 0, 255}, 20, 10), 100, 700);

        auto turned = add(scene, halves(), 300, 300);
        turned->setRotation(90);

        auto mirrored = add(scene, halves(), 200, 500);
        mirrored->setScale(-1, 1);

        // A rotation inside a non-uniform scale is a skew: drawn as geometry, tint included.
        auto stretched = Node::create();
        stretched->setPosition(240, 160);
        stretched->setScale(3, 1);
        scene.addChild(stretched);
        auto skewed = Sprite::createWithTexture(solid({255, 255, 255, 255}, 10, 10));
        skewed->setRotation(45);
        skewed->setColor({0, 255, 255});
        stretched->addChild(skewed);

        auto tinted = add(scene, solid({255, 255, 255, 255}, 20, 20), 400, 500);
        tinted->setColor({255, 128, 0});
        auto faded = add(scene, solid({255, 255, 255, 255}, 20, 20), 400, 400);
        faded->setOpacity(128);

        auto cut = Sprite::createWithTexture(sheet(), Rect{8, 8, 8, 8});
        cut->setPosition(100, 100);
        cut->setScale(3);
        scene.addChild(cut);

        auto label = Label::createWithBMFont(font_, "A");
        label->setPosition(400, 100);
        label->setScale(2);
        label->setColor({0, 255, 0});
        scene.addChild(label);

        auto view = ScrollView::create({100, 100});
        view->setPosition(20, 200);
        view->setInnerContainerSize({100, 400});
        auto inside = Sprite::createWithTexture(solid({255, 255, 255, 255}, 300, 300));
        inside->setPosition(50, 300);  // reaches past the view on every side
        view->addContent(inside, 1);
        scene.addChild(view);
    }

    std::shared_ptr<Texture> screenshot(bool banner) {
        auto options = testOptions(dir_.path(), kWidth, kHeight);
        options.screenshot = dir_ / "shot.png";
        options.frames = 2;
        // The game's assets come after the test's own folder, for the banner's TrueType font.
        sdl::SdlPlatform platform(options, {dir_.path(), HALCYRA_ASSETS_DIR});
        if (!platform.init()) return nullptr;
        TestApp app;
        app.build = [&](Scene& scene) { buildScene(scene); };
        if (banner) {
            std::function<void()> show;
            if (bridge().getStaticMethodInfo(options.activity_class, "showAd", "()V", &show)) show();
        }
        EXPECT_EQ(platform.run(app), 0);
        return readPNG(options.screenshot);
    }

    TempDir dir_;
    std::string font_;
};

TEST_F(SdlRender, ScreenshotHasTheWindowSizeAndBlackBars) {
    auto shot = screenshot(false);
    ASSERT_TRUE(shot && !shot->empty());
    EXPECT_EQ(shot->width(), kWidth);
    EXPECT_EQ(shot->height(), kHeight);
    // (0, 0) is where the renderer's warm-up draws, after the first frame
    for (Point p : {Point{0, 0}, Point{5, 500}, Point{kBarX - 2, 10}, Point{kWidth - 5, 500}, Point{kWidth - 58, 990}})
        EXPECT_TRUE(near(pixel(*shot, p.x, p.y), {0, 0, 0, 255}, 0)) << "bar at " << p.x << "," << p.y;
    Point inside = toWindow(240, 600);
    EXPECT_TRUE(near(pixel(*shot, inside.x, inside.y), kBackground));
    Point first_column = toWindow(0.5f, 400), last_column = toWindow(479.5f, 400);
    EXPECT_TRUE(near(pixel(*shot, first_column.x, first_column.y), kBackground));
    EXPECT_TRUE(near(pixel(*shot, last_column.x, last_column.y), kBackground));
}

TEST_F(SdlRender, SpritesLandWhereTheSceneGraphPutsThem) {
    auto shot = screenshot(false);
    ASSERT_TRUE(shot && !shot->empty());
    struct Case {
        const char* what;
        float x, y;
        Color4B expected;
    };
    const Case cases[] = {
        {"red sprite centre", 100, 700, {255, 0, 0, 255}},
        {"red sprite's right edge, inside", 108, 703, {255, 0, 0, 255}},
        {"right of the red sprite", 113, 700, kBackground},
        {"above the red sprite", 100, 707, kBackground},
        // Turned 90 degrees clockwise, the left (green) half ends up on top.
        {"turned sprite, top", 300, 312, {0, 255, 0, 255}},
        {"turned sprite, bottom", 300, 288, {0, 0, 255, 255}},
        {"turned sprite is narrow now", 315, 300, kBackground},
        {"mirrored sprite, left", 190, 500, {0, 0, 255, 255}},
        {"mirrored sprite, right", 210, 500, {0, 255, 0, 255}},
        {"skewed sprite centre", 240, 160, {0, 255, 255, 255}},
        {"skewed sprite, stretched sideways", 252, 160, {0, 255, 255, 255}},
        {"skewed sprite is a rhombus, not its hull", 252, 166, kBackground},
        {"tint", 400, 500, {255, 128, 0, 255}},
        {"half opacity over the background", 400, 400, {137, 142, 172, 255}},
        {"rectangle cut from the sheet", 100, 100, {255, 255, 0, 255}},
        {"cut rectangle near its edge", 110, 90, {255, 255, 0, 255}},
        {"label glyph, tinted", 400, 100, {0, 255, 0, 255}},
        {"right of the label", 410, 100, kBackground},
        {"inside the scroll view", 70, 250, {255, 255, 255, 255}},
        {"below the scroll view (clipped)", 70, 195, kBackground},
        {"right of the scroll view (clipped)", 125, 250, kBackground},
        {"above the scroll view (clipped)", 70, 305, kBackground},
    };
    for (const Case& c : cases) {
        Point p = toWindow(c.x, c.y);
        EXPECT_TRUE(near(pixel(*shot, p.x, p.y), c.expected)) << c.what;
    }
}

TEST_F(SdlRender, ShowAdPutsUpTheBannerAlongTheBottom) {
    auto shot = screenshot(true);
    ASSERT_TRUE(shot && !shot->empty());
    Point in_banner = toWindow(10, 30), above = toWindow(10, 70);
    EXPECT_TRUE(near(pixel(*shot, in_banner.x, in_banner.y), {40, 40, 48, 255}));
    EXPECT_TRUE(near(pixel(*shot, above.x, above.y), kBackground));
    // Its golden "ADVERTISEMENT" text sits in the middle third.
    int golden = 0, golden_outside_middle = 0;
    for (int y = toWindow(0, 55).y; y < toWindow(0, 5).y; ++y)
        for (int x = kBarX + 5; x < kWidth - kBarX - 5; ++x) {
            if (!near(pixel(*shot, x, y), {200, 170, 60, 255}, 30)) continue;
            bool middle = x > toWindow(120, 0).x && x < toWindow(360, 0).x;
            ++(middle ? golden : golden_outside_middle);
        }
    EXPECT_GT(golden, 100);
    EXPECT_EQ(golden_outside_middle, 0);
}

TEST_F(SdlRender, TexturesAreUploadedOncePerVersion) {
    textures().clear();  // pictures an earlier test left in the cache would be uploaded ahead and counted
    sdl::SdlPlatform platform(testOptions(dir_.path(), kWidth, kHeight), {dir_.path()});
    ASSERT_TRUE(platform.init());
    auto texture = solid({255, 255, 255, 255});
    TestApp app;
    app.build = [&](Scene& scene) {
        for (int i = 0; i < 50; ++i) add(scene, texture, 10.0f * i, 300);
    };
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_TRUE(platform.frame(app));
    uint64_t first = platform.renderer().uploadCount();
    EXPECT_EQ(first, 1u);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform.frame(app));
    EXPECT_EQ(platform.renderer().uploadCount(), first);
    texture->setAliasTexParameters();  // a new version: uploaded again, once
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform.frame(app));
    EXPECT_EQ(platform.renderer().uploadCount(), first + 1);
    for (int i = 0; i < 3; ++i) {  // as every spawned sprite asks again for the sampling it has
        texture->setAliasTexParameters();
        ASSERT_TRUE(platform.frame(app));
    }
    EXPECT_EQ(platform.renderer().uploadCount(), first + 1);
    texture->setAntiAliasTexParameters();
    ASSERT_TRUE(platform.frame(app));
    EXPECT_EQ(platform.renderer().uploadCount(), first + 2);
}

// Quads that cover no pixel are not sent, while one whose turned corner reaches into the window
// is; an opaque picture at full alpha replaces what is under it unblended, and anything with
// alpha below 255 is still blended.
TEST_F(SdlRender, WhatCoversNoPixelIsNotSentAndOnlyWhatShowsThroughIsBlended) {
    sdl::SdlPlatform platform(testOptions(dir_.path(), kWidth, kHeight), {dir_.path()});
    ASSERT_TRUE(platform.init());
    const Color4B yellow{255, 255, 0, 255};
    TestApp app;
    app.build = [&](Scene& scene) {
        add(scene, solid(kBackground), 240, 400)->setScale(120, 200);
        add(scene, solid({255, 255, 255, 255}), 48, 48)->setScale(0.05f);  // a fifth of a pixel
        add(scene, solid({255, 255, 255, 255}), -10000, 400);  // parked off the screen
        add(scene, solid({255, 255, 255, 255}, 20, 20), 240, 2000)->setRotation(45);
        // its upright box ends left of the design area, its right corner reaches 6 units into it
        add(scene, solid(yellow, 40, 40), -22, 400)->setRotation(45);
        add(scene, solid({255, 0, 0, 255}, 20, 20), 475, 700);  // half outside
        add(scene, solid({255, 255, 255, 255}, 20, 20), 400, 400)->setOpacity(128);
        add(scene, solid({255, 255, 255, 128}, 20, 20), 300, 600);
        add(scene, solid({255, 255, 255, 255}, 20, 20), 200, 600)->setColor({255, 128, 0});
    };
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(platform.frame(app));

    const auto& drawn = platform.renderer().lastFrame();
    EXPECT_EQ(drawn.skipped, 3u);
    EXPECT_EQ(drawn.draws, 7u) << "the clear and six quads";
    EXPECT_EQ(drawn.blended_pixels, 2u * 25 * 25) << "the faded and the translucent square alone";

    ASSERT_TRUE(platform.screenshot(dir_ / "shot.png"));
    auto shot = readPNG(dir_ / "shot.png");
    ASSERT_TRUE(shot && !shot->empty());
    const Color4B half_white{137, 142, 172, 255};
    struct Case {
        const char* what;
        float x, y;
        Color4B expected;
    };
    const Case cases[] = {
        {"turned corner inside the design area", 3, 400, yellow},
        {"beside the turned corner", 3, 425, kBackground},
        {"half-outside square, its inside half", 478, 700, {255, 0, 0, 255}},
        {"opaque square at half opacity", 400, 400, half_white},
        {"translucent square at full opacity", 300, 600, half_white},
        {"opaque tinted square", 200, 600, {255, 128, 0, 255}},
        {"where the shrunk square is", 48, 48, kBackground},
    };
    for (const Case& c : cases) {
        Point p = toWindow(c.x, c.y);
        EXPECT_TRUE(near(pixel(*shot, p.x, p.y), c.expected)) << c.what;
    }
}

// Once uploaded, a picture from a file keeps no copy of its pixels beside the renderer's; a
// second window decodes them again and draws the same picture.
TEST_F(SdlRender, AnUploadedPictureLetsItsPixelsGoAndAnotherWindowDecodesThemAgain) {
    std::vector<uint8_t> red(32 * 16 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    ASSERT_TRUE(writePNG(dir_ / "red.png", red.data(), 32, 16));
    auto generated = solid({0, 0, 255, 255}, 32, 16);
    std::shared_ptr<Texture> picture;
    for (int window = 0; window < 2; ++window) {
        sdl::SdlPlatform platform(testOptions(dir_.path(), kWidth, kHeight), {dir_.path()});
        ASSERT_TRUE(platform.init());
        TestApp app;
        app.build = [&](Scene& scene) {
            picture = textures().get("red.png");
            add(scene, picture, 240, 400);
            add(scene, generated, 240, 300);
        };
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        ASSERT_TRUE(platform.frame(app));
        EXPECT_TRUE(picture->pixelsDropped()) << "window " << window;
        EXPECT_EQ(picture->pixels().capacity(), 0u);
        EXPECT_FALSE(generated->pixelsDropped());  // nothing to decode it from again
        ASSERT_TRUE(platform.screenshot(dir_ / "shot.png"));
        auto shot = readPNG(dir_ / "shot.png");
        Point centre = toWindow(240, 400), below = toWindow(240, 300);
        EXPECT_TRUE(near(pixel(*shot, centre.x, centre.y), {255, 0, 0, 255})) << "window " << window;
        EXPECT_TRUE(near(pixel(*shot, below.x, below.y), {0, 0, 255, 255})) << "window " << window;
    }
    EXPECT_EQ(textures().get("red.png"), picture);  // the same cached texture both times
}

// A screen's picture left undrawn is let go of (the driver's copy is megabytes), the frames that
// follow do not upload it again ahead of time, and shown again it draws exactly as before, from
// its packed pixels even when its file has changed meanwhile. A picture uploaded ahead and never
// drawn yet stays: its first showing must not wait for an upload.
TEST_F(SdlRender, APictureLeftUndrawnIsLetGoOfAndDrawsTheSameWhenItComesBack) {
    constexpr int kW = 480, kH = 400;  // 750 KB as RGBA, a screen picture's size class
    std::vector<uint8_t> rgba(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgba[(y * kW + x) * 4];
            p[0] = static_cast<uint8_t>(x / 2);
            p[1] = static_cast<uint8_t>(y / 2);
            p[2] = (x / 8 + y / 8) % 2 ? 200 : 40;
            p[3] = x < 240 ? 255 : 180;
        }
    ASSERT_TRUE(writePNG(dir_ / "screen.png", rgba.data(), kW, kH));
    ASSERT_TRUE(writePNG(dir_ / "later.png", rgba.data(), kW, kH));
    sdl::SdlPlatform platform(testOptions(dir_.path(), kWidth, kHeight), {dir_.path()});
    ASSERT_TRUE(platform.init());
    std::shared_ptr<Sprite> shown;
    TestApp app;
    app.build = [&](Scene& scene) {
        add(scene, solid(kBackground), 240, 400)->setScale(120, 200);
        shown = add(scene, textures().get("screen.png"), 240, 400);
        shown->setScale(0.9f);  // between pixels: smooth sampling has to come out the same too
    };
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto later = textures().get("later.png");  // decoded, not on the scene
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(platform.frame(app));
    sdl::SdlRenderer& renderer = platform.renderer();
    auto picture = textures().get("screen.png");
    ASSERT_TRUE(renderer.holds(*picture));
    ASSERT_TRUE(renderer.holds(*later)) << "uploaded ahead";
    ASSERT_TRUE(platform.screenshot(dir_ / "before.png"));

    shown->setVisible(false);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform.frame(app));
    const uint64_t held = renderer.heldBytes();
    EXPECT_EQ(renderer.evictIdle(2, 512 * 1024), 1u);
    EXPECT_FALSE(renderer.holds(*picture));
    EXPECT_TRUE(renderer.evicted(*picture));
    EXPECT_TRUE(renderer.holds(*later));
    EXPECT_EQ(renderer.heldBytes(), held - uint64_t(kW) * kH * 4);
    EXPECT_EQ(renderer.evictIdle(2, 512 * 1024), 0u);
    const uint64_t uploads = renderer.uploadCount();
    ASSERT_TRUE(writePNG(dir_ / "third.png", rgba.data(), 8, 8));
    auto third = textures().get("third.png");  // a new picture: the frames look for ones to upload ahead
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform.frame(app));
    EXPECT_TRUE(renderer.holds(*third));
    EXPECT_FALSE(renderer.holds(*picture)) << "a picture let go of is not uploaded ahead again";
    EXPECT_EQ(renderer.uploadCount(), uploads + 1);

    std::vector<uint8_t> other(rgba.size(), 90);
    ASSERT_TRUE(writePNG(dir_ / "screen.png", other.data(), kW, kH));
    shown->setVisible(true);
    ASSERT_TRUE(platform.frame(app));
    EXPECT_TRUE(renderer.holds(*picture));
    EXPECT_FALSE(renderer.evicted(*picture));
    ASSERT_TRUE(platform.screenshot(dir_ / "after.png"));
    auto before = readPNG(dir_ / "before.png"), after = readPNG(dir_ / "after.png");
    ASSERT_FALSE(before->empty());
    EXPECT_EQ(after->pixels(), before->pixels());
}

// A picture put on standby (the menu's, while a run is played) is let go of unless it is on the
// screen, is not uploaded ahead while on it, and is uploaded ahead again, undrawn, once off it.
TEST_F(SdlRender, PicturesOnStandbyAreLetGoOfAndComeBackAheadWhenWanted) {
    constexpr int kW = 64, kH = 48;
    std::vector<uint8_t> rgba(kW * kH * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 % 251);
    for (const char* file : {"menu.png", "shown.png", "later.png"})
        ASSERT_TRUE(writePNG(dir_ / file, rgba.data(), kW, kH));
    textures().clear();  // only these pictures to upload ahead
    sdl::SdlPlatform platform(testOptions(dir_.path(), kWidth, kHeight), {dir_.path()});
    ASSERT_TRUE(platform.init());
    TestApp app;
    app.build = [&](Scene& scene) { add(scene, textures().get("shown.png"), 240, 400); };
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto menu = textures().get("menu.png"), shown = textures().get("shown.png");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform.frame(app));
    sdl::SdlRenderer& renderer = platform.renderer();
    ASSERT_TRUE(renderer.holds(*menu)) << "uploaded ahead";
    const uint64_t held = renderer.heldBytes();

    const uint64_t additions = textures().additions();
    textures().setStandby({"menu.png", "shown.png", "later.png"}, true);
    EXPECT_GT(textures().additions(), additions);
    const uint64_t changed = textures().additions();
    textures().setStandby({"menu.png"}, true);
    EXPECT_EQ(textures().additions(), changed) << "nothing new";
    auto later = textures().get("later.png");  // decoded after it was put on standby
    EXPECT_TRUE(later->standby());
    const uint64_t uploads = renderer.uploadCount();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform.frame(app));
    EXPECT_FALSE(renderer.holds(*menu));
    EXPECT_TRUE(renderer.holds(*shown)) << "on the screen: kept";
    EXPECT_FALSE(renderer.holds(*later)) << "not uploaded ahead";
    EXPECT_TRUE(later->pixelsDropped()) << "nor its decoded pixels kept";
    EXPECT_EQ(renderer.heldBytes(), held - uint64_t(kW) * kH * 4);
    EXPECT_EQ(renderer.uploadCount(), uploads);

    textures().setStandby({"menu.png", "shown.png", "later.png"}, false);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform.frame(app));
    EXPECT_TRUE(renderer.holds(*menu));
    EXPECT_TRUE(renderer.holds(*later));
    EXPECT_EQ(renderer.uploadCount(), uploads + 2) << "the two, ahead";
}

// A screen-sized picture (`file`, opaque, its bytes from `step`) in a window whose scene holds it
// hidden: uploaded ahead, drawn only once `screen` is shown.
struct HiddenScreen {
    static constexpr int kW = 480, kH = 800;
    std::vector<uint8_t> rgba;
    std::unique_ptr<sdl::SdlPlatform> platform;
    TestApp app;
    std::shared_ptr<Sprite> screen;
    std::shared_ptr<Texture> picture;

    bool open(const TempDir& dir, const char* file, int step) {
        rgba.resize(kW * kH * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * step % 251);
        if (!writePNG(dir / file, rgba.data(), kW, kH)) return false;
        textures().clear();
        platform =
            std::make_unique<sdl::SdlPlatform>(testOptions(dir.path(), kW, kH), std::vector<std::string>{dir.path()});
        if (!platform->init()) return false;
        app.build = [this, file](Scene& scene) {
            screen = add(scene, textures().get(file), 240, 400);
            screen->setVisible(false);
        };
        if (!app.applicationDidFinishLaunching()) return false;
        picture = textures().get(file);
        return true;
    }
    bool frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!platform->frame(app)) return false;
        return true;
    }
    // The window drawn with the picture shown is the picture, byte for byte.
    ::testing::AssertionResult drawnWhole(const std::string& path, const char* keep) {
        auto shot = windowShot(*platform, path, keep);
        if (!shot || shot->width() != kW || shot->height() != kH) return ::testing::AssertionFailure() << "no shot";
        if (shot->pixels() != rgba) return ::testing::AssertionFailure() << "pixels differ from the picture";
        return ::testing::AssertionSuccess();
    }
};

// A screen's picture put on standby while its strips go up stops going up (no half-sent texture
// is kept), is not held meanwhile, and comes back whole once wanted again.
TEST_F(SdlRender, APictureOnStandbyWhileItsStripsGoUpStopsAndComesBackWhole) {
    HiddenScreen w;
    ASSERT_TRUE(w.open(dir_, "menu.png", 13));
    sdl::SdlRenderer& renderer = w.platform->renderer();
    constexpr uint64_t kBudget = HiddenScreen::kW * 4 * 100;
    EXPECT_EQ(renderer.uploadAhead(w.picture, kBudget), kBudget);  // created
    EXPECT_EQ(renderer.uploadAhead(w.picture, kBudget), kBudget);  // a strip
    const uint64_t sent = renderer.uploadedPixels();
    textures().setStandby({"menu.png"}, true);
    ASSERT_TRUE(w.frames(1));
    EXPECT_FALSE(renderer.holds(*w.picture));
    EXPECT_EQ(renderer.heldBytes(*w.picture), 0u) << "the half-sent texture let go of";
    ASSERT_TRUE(w.frames(20));
    EXPECT_EQ(renderer.uploadedPixels(), sent) << "no strip sent while on standby";

    textures().setStandby({"menu.png"}, false);
    ASSERT_TRUE(w.frames(20));
    EXPECT_TRUE(renderer.holds(*w.picture)) << "back ahead";
    w.screen->setVisible(true);
    ASSERT_TRUE(w.frames(1));
    EXPECT_TRUE(w.drawnWhole(dir_ / "standby.png", "HALCYRA_STANDBY_SHOT"))
        << "every row of the picture, none left from the stopped strips";
}

// A screen's picture uploaded, let go of on standby and wanted again comes back ahead a strip at
// a time, as a new one does: it is not held before its last strip is in, and once it is, drawing
// it uploads nothing more.
TEST_F(SdlRender, APictureLetGoOfComesBackAheadInStripsBeforeItIsHeld) {
    HiddenScreen w;
    ASSERT_TRUE(w.open(dir_, "scores.png", 11));
    sdl::SdlRenderer& renderer = w.platform->renderer();
    ASSERT_TRUE(w.frames(10));
    ASSERT_TRUE(renderer.holds(*w.picture)) << "uploaded ahead";
    textures().setStandby({"scores.png"}, true);
    ASSERT_TRUE(w.frames(1));
    ASSERT_EQ(renderer.heldBytes(*w.picture), 0u);

    const uint64_t sent = renderer.uploadedPixels();
    textures().setStandby({"scores.png"}, false);
    ASSERT_TRUE(w.frames(1));
    EXPECT_FALSE(renderer.holds(*w.picture)) << "created, no strip in yet";
    for (int i = 0; i < 10 && !renderer.holds(*w.picture); ++i) ASSERT_TRUE(w.frames(1));
    EXPECT_TRUE(renderer.holds(*w.picture));
    EXPECT_EQ(renderer.uploadedPixels() - sent, uint64_t(HiddenScreen::kW) * HiddenScreen::kH)
        << "every row sent ahead";
    w.screen->setVisible(true);
    const uint64_t before_drawn = renderer.uploadedPixels();
    ASSERT_TRUE(w.frames(1));
    EXPECT_EQ(renderer.uploadedPixels(), before_drawn) << "nothing left to send when it is drawn";
    EXPECT_TRUE(w.drawnWhole(dir_ / "back.png", "HALCYRA_BACK_SHOT"));
}

// Bands that span the width (every column the same) or stripes that run down (every row the
// same), one pixel wide each, so that smooth sampling between two of them shows.
std::shared_ptr<Texture> repeating(bool bands, int width, int height) {
    const Color4B colours[] = {{255, 0, 0, 255}, {0, 200, 255, 255}, {250, 250, 40, 120}, {30, 255, 90, 255}};
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Color4B c = colours[(bands ? y : x) % 4];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return Texture::fromRGBA(std::move(rgba), width, height);
}

// A picture of one colour (a full-screen veil), of bands across its width (the scores' scroll
// background) or of stripes down its height goes to the driver as one pixel, one column or one
// row, and draws exactly as uploaded whole: in full, in part, turned, skewed, smooth and crisp.
TEST_F(SdlRender, APictureWhoseRowsOrColumnsRepeatIsUploadedNarrowAndDrawsTheSame) {
    auto veil = solid({255, 0, 0, 255}, 480, 800);
    auto crisp = solid({0, 255, 0, 255}, 480, 800);
    crisp->setAliasTexParameters();
    auto bands = repeating(true, 400, 2400), stripes = repeating(false, 200, 100);
    auto crisp_bands = repeating(true, 64, 64);
    crisp_bands->setAliasTexParameters();
    struct Case {
        const char* what;
        std::shared_ptr<Texture> texture;
        Rect part;
        float x, y, rotation, scale_x, scale_y;
        bool skewed;  // turned inside a stretched parent: drawn as geometry
    };
    const Case cases[] = {
        {"one colour, whole", veil, {0, 0, 480, 800}, 60, 700, 0, 0.1f, 0.1f, false},
        {"one colour, a part turned", veil, {400, 700, 40, 40}, 60, 560, 45, 1, 1, false},
        {"one colour, a part skewed", veil, {10, 10, 20, 20}, 60, 440, 30, 1, 1, true},
        {"one colour, crisp, in part, enlarged", crisp, {200, 300, 10, 10}, 60, 320, 0, 4, 4, false},
        {"bands, whole, shrunk", bands, {0, 0, 400, 2400}, 160, 600, 0, 0.2f, 0.13f, false},
        {"bands, a part enlarged", bands, {100, 1001, 30, 12}, 160, 330, 0, 2.5f, 3.5f, false},
        {"bands, a part turned", bands, {350, 5, 40, 30}, 160, 170, 30, 1.7f, 1.7f, false},
        {"bands, a part skewed", bands, {20, 2300, 20, 20}, 280, 700, 20, 1.3f, 1, true},
        {"bands, crisp, enlarged", crisp_bands, {3, 7, 20, 20}, 280, 560, 0, 3.3f, 3.3f, false},
        {"stripes, a part enlarged", stripes, {50, 40, 16, 30}, 280, 380, 0, 3.5f, 2.5f, false},
        {"stripes, turned", stripes, {0, 0, 200, 100}, 380, 650, 60, 0.7f, 0.9f, false},
        {"stripes, a part skewed", stripes, {151, 20, 30, 30}, 400, 400, 50, 1.2f, 1, true},
    };
    auto draw = [&](bool narrow, const std::string& file, uint64_t* uploaded) {
        sdl::SdlPlatform platform(testOptions(dir_.path(), kWidth, kHeight), {dir_.path()});
        ASSERT_TRUE(platform.init());
        platform.renderer().setNarrowUploads(narrow);
        TestApp app;
        app.build = [&](Scene& scene) {
            add(scene, solid(kBackground), 240, 400)->setScale(120, 200);
            for (const Case& c : cases) {
                auto sprite = Sprite::createWithTexture(c.texture, c.part);
                sprite->setRotation(c.rotation);
                if (c.skewed) {
                    auto stretched = Node::create();
                    stretched->setPosition(c.x, c.y);
                    stretched->setScale(2, 1);
                    stretched->addChild(sprite);
                    scene.addChild(stretched);
                } else {
                    sprite->setPosition(c.x, c.y);
                    sprite->setScale(c.scale_x, c.scale_y);
                    scene.addChild(sprite);
                }
            }
        };
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        const uint64_t before = platform.renderer().uploadedPixels();
        ASSERT_TRUE(platform.frame(app));
        *uploaded = platform.renderer().uploadedPixels() - before;
        ASSERT_TRUE(platform.screenshot(dir_ / file));
    };
    uint64_t narrow_pixels = 0, whole_pixels = 0;
    draw(true, "narrow.png", &narrow_pixels);
    draw(false, "whole.png", &whole_pixels);
    // one pixel for the background and for each veil, 2400 + 64 for the bands, 200 for the stripes
    EXPECT_EQ(narrow_pixels, 1u + 1 + 1 + 2400 + 64 + 200);
    EXPECT_EQ(whole_pixels, 16u + 2 * 480 * 800 + 400 * 2400 + 64 * 64 + 200 * 100);
    auto narrow = readPNG(dir_ / "narrow.png"), whole = readPNG(dir_ / "whole.png");
    ASSERT_FALSE(whole->empty());
    EXPECT_EQ(narrow->pixels(), whole->pixels()) << "pixel for pixel the same";
    for (const Case& c : cases) {
        Point centre = toWindow(c.x, c.y);
        EXPECT_FALSE(near(pixel(*whole, centre.x, centre.y), kBackground)) << c.what << " is drawn";
    }
}

// The window's renderer is the platform's while the window lives, and draws through its
// interface alone what the scene holds.
TEST_F(SdlRender, TheWindowsRendererServesThePlatformWhileItLives) {
    {
        sdl::SdlPlatform window(testOptions(dir_.path(), kWidth, kHeight), {dir_.path()});
        ASSERT_TRUE(window.init());
        ASSERT_EQ(engine::platform().renderer.get(), &window.renderer());
        TestApp app;
        app.build = [&](Scene& scene) { add(scene, solid({255, 0, 0, 255}, 40, 40), 240, 400); };
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        Renderer& renderer = *engine::platform().renderer;
        DrawList list;
        Director::instance().collect(list);
        renderer.clear();
        renderer.draw(list);
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(renderer.readPixels(&rgba, &width, &height));
        ASSERT_EQ(width, kWidth);
        Point centre = toWindow(240, 400), corner = toWindow(10, 10);
        auto at = [&](Point p) {
            const uint8_t* c = rgba.data() + (static_cast<size_t>(p.y) * width + p.x) * 4;
            return Color4B{c[0], c[1], c[2], c[3]};
        };
        EXPECT_TRUE(near(at(centre), {255, 0, 0, 255}));
        EXPECT_TRUE(near(at(corner), {0, 0, 0, 255}));
    }
    EXPECT_EQ(engine::platform().renderer, nullptr) << "gone with its window";
}

TEST_F(SdlRender, TextFieldTextIsDrawnCentredInItsBox) {
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fileExists(ttf)) << "fonts-dejavu-core is one of the desktop packages";
    auto options = testOptions(dir_.path(), 480, 800);
    options.screenshot = dir_ / "field.png";
    sdl::SdlPlatform platform(options, {dir_.path()});
    ASSERT_TRUE(platform.init());
    TestApp app;
    app.build = [&](Scene& scene) {
        auto field = TextField::create("WWWW", ttf, 20);
        field->setPlaceHolderColor({255, 255, 255, 255});
        field->setTouchSize({200, 40});
        field->setPosition(240, 600);
        scene.addChild(field);
    };
    ASSERT_EQ(platform.run(app), 0);
    auto shot = readPNG(options.screenshot);
    ASSERT_TRUE(shot && !shot->empty());
    // Bright pixels only inside the field's box, and balanced about its centre.
    long count = 0, sum_x = 0, sum_y = 0, outside = 0;
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x) {
            if (pixel(*shot, x, y).r < 128) continue;
            bool in_box = x >= 140 && x < 340 && y >= 180 && y < 220;
            if (!in_box) {
                ++outside;
                continue;
            }
            ++count;
            sum_x += x;
            sum_y += y;
        }
    EXPECT_GT(count, 100);
    EXPECT_EQ(outside, 0);
    if (count > 0) {
        EXPECT_NEAR(double(sum_x) / count, 240, 3);
        EXPECT_NEAR(double(sum_y) / count, 200, 4);
    }
}

}  // namespace

namespace {
// 16 x 16, one-texel columns of white and black: the finest detail a picture can have.
std::shared_ptr<Texture> stripes() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t v = x % 2 ? 0 : 255;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    auto texture = Texture::fromRGBA(std::move(rgba), 16, 16);
    texture->setAliasTexParameters();  // pixel art: crisp when enlarged
    return texture;
}
}  // namespace

TEST_F(SdlRender, PixelArtStaysCrispEnlargedAndBlendsInAWindowSmallerThanTheDesign) {
    for (auto [width, height, blended] : {std::tuple{360, 600, true}, std::tuple{720, 1000, false}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        sdl::SdlPlatform platform(testOptions(dir_.path(), width, height), {dir_.path()});
        ASSERT_TRUE(platform.init());
        TestApp app;
        app.build = [&](Scene& scene) {
            auto background = add(scene, solid({0, 0, 0, 255}), 240, 400);
            background->setScale(120, 200);
            add(scene, stripes(), 240, 400);
        };
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        ASSERT_TRUE(platform.frame(app));
        ASSERT_TRUE(platform.screenshot(dir_ / "stripes.png"));
        auto shot = readPNG(dir_ / "stripes.png");
        float scale = width / 480.0f;
        int cx = width / 2, cy = height / 2, reach = static_cast<int>(6 * scale);
        int grey = 0, samples = 0;
        for (int y = cy - reach; y < cy + reach; ++y)
            for (int x = cx - reach; x < cx + reach; ++x) {
                ++samples;
                int v = pixel(*shot, x, y).r;
                grey += v > 40 && v < 215 ? 1 : 0;
            }
        if (blended)
            EXPECT_GT(grey, samples * 3 / 4) << "shrunk, the columns blend instead of dropping out";
        else
            EXPECT_LT(grey, samples / 10) << "enlarged, every texel keeps its hard edge";
    }
}

// A screen's picture (as large as the design area) is sampled as it comes while drawn pixel for
// pixel; once drawn scaled, it is filtered like any smooth picture, in that frame and after.
TEST_F(SdlRender, AScreensPictureDrawnScaledIsFilteredAsBefore) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 480; ++x) {
            uint8_t v = x % 2 ? 0 : 255;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    auto picture = Texture::fromRGBA(std::move(rgba), 480, 800);
    sdl::SdlPlatform platform(testOptions(dir_.path(), 480, 800), {dir_.path()});
    ASSERT_TRUE(platform.init());
    std::shared_ptr<Sprite> screen;
    TestApp app;
    app.build = [&](Scene& scene) { screen = add(scene, picture, 240, 400); };
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto greys = [&] {
        EXPECT_TRUE(platform.screenshot(dir_ / "screen.png"));
        auto shot = readPNG(dir_ / "screen.png");
        int grey = 0;
        for (int x = 200; x < 280; ++x) {
            int v = pixel(*shot, x, 400).r;
            grey += v > 40 && v < 215 ? 1 : 0;
        }
        return grey;
    };
    ASSERT_TRUE(platform.frame(app));
    EXPECT_EQ(greys(), 0) << "pixel for pixel, every column is black or white";
    screen->setScale(0.75f);
    ASSERT_TRUE(platform.frame(app));
    EXPECT_GT(greys(), 40) << "shrunk, neighbouring columns blend";
}

// An opaque picture over the whole output hides what was drawn before it, and the clear too when
// there are no bars; one inside a clip, or faded, hides nothing.
TEST_F(SdlRender, AnOpaqueScreenHidesWhatIsUnderItButNotTheBars) {
    struct Case {
        const char* what;
        int width, height;
        bool in_clip, faded;
        uint64_t draws, skipped;
        Color4B under;  // where the sprite drawn before the screen is
        Color4B corner;  // the top-left output pixel, where the warm-up drew after the first frame
    };
    const Color4B blue{0, 0, 255, 255}, red{255, 0, 0, 255}, black{0, 0, 0, 255};
    const Case cases[] = {
        {"no bars: neither the clear nor the red sprite", 480, 800, false, false, 2, 1, blue, blue},
        {"bars: the clear paints them", 720, 1000, false, false, 3, 1, blue, black},
        {"inside a scroll view it covers the view alone", 480, 800, true, false, 4, 0, red, black},
        {"faded, it shows what is under it", 480, 800, false, true, 4, 0, {127, 0, 128, 255}, {0, 0, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdl::SdlPlatform platform(testOptions(dir_.path(), c.width, c.height), {dir_.path()});
        ASSERT_TRUE(platform.init());
        TestApp app;
        app.build = [&](Scene& scene) {
            add(scene, solid(red, 20, 20), 100, 700);
            auto screen = Sprite::createWithTexture(solid(blue));
            screen->setPosition(240, 400);
            screen->setScale(120, 200);
            if (c.faded) screen->setOpacity(128);
            if (c.in_clip) {
                auto view = ScrollView::create({100, 100});
                view->setPosition(0, 0);  // the screen inside lies over the whole letterbox, clipped to the view
                view->setInnerContainerSize({100, 100});
                view->addContent(screen, 1);
                scene.addChild(view);
            } else {
                scene.addChild(screen);
            }
            add(scene, solid({0, 255, 0, 255}, 20, 20), 200, 200);
        };
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(platform.frame(app));  // the second after the warm-up's pixel
        const auto& drawn = platform.renderer().lastFrame();
        EXPECT_EQ(drawn.draws, c.draws);
        EXPECT_EQ(drawn.skipped, c.skipped);

        ASSERT_TRUE(platform.screenshot(dir_ / "cover.png"));
        auto shot = readPNG(dir_ / "cover.png");
        ASSERT_TRUE(shot && !shot->empty());
        const float scale = static_cast<float>(c.height) / 800;
        const int bar = static_cast<int>((static_cast<float>(c.width) - 480 * scale) / 2);
        auto at = [&](float x, float y) {
            return pixel(*shot, static_cast<int>(bar + x * scale), static_cast<int>((800 - y) * scale));
        };
        EXPECT_TRUE(near(at(100, 700), c.under)) << "under the screen";
        EXPECT_TRUE(near(at(200, 200), {0, 255, 0, 255})) << "drawn after the screen";
        EXPECT_TRUE(near(pixel(*shot, 0, 0), c.corner, 1)) << "the warm-up's pixel is painted over";
    }
}

// A screen's picture uploaded ahead goes to the driver over several calls: its texture first,
// then its rows a strip at a time. It counts as held only once the last strip is in, a frame that
// draws it before then sends the rest at once, and either way it draws pixel for pixel what the
// file holds and, opaque, hides what is under it (its opacity gathered over the strips).
TEST_F(SdlRender, APictureUploadedAheadInStripsIsHeldWhenAllAreInAndDrawsWhole) {
    constexpr int kW = 480, kH = 800, kStripRows = 100;
    constexpr uint64_t kBudget = kW * 4 * kStripRows;
    struct Case {
        const char* what;
        int calls_before_drawn;  // uploadAhead calls: the first creates the texture, each after sends a strip
        bool translucent_last_row;
        uint64_t skipped;  // the red sprite under it, hidden when it is opaque
    };
    const Case cases[] = {
        {"all strips in before it is drawn", 1 + kH / kStripRows, false, 1},
        {"drawn after two strips", 3, false, 1},
        {"drawn before any strip", 1, false, 1},
        {"a translucent pixel in the last strip", 1 + kH / kStripRows, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rgba(kW * kH * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &rgba[(y * kW + x) * 4];
                p[0] = static_cast<uint8_t>(y), p[1] = static_cast<uint8_t>(y / 4), p[2] = static_cast<uint8_t>(x);
                p[3] = 255;
            }
        const size_t translucent = ((kH - 1) * kW + 7) * 4;
        if (c.translucent_last_row) rgba[translucent + 3] = 200;
        ASSERT_TRUE(writePNG(dir_ / "screen.png", rgba.data(), kW, kH));
        textures().clear();
        sdl::SdlPlatform platform(testOptions(dir_.path(), kW, kH), {dir_.path()});
        ASSERT_TRUE(platform.init());
        std::shared_ptr<Sprite> screen;
        TestApp app;
        app.build = [&](Scene& scene) {
            add(scene, solid({255, 0, 0, 255}, 20, 20), 100, 700);
            screen = add(scene, textures().get("screen.png"), 240, 400);
            screen->setVisible(false);
        };
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        sdl::SdlRenderer& renderer = platform.renderer();
        auto picture = textures().get("screen.png");
        auto other = solid({0, 0, 255, 255}, 300, 300);  // asked for while the strips go up: they go on
        const uint64_t pixels = renderer.uploadedPixels(), uploads = renderer.uploadCount();
        for (int call = 0; call < c.calls_before_drawn; ++call) {
            const uint64_t before = renderer.uploadedPixels();
            EXPECT_FALSE(renderer.holds(*picture)) << "call " << call;
            EXPECT_EQ(renderer.uploadAhead(call % 2 ? other : picture, kBudget), kBudget);
            EXPECT_EQ(renderer.uploadedPixels() - before, call == 0 ? 0u : uint64_t(kW) * kStripRows)
                << "call " << call;
        }
        EXPECT_EQ(renderer.holds(*picture), c.calls_before_drawn == 1 + kH / kStripRows);
        EXPECT_FALSE(other->backend_handle) << "not begun while the strips were going up";
        screen->setVisible(true);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(platform.frame(app));  // the second after the warm-up's pixel
        EXPECT_TRUE(renderer.holds(*picture));
        EXPECT_TRUE(picture->pixelsDropped());
        EXPECT_EQ(renderer.uploadedPixels() - pixels, uint64_t(kW) * kH + 1) << "every row once, and the red pixel";
        EXPECT_EQ(renderer.uploadCount() - uploads, 2u);
        EXPECT_EQ(renderer.lastFrame().skipped, c.skipped);

        auto shot = windowShot(platform, dir_ / "strips.png", "HALCYRA_STRIPS_SHOT");
        ASSERT_TRUE(shot && shot->width() == kW && shot->height() == kH);
        size_t differing = 0;  // the translucent pixel lands on black, darker
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(int(shot->pixels()[i + k]) - int(rgba[i + k])) > 1 && i != translucent) ++differing;
        EXPECT_EQ(differing, 0u);
    }
}

// The frames upload what no screen shows yet a part at a time: no frame sends more than its
// budget (a screen's picture is more than twice that), and all of it is held within a few frames
// a picture.
TEST_F(SdlRender, TheFramesUploadPicturesAheadAPartAtATime) {
    constexpr int kW = 480, kH = 800;
    std::vector<uint8_t> rgba(kW * kH * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 / 5);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back("screen" + std::to_string(i) + ".png");
        ASSERT_TRUE(writePNG(dir_ / names.back(), rgba.data(), kW, kH));
    }
    ASSERT_TRUE(writePNG(dir_ / "button.png", rgba.data(), 32, 32));
    names.push_back("button.png");
    textures().clear();
    sdl::SdlPlatform platform(testOptions(dir_.path(), kW, kH), {dir_.path()});
    ASSERT_TRUE(platform.init());
    TestApp app;
    app.build = [&](Scene& scene) { add(scene, solid({255, 0, 0, 255}, 20, 20), 100, 700); };
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    std::vector<std::shared_ptr<Texture>> pictures;
    for (const auto& name : names) pictures.push_back(textures().get(name));
    sdl::SdlRenderer& renderer = platform.renderer();
    const uint64_t most = sdl::SdlPlatform::kAheadBytesPerFrame / 4;
    int frames = 0;
    auto all_held = [&] {
        return std::all_of(pictures.begin(), pictures.end(), [&](const auto& p) { return renderer.holds(*p); });
    };
    for (; frames < 30 && !all_held(); ++frames) {
        const uint64_t before = renderer.uploadedPixels();
        ASSERT_TRUE(platform.frame(app));
        EXPECT_LE(renderer.uploadedPixels() - before, most) << "frame " << frames;
        if (frames == 1) {
            EXPECT_TRUE(renderer.holds(*pictures.back())) << "the small one goes first";
        }
    }
    EXPECT_TRUE(all_held());
    EXPECT_LE(frames, 2 + 3 * 4) << "the start-up frame, then a creation and three strips a picture";
}

// A black veil over a screen (one colour, tinted black, translucent) changes nothing where only
// the clear's black is under it, so it is drawn over what the frame painted before it alone:
// the picture comes out the same as with a veil that has to be drawn whole (one texel differs,
// over the clear), with and without bars, and far fewer pixels are blended.
TEST_F(SdlRender, ABlackVeilIsDrawnOnlyOverWhatIsUnderItAndLooksTheSame) {
    struct Window {
        int width, height;
    };
    for (const Window w : {Window{480, 800}, Window{720, 1000}}) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        std::shared_ptr<Texture> shots[2];
        uint64_t blended[2] = {0, 0};
        for (int whole = 0; whole < 2; ++whole) {
            sdl::SdlPlatform platform(testOptions(dir_.path(), w.width, w.height), {dir_.path()});
            ASSERT_TRUE(platform.init());
            auto veil = solid({255, 255, 255, 255}, 480, 800);
            if (whole) {  // one texel not quite opaque: a picture of more than one colour, over the clear alone
                std::vector<uint8_t> rgba = veil->pixels();
                rgba[(10 * 480 + 10) * 4 + 3] = 254;
                veil = Texture::fromRGBA(std::move(rgba), 480, 800);
            }
            TestApp app;
            app.build = [&](Scene& scene) {
                add(scene, solid({255, 0, 0, 255}, 20, 20), 100, 700);
                add(scene, halves(), 300, 200)->setRotation(30);
                auto layer = add(scene, veil, 240, 400);
                layer->setColor({0, 0, 0});
                layer->setOpacity(150);
                add(scene, solid({0, 0, 255, 255}, 20, 20), 400, 100);  // drawn after it
            };
            ASSERT_TRUE(app.applicationDidFinishLaunching());
            for (int i = 0; i < 2; ++i) ASSERT_TRUE(platform.frame(app));  // the second after the warm-up's pixel
            blended[whole] = platform.renderer().lastFrame().blended_pixels;
            shots[whole] = windowShot(platform, dir_ / "veil.png", "HALCYRA_VEIL_SHOT");
            ASSERT_TRUE(shots[whole] && !shots[whole]->empty());
        }
        EXPECT_EQ(shots[0]->pixels(), shots[1]->pixels());
        EXPECT_LT(blended[0] * 20, blended[1]) << "the veil over the red square and the turned picture alone";
        const float scale = static_cast<float>(w.height) / 800;
        const int bar = static_cast<int>((static_cast<float>(w.width) - 480 * scale) / 2);
        auto at = [&](float x, float y) {
            return pixel(*shots[0], static_cast<int>(bar + x * scale), static_cast<int>((800 - y) * scale));
        };
        EXPECT_TRUE(near(at(100, 700), {105, 0, 0, 255}, 1)) << "the red under the veil, darkened";
        EXPECT_TRUE(near(at(400, 100), {0, 0, 255, 255}, 0)) << "drawn after the veil";
        EXPECT_TRUE(near(at(240, 400), {0, 0, 0, 255}, 0));
    }
}
