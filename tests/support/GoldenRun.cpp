/*
 * Plays a scripted bot game frame by frame and turns it into a list of world digests, then checks
 * one such list against another. play_golden fixes the clock and the random state before the
 * session starts, and a single step lambda advances the session, counts the frame and takes the
 * samples, for the daily challenge's menu taps as well as for the bot's play. compare_golden works
 * purely on two finished files and reports the first disagreement as text.
 */
#include "support/GoldenRun.h"

#include <functional>

#include "app/GameApplication.h"
#include "engine/Clock.h"
#include "engine/Http.h"
#include "engine/Platform.h"
#include "main/SimBot.h"
#include "support/Session.h"
#include "world/CLibraryRandom.h"
#include "world/Level.h"

namespace support {

namespace {

// Where lrand48 stands at the first frame (srand48(0)'s state); the game itself never seeds it.
constexpr c_library_random::State kCLibraryStart{0x330e, 0, 0};
constexpr engine::Vec2f kPreviousPage{40, 444}, kDailyChallenge{240, 445};

// The server names the day; the menu's last page then offers the challenge and the bot,
// seeing its explanation, taps on.
void open_daily_challenge(Session& session, const std::string& day, const std::function<void()>& step) {
    auto& http = *session.platform.http;
    // Without a request there is nothing to answer, so this returns before any frame has passed or
    // any tap was made.
    if (!http.waitForRequests(1)) return;
    http.answer(200, R"({"display_advertising": false, "day": ")" + day + R"(", "message": ""})");
    engine::http().waitIdle();  // the reply is posted: the next frame delivers it
    step();
    session.platform.tap(kPreviousPage);
    step();
    session.platform.tap(kDailyChallenge);
    step();
}

// Read from what the world holds and what the screen shows, never from the scene's fields.
void note(const Session& session, const Level& level, long long frame, GoldenFacts* facts) {
    if (!facts) return;
    // A fact is written once, while it is still negative, so later samples can't move it. Both are
    // noticed at sampled frames: lives used at frame 31 are noted as 60.
    if (facts->first_shop < 0 && !session.sprites("shop-base").empty()) facts->first_shop = frame;
    if (facts->first_revive < 0 && level.lives_used > 0) facts->first_revive = frame;
}

}  // namespace

std::string GoldenScenario::description() const {
    std::string start = day ? std::string("daily challenge ") + day : "new game";
    return start + ", clock " + std::to_string(clock) + ", " + std::to_string(frames) +
           " frames, lrand48 from srand48(0), SimBot";
}

std::string GoldenScenario::path() const { return std::string(HALCYRA_SOURCE_ROOT) + "/tests/golden/" + name + ".txt"; }

GoldenFile play_golden(const GoldenScenario& scenario, GoldenFacts* facts) {
    GoldenFile file{scenario.description(), kGoldenEvery, {}};
    long long frame = 0;
    // The clock reads the frame counter by reference, so time follows frames played: frames 0 to
    // 59 give the scenario's clock, frame 60 one second more.
    engine::setWallClock([&frame, &scenario] { return scenario.clock + frame / 60; });
    // Restored before the session exists, so draws made during launch also start from the fixed
    // state.
    c_library_random::restore(kCLibraryStart);
    {
        Session session;
        session.platform.settings->setString("name", "BOT");  // no name entry at the game over
        GameApplication app;
        if (session.launch(app)) {
            Level& level = *app.level;
            auto step = [&] {
                session.frames(1);
                ++frame;
                if (frame % kGoldenEvery != 0) return;
                note(session, level, frame, facts);
                file.records.push_back({frame, WorldDigest::of(level)});
            };
            // The three menu steps count as frames of the run: the bot starts at frame 3, and the
            // first digest still falls on frame 30.
            if (scenario.day) open_daily_challenge(session, scenario.day, step);
            SimBot bot(*app.node());
            while (frame < scenario.frames) {
                bot.act();
                step();
            }
            bot.release();
        }
    }
    // The installed clock refers to locals of this function, so it is removed before they go, but
    // after the session and app are destroyed.
    engine::setWallClock(nullptr);
    return file;
}

std::string compare_golden(const GoldenFile& recorded, const GoldenFile& played) {
    // Digests of different scenarios or intervals can't be compared, so the headers are checked
    // first.
    if (recorded.scenario != played.scenario || recorded.every != played.every)
        return "recorded for '" + recorded.scenario + "' every " + std::to_string(recorded.every) +
               " frames, this test plays '" + played.scenario + "' every " + std::to_string(played.every) +
               " (re-record with scripts/record-goldens)";
    long long agreed = 0;
    for (size_t i = 0; i < recorded.records.size() && i < played.records.size(); ++i) {
        const auto& want = recorded.records[i];
        const auto& got = played.records[i];
        std::string difference = got.digest.difference_from(want.digest);
        // A frame mismatch replaces whatever the digests said, since they then describe different
        // moments.
        if (want.frame != got.frame) difference = "the record is of frame " + std::to_string(got.frame);
        if (!difference.empty())
            return "frame " + std::to_string(want.frame) + " (wave " +
                   std::to_string(want.digest[WorldDigest::WaveId]) + "): " + difference +
                   "; the run agreed up to frame " + std::to_string(agreed);
        agreed = want.frame;
    }
    // Reached once the shared part agrees; a run that merely stopped early or went on longer is
    // caught here.
    if (recorded.records.size() != played.records.size())
        return "recorded " + std::to_string(recorded.records.size()) + " digests, the run made " +
               std::to_string(played.records.size());
    return "";
}

}  // namespace support
