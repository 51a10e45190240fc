/*
 * Plays whole launches of the game to check that a run is saved, refused or resumed correctly.
 * Most tests start a run, change its level or run state, call save() or send the application to
 * the background, then read the stored JSON or launch again on the same store and tap Continue.
 * The settings keys "save", "can_continue" and "shop" carry the state from one launch to the next,
 * so a test that supplies its own document sets them before it builds a Run. Other tests hand a
 * document straight to reload() of a level or ship, without a second launch. The last test uses a
 * store backed by a file, to follow a write that fails.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "support/DiskFull.h"
#include "support/Fixtures.h"
#include "support/Session.h"
#include "support/TempDir.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"
#include "world/SavedRun.h"

namespace {

// Two launches of the game that share one settings store, like two starts of the program.
struct SaveTest : ::testing::Test {
    // Owned by the fixture and shared with each Run, so what one launch stores outlives that Run
    // and is what the next launch reads.
    std::shared_ptr<engine::Settings> store = std::make_shared<engine::Settings>();

    // One launch. The session is declared before the app, so it is built first and destroyed last,
    // and the app never outlives the session that launched it. The node is a plain pointer fetched
    // from the app once the launch is done.
    struct Run {
        support::Session session;
        GameApplication app;
        LevelNode* node = nullptr;
        explicit Run(std::shared_ptr<engine::Settings> settings) : session(std::move(settings)) {
            // A constructor cannot hold ASSERT_TRUE, which returns from its function, so a failed
            // launch is recorded here and the body goes on.
            EXPECT_TRUE(session.launch(app));
            node = app.node();
        }
        Level& level() { return *app.level; }
    };

    // Has to be stored before the first Run is built: start_playing() expects 30 frames after a
    // new game to end in STATE_PLAYING.
    void SetUp() override { store->setInt("seen_tutorial", 1); }

    // The Run is returned by pointer so that the session and the app keep the addresses they had
    // at launch, and so that a test can end the launch by closing a scope.
    std::unique_ptr<Run> start_playing() {
        auto run = std::make_unique<Run>(store);
        run->node->button_manager->new_game();
        run->session.frames(30);
        EXPECT_EQ(run->node->state(), STATE_PLAYING);
        return run;
    }

    // The parser's verdict is dropped, so a stored text that does not parse shows up only in the
    // caller's checks on the members.
    Json::Value stored_document() {
        Json::Value document;
        Json::Reader().parse(store->getString("save"), document, false);
        return document;
    }
};

}  // namespace

// The score and the cash are treated differently. The score goes back to its value at the start of
// the wave, 1200 and not 1500, while the stored cash is 250, the present amount, although the wave
// began with 300. Money already spent in the wave therefore does not come back with a reload.
TEST_F(SaveTest, ProgressInsideTheUnfinishedWaveIsDropped) {
    auto run = start_playing();
    run->node->run.wave_start_score = 1200;
    run->node->run.wave_start_cash = 300;
    run->level().score = 1500;
    run->level().cash = 250;
    run->node->run.time_played = 12.5f;
    run->level().player->x = 99.5f;
    run->node->save();
    // save() also ends the application, so in the other tests it is the last thing done with a
    // launch.
    EXPECT_TRUE(engine::Director::instance().hasEnded());
    EXPECT_EQ(store->getInt("can_continue"), 1);
    EXPECT_EQ(store->getInt("shop"), 0);
    Json::Value document = stored_document();
    EXPECT_EQ(document["score"].asInt(), 1200);
    EXPECT_EQ(document["cash"].asInt(), 250);
    EXPECT_TRUE(document["time_played"].isDouble());
    // 12.5 has an exact binary form, so the step from float to double and through the JSON text
    // loses nothing and the comparison can be strict.
    EXPECT_DOUBLE_EQ(document["time_played"].asDouble(), 12.5);
    EXPECT_TRUE(document["player"]["colors"].isArray());
    std::string text = store->getString("save");
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // compact: one line and its line break
    EXPECT_LT(text.find("\"cash\""), text.find("\"day\""));  // members in ascending key order
}

TEST_F(SaveTest, ContinueRestoresTheRunOnceAndConsumesTheDocument) {
    int wave_id = 0, hardpoints = 0;
    std::vector<Rgba8> colors;
    {
        // The scope destroys the first launch before the second is built, and the store alone
        // carries the run across. The values to compare are copied out before that.
        auto run = start_playing();
        // Score and cash are made equal to their values at the start of the wave, so dropping the
        // unfinished wave changes neither and 1200 must come back as it is.
        run->node->run.wave_start_score = run->level().score = 1200;
        run->node->run.wave_start_cash = run->level().cash;
        run->node->run.time_played = 12.5f;
        run->level().player->x = 99.5f;
        wave_id = run->level().wave_id;
        hardpoints = static_cast<int>(run->level().player->hardpoints.size());
        colors = run->level().player->colors;
        run->node->save();
    }
    Run next(store);
    EXPECT_TRUE(next.node->run.can_continue);
    next.session.tap(240, 512);  // the menu's Continue
    EXPECT_EQ(next.node->state(), STATE_PLAYING);
    auto& player = next.level().player;
    ASSERT_TRUE(player);
    EXPECT_EQ(next.level().score, 1200);
    EXPECT_EQ(next.level().wave_id, wave_id);
    EXPECT_NEAR(next.node->run.time_played, 12.5f, 0.001f);  // plus the frame of the tap
    // The position was 99.5 when saved: the document keeps whole numbers for it, so the fraction
    // is cut off and not rounded up to 100.
    EXPECT_EQ(player->x, 99);
    EXPECT_EQ(player->colors, colors);
    EXPECT_EQ(static_cast<int>(player->hardpoints.size()), hardpoints);
    EXPECT_TRUE(next.level().wave) << "the wave is built afresh";
    // Continue replaces the document by an empty object and clears the flag, so one save can be
    // resumed only once.
    EXPECT_EQ(store->getString("save"), "{}");
    EXPECT_EQ(store->getInt("can_continue"), 0);
    // A further 60 frames show that the restored ship goes on living in the running level, beyond
    // the moment of the reload.
    next.session.frames(60);
    EXPECT_TRUE(player->active);
}

TEST_F(SaveTest, ARunSavedInTheShopReopensInTheShop) {
    {
        auto run = start_playing();
        // The state at the time of save() decides the "shop" flag: 1 here, 0 when the run is saved
        // during play. The next launch reads it to choose the screen behind the same Continue tap.
        run->node->change_state(STATE_SHOP);
        run->node->save();
        EXPECT_EQ(store->getInt("shop"), 1);
    }
    Run next(store);
    next.session.tap(240, 512);
    EXPECT_EQ(next.node->state(), STATE_SHOP);
}

TEST_F(SaveTest, NothingIsStoredOnTheGameOverScreenOrForADeadShip) {
    auto run = start_playing();
    // Having no hit points is enough for save() to skip the document, even though the state is
    // still STATE_PLAYING. The key must be absent, which is why has() is asked and no text is
    // compared.
    run->level().player->hp = 0;
    run->node->save();
    EXPECT_FALSE(store->has("save"));
    EXPECT_TRUE(engine::Director::instance().hasEnded()) << "the application ends all the same";
}

TEST_F(SaveTest, LeavingTheMenuOrTheGameOverScreenForTheBackgroundKeepsTheGameRunning) {
    // Both screens use the fixture's one store and run before the playing case, because that case
    // does write "save" and end the Director, after which the two negative checks could not hold.
    for (int state : {STATE_MENU, STATE_GAME_OVER}) {
        Run run(store);
        run.node->change_state(state);
        run.app.applicationDidEnterBackground();
        EXPECT_FALSE(engine::Director::instance().hasEnded()) << state;
        EXPECT_FALSE(store->has("save")) << state;
    }
    auto playing = start_playing();
    // The same call during play both stores the run and ends the application.
    playing->app.applicationDidEnterBackground();
    EXPECT_TRUE(engine::Director::instance().hasEnded());
    EXPECT_TRUE(store->has("save"));
}

TEST_F(SaveTest, ABrokenOrStrangeDocumentNeverCrashesTheGame) {
    // A case with parses set to false must print the parse failure; one that keeps the default
    // true must not, however odd its content.
    struct Case {
        const char* name;
        const char* document;
        bool parses = true;
    };
    // Kept in a named string because the case holds only its c_str() pointer, which must stay
    // valid for the whole loop. The 5000 open brackets go past the nesting jsoncpp's reader
    // accepts, which it reports by throwing and not by returning false.
    const std::string too_deep(5000, '[');
    for (auto c : {Case{"not JSON", "{\"wave_id\": 3", false}, Case{"not an object", "[1, 2, 3]", false},
                   Case{"nested past the reader's depth limit", too_deep.c_str(), false},
                   Case{"no player", "{\"wave_id\": 3, \"waves\": 4}"},
                   Case{"odd ship",
                        "{\"wave_id\": 3, \"waves\": 8, \"player\": {\"size_x\": 100, \"size_y\": -4,"
                        " \"colors\": [[1,2], \"x\", [300, 256, -1, 255]], \"hp\": 50, \"max_hp\": 50,"
                        " \"weapons\": [[0, 0, 999, 40], \"y\", [2]]}}"},
                   Case{"numbers past every integer range",
                        "{\"wave_id\": 3, \"waves\": 8, \"player\": {\"size_x\": 32, \"rotation\": 1e300,"
                        " \"colors\": [[1e300, -1e300, 2, 255]], \"hp\": 50, \"max_hp\": 50,"
                        " \"weapons\": [[1e300, -1e300, 1e300, 1e300]]}}"}}) {
        // Both keys are set again for each case, since the Continue of the case before left "{}"
        // and a cleared flag in the shared store.
        store->setString("save", c.document);
        store->setInt("can_continue", 1);
        Run run(store);
        run.session.tap(240, 512);
        // The 120 frames let the level play on with whatever was loaded, so a bad value that only
        // hurts in a later update is met too.
        run.session.frames(120);
        // The document is used up even when it could not be read, so a broken save is not offered
        // again at the next launch.
        EXPECT_EQ(store->getString("save"), "{}") << c.name;
        bool reported = run.session.platform.printed().find("Failed to parse save data") != std::string::npos;
        EXPECT_EQ(reported, !c.parses) << c.name;
        // Whether there is a ship depends on the case, so its shape is checked only if there is
        // one. A size_x of 100 must have become 32, and the colours must number 64 although the
        // documents list three of them or just one.
        if (run.level().player) {
            EXPECT_EQ(run.level().player->size_x, 32) << c.name;
            EXPECT_EQ(run.level().player->colors.size(), 64u) << c.name;
        }
    }
}

// Every number of a stored run at or past the int range: the run is held to what a game can
// carry, so nothing the game adds or multiplies leaves the int range (the sanitizer build
// watches), it plays on in the shop, and its next save reads back.
TEST_F(SaveTest, NumbersAtTheLimitsAreHeldToWhatAGameCanCarry) {
    // These keys sit at the top of the document and the next list holds the ship's own. Each of
    // them gets the same extreme value in one go.
    const std::string members[] = {"wave_id", "waves", "score", "cash", "lives", "lives_used", "seed", "time_played"};
    const std::string ship[] = {"power", "size_x", "size_y",  "vx",          "vy",    "rotation",
                                "value", "max_hp", "hp",      "stagger",     "speed", "faction",
                                "tier",  "type",   "path_id", "max_weapons", "x",     "y"};
    // The largest int, the smallest int, and a number no integer type can hold. The document is
    // put together as text, so the reader meets the digits exactly as written here.
    for (const std::string value : {"2147483647", "-2147483648", "1e300"}) {
        SCOPED_TRACE(value);
        std::string document = "{";
        for (const std::string& key : members) document += "\"" + key + "\": " + value + ", ";
        document += "\"player\": {\"weapons\": [[0, 0, 0, " + value + "]]";
        for (const std::string& key : ship) document += ", \"" + key + "\": " + value;
        document += "}}";
        store->setString("save", document);
        store->setInt("can_continue", 1);
        // With the flag set, Continue opens the shop, so the 120 frames run there with the extreme
        // numbers loaded.
        store->setInt("shop", 1);
        Run run(store);
        run.session.tap(240, 512);  // Continue
        run.session.frames(120);
        ASSERT_TRUE(run.level().player);
        const Ship& player = *run.level().player;
        // The limits work from both sides: 2147483647 must come down to at most 1000000, and
        // -2147483648 must come up to at least 1, so the restored ship is not dead on arrival.
        EXPECT_TRUE(player.hp >= 1 && player.hp <= 1000000) << player.hp;
        EXPECT_TRUE(player.max_hp >= 1 && player.max_hp <= 1000000) << player.max_hp;
        EXPECT_TRUE(player.x >= 0 && player.x <= 480 && player.y >= 0 && player.y <= 800);
        EXPECT_LE(std::abs(run.level().wave_id), 1000000);
        EXPECT_LE(run.node->run.time_played, 1.0e7f);
        run.node->save();
        Json::Value saved;
        EXPECT_TRUE(Json::Reader().parse(store->getString("save"), saved)) << store->getString("save");
    }
}

TEST_F(SaveTest, StoredLivesOfZeroKeepTheCurrentOnes) {
    Run run(store);
    run.level().lives = 1;
    SavedRun saved;
    // The wave number in the same document must become 5. That shows the document was applied, and
    // that the lives stayed at 1 because a stored 0 is passed over, not because the whole text was
    // refused.
    run.level().reload("{\"lives\": 0, \"lives_used\": 0, \"wave_id\": 5}", saved);
    EXPECT_EQ(run.level().lives, 1);
    EXPECT_EQ(run.level().wave_id, 5);
}

TEST_F(SaveTest, AResumedRunMeasuresItsStageFromTheContinueAndKeepsTheDaysVideoCount) {
    {
        auto run = start_playing();
        run->node->run.day = "2026-12-23";
        run->node->save();
    }
    // Written between the two launches, with the same day the saved run carries. As the days
    // agree, the count of 20 must survive the Continue.
    store->setString("day", "2026-12-23");
    store->setInt("watches", 20);
    Run next(store);
    next.session.tap(240, 512);  // Continue
    ASSERT_TRUE(next.level().player);
    // The reference for the stage's damage has to be the hit points of the restored ship, since
    // the resumed run did not go through the start of that stage.
    EXPECT_EQ(next.node->run.stage_start_hp, next.level().player->hp) << "no free no-damage bonus at the next shop";
    EXPECT_EQ(next.node->run.watches, 20);
}

namespace {

// Opened in binary mode so the bytes arrive unchanged on every platform. A file that cannot be
// opened gives an empty text and no failure here.
std::string fixture(const std::string& name) {
    std::ifstream in(support::fixturesDir() + "/save/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Json::Value parsed(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value, false);
    return value;
}

}  // namespace

// A run saved before documents carried a version (its reloaded ship captured back then) still
// comes back member for member.
TEST_F(SaveTest, ADocumentWithoutAVersionLoadsAsItAlwaysDid) {
    Run run(store);
    Level& level = run.level();
    SavedRun saved;
    level.reload(fixture("run_without_version.json"), saved);
    ASSERT_TRUE(level.player);
    // jsoncpp compares the whole tree, types included, so a whole number that turned into a real
    // one would fail as surely as a wrong value or a missing member.
    EXPECT_EQ(level.player->save(), parsed(fixture("run_without_version_player.json")));
    EXPECT_EQ(level.player->hardpoints.size(), 3u);
    EXPECT_EQ((std::vector<int>{level.wave_id, level.waves, level.score, level.cash, level.lives, level.lives_used}),
              (std::vector<int>{11, 15, 7990, 321, 1, 2}));
}

TEST_F(SaveTest, TheDocumentStatesItsVersionAndOneFromANewerGameIsLeftAlone) {
    auto run = start_playing();
    Level& level = run->level();
    SavedRun saved;
    Json::Value document = parsed(level.save(saved));
    EXPECT_EQ(document["version"], 1);

    // The level holds 3 and the document 9, so the wave number tells whether a reload took effect.
    level.wave_id = 3;
    document["wave_id"] = 9;
    document["version"] = 2;
    level.reload(Json::FastWriter().write(document), saved);
    EXPECT_EQ(level.wave_id, 3);
    // The level has no ship after the refusal, although it had one during play: a caller cannot
    // count on the player after reload().
    EXPECT_FALSE(level.player);
    EXPECT_TRUE(run->session.logged("the document is of version 2, this game reads up to version 1"));

    // The same document with only its version changed back is accepted, so the version alone was
    // the cause of the refusal.
    document["version"] = 1;
    level.reload(Json::FastWriter().write(document), saved);
    EXPECT_EQ(level.wave_id, 9);
    EXPECT_TRUE(level.player);
}

// Every member the ship reads back is the one it wrote under the same key.
TEST_F(SaveTest, AShipWrittenAndReadBackKeepsEveryMemberItReads) {
    auto run = start_playing();
    auto& ship = *run->level().player;
    // The thirteen members get 101 to 113, all different, so two members exchanged between writing
    // and reading cannot go unnoticed.
    int distinct = 1;
    for (int* member : {&ship.power, &ship.vx, &ship.vy, &ship.rotation, &ship.value, &ship.max_hp, &ship.hp,
                        &ship.stagger, &ship.speed, &ship.faction, &ship.type, &ship.path_id, &ship.max_weapons})
        *member = 100 + distinct++;
    ship.tier = 2;  // tiers run from 0 to 3
    ship.x = 123;
    ship.y = 456;
    ship.name = "Kestrel";
    Json::Value written = ship.save();
    // The ship goes through save(), reload() and save() again, and the two documents are compared
    // in place of the ships.
    Json::Value again = Ship::reload(run->app.level, written)->save();
    // save() writes these four but they are not expected to come back, so they are taken out of
    // both documents before the comparison.
    for (const char* unread : {"id", "point_index", "activated", "active"}) {
        written.removeMember(unread);
        again.removeMember(unread);
    }
    EXPECT_EQ(again, written);
}

// A save that cannot be written (the disk is full) is not lost in silence: the player is told,
// the run goes on, the file and the store keep what they held, and once there is room again
// the next try stores the run.
TEST(SaveFailure, AFullDiskKeepsTheOldFileAndTheRunAndTellsThePlayer) {
    support::TempDir dir;
    std::string path = dir.file("settings.json");
    auto store = std::make_shared<engine::FileSettings>(path);
    store->setInt("seen_tutorial", 1);
    store->setString("save", "an older run");
    // Puts the older run into the file itself, so there is something on disk that the failed write
    // could destroy.
    ASSERT_TRUE(store->flush());
    SaveTest::Run run(store);
    run.node->button_manager->new_game();
    run.session.frames(30);
    ASSERT_EQ(run.node->state(), STATE_PLAYING);
    // Read after the run has started, so anything the launch and the new game wrote is already
    // part of the text to compare with.
    std::string before;
    ASSERT_TRUE(engine::readFile(path, &before));

    {
        // The disk counts as full only while this object lives; the closing brace makes room again
        // for the second try.
        support::DiskFull full;
        run.app.applicationDidEnterBackground();  // the window is closed during play
    }
    EXPECT_FALSE(engine::Director::instance().hasEnded());
    EXPECT_TRUE(engine::Director::instance().isAnimating()) << "the run goes on";
    ASSERT_TRUE(run.level().player);
    EXPECT_EQ(run.node->hud.status_label->getString(), "SAVE FAILED");
    // The message must lie above the panel, or it would be set but hidden from the player.
    EXPECT_GT(run.node->hud.status_label->getLocalZOrder(), run.node->hud.panel->getLocalZOrder());
    std::string after;
    ASSERT_TRUE(engine::readFile(path, &after));
    EXPECT_EQ(after, before);
    // The store in memory must be as unchanged as the file. If it kept the new run, it would
    // differ from the disk and offer a Continue for something never written.
    EXPECT_EQ(store->getString("save"), "an older run");
    EXPECT_EQ(store->getInt("can_continue"), 0);
    run.session.frames(30);
    EXPECT_EQ(run.node->state(), STATE_PLAYING);

    run.app.applicationDidEnterBackground();
    EXPECT_TRUE(engine::Director::instance().hasEnded());
    // A new FileSettings reads the file from the start, so this proves what reached the disk and
    // not what the running game remembers.
    EXPECT_EQ(engine::FileSettings(path).getInt("can_continue"), 1);
    Json::Value document;
    ASSERT_TRUE(Json::Reader().parse(engine::FileSettings(path).getString("save"), document));
    EXPECT_TRUE(document["player"]["colors"].isArray());
}
