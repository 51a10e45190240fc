/*
 * Plays one bot run with a recorder attached to the level node and returns the replay that the
 * recorder hands to its callback. The callback also raises a flag that stops the loop, so a run
 * ends either by itself or at the frame limit, after which it is saved or finished as a quit.
 */
#include "support/RecordedRun.h"

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Http.h"
#include "engine/Platform.h"
#include "main/SimBot.h"
#include "replay/Recorder.h"
#include "support/Session.h"
#include "world/Level.h"

namespace support {

namespace {

void answer_config(Session& session, const char* day) {
    auto& http = *session.platform.http;
    if (!http.waitForRequests(1)) return;
    http.answer(200, std::string(R"({"display_advertising": false, "day": ")") + day + R"(", "message": "hi"})");
    engine::http().waitIdle();  // posted: the next frame delivers it
}

}  // namespace

replay::Replay record_bot_run(const RecordedRunSetup& setup) {
    replay::Replay recorded;
    bool kept = false;
    long long frame = 0;
    // Time advances with the frame counter: with the default clock, frame 120 reads 1700000002.
    engine::setWallClock([&frame, &setup] { return setup.clock + frame / 60; });
    {
        Session session(setup.settings);
        if (!setup.settings) session.platform.settings->setString("name", "BOT");
        GameApplication app;
        if (session.launch(app)) {
            LevelNode& node = *app.node();
            node.recorder = std::make_shared<replay::Recorder>([&](const replay::Replay& r) {
                // The first replay wins; one handed over later, such as by the closing calls
                // below, leaves it unchanged.
                if (!kept) recorded = r;
                kept = true;
                return std::string("kept");
            });
            auto step = [&] {
                session.frames(1);
                ++frame;
            };
            // These steps use up frames of the limit: with 3000 frames, the bot gets at most 2997.
            if (setup.day) {
                answer_config(session, setup.day);
                step();
                session.tap(40, 444);  // previous page: the daily challenge
                step();
                session.tap(240, 445);
                step();
            }
            if (setup.continue_saved) node.do_menu_continue();
            SimBot bot(node);
            while (frame < setup.frames && !kept) {
                if (setup.between_frames) setup.between_frames(session, node);
                bot.act();
                step();
            }
            bot.release();
            if (setup.save_at_end)
                app.applicationDidEnterBackground();
            else
                node.recorder->finish(node, replay::EndReason::Quit);
            node.recorder.reset();
        }
    }
    // The clock lambda holds a reference to the local frame counter, so it must not outlive this
    // call.
    engine::setWallClock(nullptr);
    return recorded;
}

}  // namespace support
