// Replays: a recorded run re-simulates to the same result, a changed one is caught at the frame
// where it parts, and a damaged or foreign file is refused with its reason.
#include <gtest/gtest.h>

#include <zlib.h>
#include <cmath>

#include <cstring>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/headless/Headless.h"
#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"
#include "support/RecordedRun.h"
#include "support/Session.h"
#include "support/TempDir.h"
#include "world/Level.h"

using replay::Verdict;

namespace {

replay::VerifyOptions options() {
    replay::VerifyOptions o;
    // Paths from the source root, so the tests find the data whatever directory they are started
    // in.
    o.asset_dirs = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
    return o;
}

// The clock also seeds the new game, so it picks which run the bot plays. The frame count is a
// limit: a game over can end the run sooner. A null day means an ordinary run, not a daily
// challenge.
support::RecordedRunSetup run_of(int64_t clock, long long frames, const char* day = nullptr) {
    support::RecordedRunSetup setup;
    setup.clock = clock;
    setup.frames = frames;
    setup.day = day;
    return setup;
}

// Goes through encode(), so each verification also tests that the file format carries what the
// simulation needs.
Verdict verify(const replay::Replay& r) { return replay::verify(replay::encode(r), options()); }

// A short run shared by the tests that change it; recorded once.
const replay::Replay& short_run() {
    // Tests that alter the run take a copy first, so a change made by one cannot reach another.
    static const replay::Replay run = support::record_bot_run(run_of(1700003988, 1500));
    return run;
}

// The name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces or dashes.
struct RoundTrip {
    const char* name;
    support::RecordedRunSetup setup;
};

class ReplayRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ReplayRoundTrip, VerifiesWithTheRecordedResult) {
    replay::Replay run = support::record_bot_run(GetParam().setup);
    // A run of a few frames would verify without showing much; at 60 frames a second this asks for
    // more than ten seconds of play.
    ASSERT_GT(run.result.end_frame, 600u);
    ASSERT_FALSE(run.events.empty());
    Verdict verdict = verify(run);
    EXPECT_EQ(verdict.kind, Verdict::Kind::Verified) << verdict.text();
    EXPECT_EQ(verdict.text(),
              "verified: waves " + std::to_string(run.result.wave_id) + " score " + std::to_string(run.result.score));
}

