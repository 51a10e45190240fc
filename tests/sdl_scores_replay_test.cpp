// The local table with its REPLAY tags as the desktop backend draws it: each tag stands on its
// own row, right of the row's text, and rows without a kept replay have none.
// HALCYRA_SCORES_SHOT=path keeps the screenshot for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Label.h"
#include "engine/Platform.h"
#include "meta/LocalScores.h"
#include "support/SdlTestSupport.h"
#include "support/VirtualPad.h"
#include "world/Level.h"

using namespace engine;
using namespace sdltest;

namespace {

// Pixels near `colour` in a band of the window (design units, y up; the window is the design
// area at 1:1).
int colour_in(const Texture& shot, Color4B colour, int tolerance, float left, float bottom, float right, float top) {
    int n = 0;
    for (int y = static_cast<int>(800 - top); y < static_cast<int>(800 - bottom); ++y)
        for (int x = static_cast<int>(left); x < static_cast<int>(right); ++x)
            n += near(pixel(shot, x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// A replays folder holding `kept`, a file by a kept replay's name with no replay inside.
const char* const kept = "20231114-223948-normal-0001200.hcr";
std::string keptReplays(const TempDir& dir) {
    std::string replays = dir / "replays";
    std::filesystem::create_directories(replays);
    std::ofstream(replays + "/" + kept) << "x";
    return replays;
}

// The tag's yellow, and the keyboard cursor's gold line.
int yellow_in(const Texture& shot, float left, float bottom, float right, float top) {
    return colour_in(shot, {255, 220, 40, 255}, 40, left, bottom, right, top);
}
int gold_in(const Texture& shot, float left, float bottom, float right, float top) {
    return colour_in(shot, {255, 214, 90, 255}, 10, left, bottom, right, top);
}

TEST(SdlScoresReplay, TagsStandOnTheirRowsRightOfTheText) {
    useOffscreenSdl();
    setWallClock([] { return static_cast<int64_t>(1700000000); });
    TempDir dir;
    const std::string replays = keptReplays(dir);
    std::shared_ptr<Texture> shot;
    {
        sdl::SdlPlatform platform(testOptions(dir.path(), 480, 800), {HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
        ASSERT_TRUE(platform.init());
        // rows 0 and 2 keep their replay; row 1 is an older entry, row 3's file was pruned
        settings().setString("scores", local_scores::write({{"ACE", 9000, 7, kept},
                                                            {"BOB", 5000, 4},
                                                            {"CAT", 3000, 3, kept},
                                                            {"DAN", 1000, 1, "20231101-000000-normal-0001000.hcr"}}));
        settings().setInt("scores_mode", 1);
        GameApplication app;
        app.replay_dir = replays;
        ASSERT_TRUE(app.applicationDidFinishLaunching() && platform.frame(app));
        LevelNode& node = *app.node();
        node.scores.scores_mode = 1;
        node.change_state(STATE_SCORES);
        node.show_scores();
        for (int i = 0; i < 40; ++i) platform.frame(app);
        shot = windowShot(platform, dir / "scores.png", "HALCYRA_SCORES_SHOT");
        app.level->release();
    }
    setWallClock(nullptr);
    ASSERT_TRUE(shot && !shot->empty());
    // row j's line: its top 6 below the view's top (600), 24 a row
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        float top = 600 - 6 - 24.0f * row, bottom = top - 12;
        int tag = yellow_in(*shot, 305, bottom, 370, top);
        if (row == 0 || row == 2)
            EXPECT_GT(tag, 40) << "a REPLAY tag";
        else
            EXPECT_EQ(tag, 0) << "no tag";
        EXPECT_EQ(yellow_in(*shot, 55, bottom, 300, top), 0) << "the tag keeps clear of the row's text";
    }
}

// The pointer over a tag lights it; the keys bring the cursor onto a tag, its frame drawn
// around the tag's letters, and a gamepad's A presses the tag the cursor is on.
TEST(SdlScoresReplay, ThePointerLightsATagTheCursorShowsOnOneAndThePadsAPressesIt) {
    useOffscreenSdl();
    setWallClock([] { return static_cast<int64_t>(1700000000); });
    TempDir dir;
    const std::string replays = keptReplays(dir);
    std::shared_ptr<Texture> shot;
    std::string message;
    {
        sdl::SdlPlatform platform(testOptions(dir.path(), 480, 800), {HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
        ASSERT_TRUE(platform.init());
        settings().setString("scores",
                             local_scores::write({{"ACE", 9000, 7, kept}, {"BOB", 5000, 4}, {"CAT", 3000, 3, kept}}));
        GameApplication app;
        app.replay_dir = replays;
        ASSERT_TRUE(app.applicationDidFinishLaunching() && platform.frame(app));
        LevelNode& node = *app.node();
        node.scores.scores_mode = 1;
        node.change_state(STATE_SCORES);
        node.show_scores();
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) ASSERT_TRUE(platform.frame(app));
        };
        frames(40);
        auto key = [&](SDL_Keycode sym) {
            SDL_Event e{};
            e.key.keysym.sym = sym;
            for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                e.type = type;
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                platform.handleEvent(e, app);
                frames(1);
            }
        };
        auto point = [&](float x, float y) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<int>(x);
            e.motion.y = static_cast<int>(800 - y);
            platform.handleEvent(e, app);
            frames(1);
        };
        auto& cat = node.scores.local_tags.back();
        ASSERT_EQ(cat.row, 2);
        point(337, 548);  // over CAT's tag
        EXPECT_EQ(cat.label->getColor(), ScoresState::kTagLit);
        EXPECT_EQ(node.scores.local_tags.front().label->getColor(), ScoresState::kTagColour);
        point(200, 548);  // over CAT's row, left of the tag
        EXPECT_EQ(cat.label->getColor(), ScoresState::kTagColour);

        for (int i = 0; i < 3; ++i) key(SDLK_UP);  // the cursor shows on Continue, the switch, CAT's tag
        ASSERT_TRUE(node.input.focus.focused());
        ASSERT_EQ(node.input.focus.focused(), node.scores.local_tags.back().widget);
        shot = windowShot(platform, dir / "cursor.png", "HALCYRA_SCORES_SHOT");

        VirtualPad pad;
        ASSERT_TRUE(pad.ready()) << SDL_GetError();
        frames(2);
        pad.set(SDL_CONTROLLER_BUTTON_A, true);
        frames(2);
        pad.set(SDL_CONTROLLER_BUTTON_A, false);
        frames(2);
        if (node.scores.tag_message) message = node.scores.tag_message->getString();
        app.level->release();
    }
    setWallClock(nullptr);
    ASSERT_TRUE(shot && !shot->empty());
    // CAT's row is the third: its line 54 to 42 below the view's top (600); the tag right of the text
    EXPECT_GT(gold_in(*shot, 295, 600 - 60, 380, 600 - 36), 100) << "the frame around CAT's tag";
    EXPECT_EQ(gold_in(*shot, 295, 600 - 16, 380, 600), 0) << "none around ACE's";
    EXPECT_EQ(message, "THIS REPLAY CANNOT BE PLAYED") << "A pressed CAT's tag";
}

}  // namespace
