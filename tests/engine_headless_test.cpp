// The headless backend and the session harness that game tests are written with.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "support/Fixtures.h"
#include "support/Session.h"

using namespace engine;
using Kind = headless::RecordingAudio::Call::Kind;

namespace {

// Two sounds are played, one is finished and one stopped, then the recorder's log is read back. A
// finished sound and a stopped one both cease to be playing at once, but only the finish leads to
// a callback, and that callback waits for the next step.
TEST(RecordingAudio, RecordsCallsWithTheirFrameAndReportsFinishesOnTheMainThread) {
    headless::HeadlessPlatform platform{{}};
    platform.step(3);
    int id = audio().play2d("music/track1.mp3", false, 0.3f);
    std::vector<std::pair<int, std::string>> finished;
    // The lambda fills a local vector by reference, so the vector has to outlive each step that
    // may deliver a finish.
    audio().setFinishCallback(id, [&](int done, const std::string& file) { finished.push_back({done, file}); });
    int loop = audio().play2d("sfx/laser.mp3", true, 1.0f);
    audio().setVolume(id, 0.6f);
    audio().stop(loop);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(platform.audio->isPlaying(id));
    EXPECT_FALSE(platform.audio->isPlaying(loop));

    platform.audio->finish(id);
    EXPECT_TRUE(finished.empty());  // reported during the next frame, not from inside finish()
    EXPECT_FALSE(platform.audio->isPlaying(id));
    platform.step();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], (std::pair<int, std::string>{id, "music/track1.mp3"}));

    auto plays = platform.audio->plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].file, "music/track1.mp3");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.3f);
    // The platform had stepped three frames before the first play, so the call carries frame 3.
    EXPECT_EQ(plays[0].frame, 3u);
    EXPECT_TRUE(plays[1].loop);
    const auto& calls = platform.audio->calls;
    // Four entries: two plays, the volume change and the stop. Registering a callback and calling
    // finish() leave no entry, so the indices below stay fixed.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].kind, Kind::SetVolume);
    EXPECT_EQ(calls[3].kind, Kind::Stop);
    EXPECT_EQ(calls[3].id, loop);
}

// A tiny game: a ship sprite that follows the held touch, a label that names the last key.
class TinyGame : public Application {
public:
    std::shared_ptr<Sprite> ship;
    std::shared_ptr<Label> status;
    support::TempDir dir;
    int frames_seen = 0;

    // Builds the whole scene before handing it to the director. The layer has to ask for updates,
    // or frames_seen would stay at zero.
    bool applicationDidFinishLaunching() override {
        auto scene = Scene::create();
        auto layer = std::make_shared<Frame>(this);
        scene->addChild(layer);
        layer->scheduleUpdate();
        ship = Sprite::createWithTexture(Texture::fromPNG(shipPng(), "ship.png"));
        ship->setPosition(240, 100);
        layer->addChild(ship, 2);
        // The font has to be on disk before the label is created from its path.
        support::installMiniFont(dir);
        status = Label::createWithBMFont(dir.file("mini.fnt"), "A");
        status->setPosition(240, 700);
        layer->addChild(status, 3);

        auto& events = Director::instance().getEventDispatcher();
        auto touch = EventListenerTouchOneByOne::create();
        // The comma expression moves the ship first and then yields true as the callback's result.
        touch->onTouchBegan = [this](Touch* t) { return follow(t), true; };
        touch->onTouchMoved = [this](Touch* t) { follow(t); };
        // The end of a touch leaves "B" in the label, which lets a test see that the release
        // arrived.
        touch->onTouchEnded = [this](Touch*) { status->setString("B"); };
        events.addEventListenerWithSceneGraphPriority(touch, layer.get());
        auto keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode k) { status->setString(k == KeyCode::Back ? "V" : "W"); };
        events.addEventListenerWithFixedPriority(keys, 1);
        Director::instance().runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    class Frame : public Layer {
    public:
        explicit Frame(TinyGame* game) : game_(game) {}
        void update(float) override { ++game_->frames_seen; }

    private:
        // Not owned: the counter that update() bumps lives in the game, so no frame may run once
        // the game is gone.
        TinyGame* game_;
    };
    // The ship rides 96 above the finger: a touch at (100, 200) puts it at (100, 296).
    void follow(Touch* t) { ship->setPosition(t->location.x, t->location.y + 96); }
    // writePNG takes a path, so the picture goes through a temporary file and comes back as the
    // bytes that Texture::fromPNG takes.
    static std::vector<uint8_t> shipPng() {
        support::TempDir tmp;
        // Four bytes for each of 16 x 8 pixels, 512 in all, each set to 200.
        std::vector<uint8_t> pixels(16 * 8 * 4, 200);
        writePNG(tmp.file("ship.png"), pixels.data(), 16, 8);
        std::string bytes;
        readFile(tmp.file("ship.png"), &bytes);
        return {bytes.begin(), bytes.end()};
    }
};

TEST(Session, ReadsLikeAPlayersSession) {
    support::Session session;
    TinyGame game;
    ASSERT_TRUE(session.launch(game));
    session.frames(10);
    // Launching adds no update of its own: ten frames give a count of exactly ten.
    EXPECT_EQ(game.frames_seen, 10);

    auto ships = session.sprites("ship");
    ASSERT_EQ(ships.size(), 1u);
    EXPECT_TRUE(session.sprites("enemy").empty());
    session.hold(100, 200, 30);
    // A hold of 30 costs 31 frames, so the count goes from 10 to 41.
    EXPECT_EQ(game.frames_seen, 41);
    EXPECT_EQ(support::Session::worldPosition(ships[0]), (Vec2f{100, 296}));
    // The 16 x 8 ship is centred on (100, 296): 100 - 8 = 92 and 296 - 4 = 292.
    EXPECT_EQ(support::Session::worldBoundingBox(ships[0]), (Rect{92, 292, 16, 8}));
    EXPECT_NE(session.label("B"), nullptr);

    session.press(KeyCode::Back);
    EXPECT_EQ(session.labels("V").size(), 1u);
    // The same label was rewritten from "B" to "V", so a search for the old text finds nothing.
    EXPECT_EQ(session.label("B"), nullptr);

    session.drag({240, 100}, {300, 400}, 10);
    // The last point of the drag decides: y is 400 + 96 = 496.
    EXPECT_EQ(support::Session::worldPosition(ships[0]), (Vec2f{300, 496}));

    // The frame's draw list: the ship's quad, then the label's one glyph on top.
    DrawList list = session.drawList();
    ASSERT_EQ(list.commands().size(), 2u);
    EXPECT_EQ(list.commands()[0].node, ships[0]);
    // The drag ended with a release, which set the label back to "B".
    EXPECT_EQ(list.commands()[1].node, session.label("B"));
    EXPECT_EQ(session.nodes().size(), 4u);  // scene, layer, ship, label
}

TEST(Session, FindsTheRepositorysDataThroughItsSearchPaths) {
    support::Session session;
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT}));
    EXPECT_TRUE(files().isFileExist("tests/fixtures/mini.fnt"));
    // Checked before the load as well, so the later match can only come from the failed
    // Sprite::create.
    EXPECT_FALSE(session.logged("not/there.png"));
    Sprite::create("not/there.png");
    EXPECT_TRUE(session.logged("not/there.png"));
    out() << "Seed: 7" << std::endl;
    // What is written to out() is kept apart from the log and compared exactly, line break
    // included.
    EXPECT_EQ(session.printed(), "Seed: 7\n");
}

}  // namespace