// Just the setups are built here, while tests are being registered; the recording waits for the
// test body. The daily run's clock, 1710460800, is midnight UTC on the day it names, so the two
// have to be changed together.
INSTANTIATE_TEST_SUITE_P(BotRuns, ReplayRoundTrip,
                         testing::Values(RoundTrip{"to_the_game_over", run_of(42, 8000)},
                                         RoundTrip{"cut_short", run_of(1700009970, 2500)},
                                         RoundTrip{"another_seed", run_of(1700022931, 8000)},
                                         RoundTrip{"daily_challenge", run_of(1710460800, 3000, "2024-03-15")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, ARunEndsAtItsGameOverWithTheRunsCounters) {
    replay::Replay run = support::record_bot_run(run_of(42, 8000));
    EXPECT_EQ(run.result.reason, replay::EndReason::GameOver);
    EXPECT_GT(run.result.wave_id, 1);
    EXPECT_GT(run.result.score, 0);
    EXPECT_EQ(run.start.clock_readings.front(), 42);  // the new game's seed
    // Whole intervals count and a part at the end adds none: if the interval were 60, a run of
    // 1234 frames would hold 20 digests.
    EXPECT_EQ(run.digests.size(), run.result.end_frame / run.digest_interval);
    // the bot never lives ten minutes; its file, scaled to ten minutes, stays well under 100 KB
    double ten_minutes = 60.0 * 60 * 10 / run.result.end_frame * static_cast<double>(replay::encode(run).size());
    // The size grows with the frames: a 4 KB file for 6000 frames would scale by 36000 / 6000 to
    // 24 KB. The limit is half of the 100 KB, which leaves room for longer, busier runs.
    EXPECT_LT(ten_minutes, 50 * 1024.0);
}

// A run saved when the app went away verifies, and so does the run continued from that save.
TEST(Replay, ASavedRunAndItsContinuationVerify) {
    // Both runs share this one object: the first leaves its save in it and the second continues
    // from there, so their order matters.
    auto settings = std::make_shared<engine::Settings>();
    settings->setString("name", "BOT");
    auto first = run_of(1700009970, 1200);
    first.save_at_end = true;
    first.settings = settings;
    replay::Replay saved = support::record_bot_run(first);
    ASSERT_EQ(saved.result.reason, replay::EndReason::Saved);
    ASSERT_EQ(settings->getInt("can_continue"), 1);
    // The streamed text is evaluated on failure alone, so a passing test does not verify the run
    // twice.
    EXPECT_EQ(verify(saved).kind, Verdict::Kind::Verified) << verify(saved).text();

    // Starts 10000 seconds after the first run, so the continuation has clock readings of its own.
    auto second = run_of(1700019970, 1500);
    second.continue_saved = true;
    second.settings = settings;
    replay::Replay continued = support::record_bot_run(second);
    ASSERT_EQ(continued.start.mode, replay::RunMode::Continued);
    bool embeds_save = false;
    // The key is tested before std::get, which would throw on a setting that holds a number
    // instead of a string.
    for (auto& [key, value] : continued.start.settings)
        embeds_save =
            embeds_save || (key == "save" && std::get<std::string>(value).find("\"player\"") != std::string::npos);
    EXPECT_TRUE(embeds_save) << "the saved document is part of the replay's start";
    Verdict verdict = verify(continued);
    EXPECT_EQ(verdict.kind, Verdict::Kind::Verified) << verdict.text();
}

// A changed input or clock reading plays another game: the verifier names the first sample
// that differs, at or after the change.
// The video's reward reaches the game from the ad plug-in, not from input: the replay carries
// it, or the verifier would see the cash part at the first shop that paid one.
TEST(Replay, ARunPaidForARewardedVideoVerifies) {
    // Serves as the amount and as a flag: while it is 0 the hook keeps looking for an offer, and
    // once it is set the later frames return at once.
    int paid = 0;
    support::RecordedRunSetup setup = run_of(1700000000, 20000);
    // Holding paid by reference is sound because the hook runs inside record_bot_run(), while this
    // variable is still alive.
    setup.between_frames = [&paid](support::Session& session, LevelNode& node) {
        if (paid || node.state() != STATE_SHOP || !node.shop.video_offer) return;
        // Taken before the tap, so the difference at the end is what the video paid.
        int cash = node.level->cash;
        session.platform.tap({235, 550});  // WATCH AD
        // The tap leaves the reward pending and the callback pays it. A failed ASSERT here leaves
        // the lambda, not the test, so the recording goes on and the check on paid fails
        // afterwards.
        ASSERT_GT(node.run.pending_reward, 0);
        auto* ads = dynamic_cast<engine::headless::RecordingAds*>(&engine::ads());
        ASSERT_TRUE(ads && ads->listener);
        // Called directly, as the plug-in would, so no input event stands for it and the recorder
        // has to note the reward itself.
        ads->listener->onRewardAction("sponsor-break", "placement-1", 0, true);
        paid = node.level->cash - cash;
    };
    replay::Replay run = support::record_bot_run(setup);
    ASSERT_GT(paid, 0) << "the bot reached no shop with a video on offer";
    Verdict verdict = verify(run);
    EXPECT_EQ(verdict.kind, Verdict::Kind::Verified) << verdict.text();
}

TEST(Replay, AChangedRunDivergesWhereItParts) {
    replay::Replay moved = short_run();
    // Starting from the middle leaves the first half as recorded, so the verifier must get through
    // matching samples before it finds the difference.
    size_t at = moved.events.size() / 2;
    for (; at < moved.events.size(); ++at)
        if (auto* input = std::get_if<engine::InputEvent>(&moved.events[at].what);
            input && input->kind == engine::InputEvent::Kind::TouchMoved) {
            // Sends the touch across the middle: 300 becomes 40 and 100 becomes 440. The jump is
            // at least 200 units wherever the touch was, too far to leave the game unchanged.
            input->point.x = input->point.x > 240 ? 40.0f : 440.0f;
            break;
        }
    // Without a touch move in the second half, at would equal the size and the indexing below
    // would run past the end.
    ASSERT_LT(at, moved.events.size());
    Verdict verdict = verify(moved);
    EXPECT_EQ(verdict.kind, Verdict::Kind::Diverged) << verdict.text();
    EXPECT_GE(verdict.frame, moved.events[at].frame);
    // State is compared at samples, so the reported frame can lag behind the change, but by no
    // more than one interval.
    EXPECT_LE(verdict.frame, moved.events[at].frame + moved.digest_interval);
    EXPECT_NE(verdict.text().find("diverged at frame " + std::to_string(verdict.frame) + " (wave "), std::string::npos);

    // the first wave's seed: the wave is built from another one
    replay::Replay reseeded = short_run();
    ASSERT_GE(reseeded.start.clock_readings.size(), 2u);
    // The increment comes after the read: wave_seed keeps the recorded value and the replay now
    // holds one more. That is why the verdict expects wave_seed and gets wave_seed + 1.
    int64_t wave_seed = reseeded.start.clock_readings[1]++;
    verdict = verify(reseeded);
    EXPECT_EQ(verdict.kind, Verdict::Kind::Diverged);
    // The seed is in the sampled state from the first wave on, so the very first sample already
    // differs.
    EXPECT_EQ(verdict.frame, reseeded.digest_interval);
    EXPECT_EQ(verdict.field, "gameplay_seed");
    EXPECT_EQ(verdict.expected, std::to_string(wave_seed));
    EXPECT_EQ(verdict.got, std::to_string(wave_seed + 1));
}

TEST(Replay, ARunMadeWithOtherCataloguesOrAnotherGameIsRefused) {
    replay::Replay other_paths = short_run();
    // Entry 1 belongs to data/path.json, as the message below shows. Flipping one bit is sure to
    // change the value, whatever it was.
    other_paths.start.catalogues[1][0] ^= 1;
    Verdict verdict = verify(other_paths);
    EXPECT_EQ(verdict.kind, Verdict::Kind::Unreadable);
    EXPECT_NE(verdict.reason.find("made with other data catalogues: data/path.json"), std::string::npos)
        << verdict.reason;

    replay::Replay other_game = short_run();
    other_game.start.game_version = "v0.9.0";
    // rfind() with position 0 can match at the start alone, so this tests how the text begins.
    EXPECT_EQ(verify(other_game).text().rfind("unreadable: made with game v0.9.0", 0), 0u) << verify(other_game).text();

    auto budget = options();
    // Far below the length of the short run, so the verifier has to refuse it for its length.
    budget.max_frames = 100;
    EXPECT_NE(replay::verify(replay::encode(short_run()), budget).reason.find("the budget is 100"), std::string::npos);
}

// A verifier launches one game per replay and parses the catalogues once: a game handed them
// loads none from the files (here there are none), and plays with the very same entries.
TEST(Replay, AGameHandedParsedCataloguesLoadsNone) {
    // Declared outside the block because it must outlive the first game, which is gone, along with
    // its platform, before the second is made.
    Catalogues parsed;
    {
        engine::headless::HeadlessPlatform platform(options().asset_dirs);
        GameApplication app;
        ASSERT_TRUE(platform.launch(app));
        parsed = app.level->catalogues();
    }
    // Empty catalogues would make the comparisons at the end pass without showing anything.
    ASSERT_GT(parsed.weapon_types.size(), 5u);
    ASSERT_GT(parsed.path_types.size(), 5u);
    ASSERT_GT(parsed.ship_names.size(), 1u);
    support::TempDir no_data;
    // The empty folder stands where the source root was, so data/ cannot be found, while the
    // assets still can. It is declared before the platform and so is removed after it.
    engine::headless::HeadlessPlatform platform({no_data.path(), HALCYRA_SOURCE_ROOT "/assets"});
    GameApplication app;
    // Has to be set before launch(), because the level is built from the catalogues there.
    app.catalogues = std::make_shared<const Catalogues>(parsed);
    ASSERT_TRUE(platform.launch(app));
    EXPECT_EQ(app.level->weapon_types, parsed.weapon_types);
    EXPECT_EQ(app.level->path_types, parsed.path_types);
    EXPECT_EQ(app.level->ship_names, parsed.ship_names);
    EXPECT_EQ(app.level->weapon_type_count, parsed.weapon_type_count);
    EXPECT_EQ(app.level->path_type_count, parsed.path_type_count);
}

TEST(ReplayFile, KeepsEveryEventExactly) {
    using Kind = engine::InputEvent::Kind;
    replay::Replay r;
    r.result.end_frame = 500;
    // Neither value survives careless packing: 240.1 has no exact binary form, and minus zero
    // loses its sign if it is rebuilt by arithmetic or treated as plain zero.
    float fractional = 0.1f + 240.0f, negative_zero = -0.0f;
    std::vector<engine::InputEvent> inputs = {
        {Kind::TouchBegan, 0, {240, 54}, engine::KeyCode::None},
        {Kind::TouchMoved, 0, {249, 54}, engine::KeyCode::None},  // a whole step
        {Kind::TouchMoved, 0, {fractional, 54}, engine::KeyCode::None},  // a float's bits
        {Kind::TouchMoved, 0, {fractional + 9, 53.5f}, engine::KeyCode::None},
        {Kind::TouchMoved, 0, {negative_zero, 1e9f}, engine::KeyCode::None},
        {Kind::TouchEnded, 3, {-20, 900}, engine::KeyCode::None},
        {Kind::TouchCancelled, 3, {}, engine::KeyCode::None},
        {Kind::KeyPressed, 0, {}, engine::KeyCode::LeftArrow},
        {Kind::KeyReleased, 0, {}, engine::KeyCode::Escape},
        // the desktop's: a touch by the mouse (no finger offset), hovering, a gamepad
        {Kind::TouchBegan, 0, {120.5f, 30}, engine::KeyCode::None, engine::InputDevice::Mouse},
        {Kind::MouseMoved, 0, {300, 700.25f}, engine::KeyCode::None},
        {Kind::GamepadPressed, 0, {}, engine::KeyCode::None, engine::InputDevice::Touch, engine::GamepadButton::Start},
        {Kind::GamepadReleased, 0, {}, engine::KeyCode::None, engine::InputDevice::Touch, engine::GamepadButton::B},
        {Kind::GamepadStick, 0, {-0.5f, 0.75f}, engine::KeyCode::None},
        {Kind::TouchMoved, 0, {121.5f, 30}, engine::KeyCode::None},  // predicted from the mouse's touch
    };
    uint32_t frame = 0;
    // The frame is raised before it is stored, so the 15 inputs fall on frames 7, 14 and so on up
    // to 105.
    for (auto& input : inputs) r.events.push_back({frame += 7, input});
    replay::HttpReply reply{replay::HttpReply::Handler::Config, true, true, 200, "", R"({"day":"2024-03-15"})"};
    // Shares frame 105 with the last input, so two events of different kinds in one frame have to
    // come back in the same order.
    r.events.push_back({frame, reply});
    // A reward that was refused is an event as well, and its flag and zero amount must come back
    // like those of a paid one.
    for (bool paid : {true, false}) {
        replay::FrameEvent video;
        video.frame = ++frame;
        video.what = replay::AdReward{"sponsor-break", "placement-1", paid ? 0.5f : 0, paid};
        r.events.push_back(video);
    }
    // The third reading is 43 seconds before the second: a clock can be set back, so the format
    // may not assume that readings rise.
    r.start.clock_readings = {1700000000, 1700000042, 1699999999};
    r.start.settings = {{"name", std::string("ACE")}, {"volume", 2}};

    std::string error;
    auto back = replay::decode(replay::encode(r), &error);
    ASSERT_TRUE(back) << error;
    // Fatal on purpose, because the loops below index both lists.
    ASSERT_EQ(back->events.size(), r.events.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto& got = std::get<engine::InputEvent>(back->events[i].what);
        // Compares the bits, since == takes 0.0 and -0.0 for equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&got.point, &inputs[i].point, sizeof got.point), 0) << "event " << i;
        EXPECT_EQ(back->events[i], r.events[i]) << "event " << i;
    }
    for (size_t i = inputs.size(); i < r.events.size(); ++i) EXPECT_EQ(back->events[i], r.events[i]) << "event " << i;
    EXPECT_EQ(back->start.clock_readings, r.start.clock_readings);
    EXPECT_EQ(back->start.settings, r.start.settings);
}

// The damage is a plain function pointer, so the lambdas in the table cannot capture anything. The
// last field is a piece of the message that the reader must give.
struct Damage {
    const char* name;
    std::string (*damage)(std::string bytes);
    const char* says;
};

// Works on its own copy and overwrites the last four bytes with the checksum of everything before
// them. The input needs at least four bytes, or the length given to crc32 would wrap round.
std::string with_crc(std::string bytes) {
    // the checksum recomputed, so the reader's own checks have to catch the damage
    auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size() - 4));
    // The checksum is stored low byte first.
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
    return bytes;
}

class DamagedReplay : public testing::TestWithParam<Damage> {};

TEST_P(DamagedReplay, IsAClearError) {
    std::string error;
    EXPECT_FALSE(replay::decode(GetParam().damage(replay::encode(short_run())), &error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    // Damages a second fresh copy in the same way, so the verifier must fail with the very message
    // that decode() gave.
    Verdict verdict = replay::verify(GetParam().damage(replay::encode(short_run())), options());
    EXPECT_EQ(verdict.exit_code(), 2);
    EXPECT_EQ(verdict.text(), "unreadable: " + error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedReplay,
    testing::Values(Damage{"empty", [](std::string) { return std::string(); }, "not a replay"},
                    Damage{"text", [](std::string) { return std::string("{\"wave_id\": 3}"); }, "not a replay"},
                    Damage{"cut_in_the_header", [](std::string b) { return b.substr(0, 40); }, "checksum"},
                    Damage{"cut_before_the_checksum", [](std::string b) { return b.substr(0, b.size() - 2); },
                           "checksum"},
                    Damage{"bit_flipped",
                           [](std::string b) {
                               // The checksum is left as it was, so this one bit has to be caught
                               // by it.
                               b[b.size() / 2] ^= 0x10;
                               return b;
                           },
                           "checksum does not match"},
                    Damage{"oversized", [](std::string b) { return b + std::string(17u << 20, '\0'); }, "oversized"},
                    Damage{"other_format_version",
                           [](std::string b) {
                               // Byte 8 is the low byte of the format version. The checksum is not
                               // redone here, so the version has to be read before the checksum is
                               // tested; a file in another format is then named as such.
                               b[8] = 9;
                               return b;
                           },
                           "format version 9"},
                    Damage{"header_length_too_long",
                           [](std::string b) {
                               // The header's length begins at byte 10, low byte first. Three
                               // bytes of 0xff make it at least 16777215, far past the end of the
                               // file.
                               b[10] = b[11] = b[12] = static_cast<char>(0xff);
                               return with_crc(b);
                           },
                           "cut short in the header"},
                    Damage{"input_that_does_not_unpack",
                           [](std::string b) {
                               // The casts keep a byte such as 0x90 from turning negative where
                               // char is signed. Two bytes are enough for a header shorter than 64
                               // KB: 0x2c and 0x01 give 300.
                               uint32_t header = static_cast<uint8_t>(b[10]) | static_cast<uint8_t>(b[11]) << 8;
                               // The header starts at byte 14, and the changed byte lies 11 bytes
                               // after its end: with a header of 300 bytes that is byte 325.
                               b[14 + header + 8 + 3] ^= 0x55;
                               return with_crc(b);
                           },
                           "input"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every single-byte change, with the checksum made to fit, is read or refused, never a crash
// (the sanitizer build runs this too), and a refusal names the part of the file.
TEST(ReplayFile, AnyChangedByteIsReadOrRefusedWithItsPart) {
    std::string bytes = replay::encode(short_run());
    int refused = 0;
    // Leaves out the last four bytes, which with_crc() would overwrite anyway.
    for (size_t at = 0; at + 4 < bytes.size(); ++at) {
        std::string changed = bytes;
        // XOR with a value other than zero changes the byte whatever it holds, so no pass tests
        // the file as it was.
        changed[at] = static_cast<char>(changed[at] ^ 0xa5);
        std::string error;
        // Being read is a fair result: some bytes hold plain values, and another value is just as
        // readable.
        if (replay::decode(with_crc(changed), &error)) continue;
        ++refused;
        bool named = error.rfind("replay file: ", 0) == 0 || error.rfind("header: ", 0) == 0 ||
                     error.rfind("input: ", 0) == 0 || error.rfind("trailer: ", 0) == 0;
        ASSERT_TRUE(named) << "byte " << at << ": " << error;
    }
    // If nothing was refused, the check on the messages never ran.
    EXPECT_GT(refused, 0);
}

}  // namespace
