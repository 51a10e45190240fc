// halcyra: the game in an SDL window. Every run is recorded into the replays folder;
// `halcyra --replay FILE` watches one.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Platform.h"
#include "engine/sdl/DesktopOptions.h"
#include "engine/sdl/LogFile.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/SilentAds.h"
#include "main/ReplayWatch.h"
#include "main/ScoresWatch.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayStore.h"
#include "replay/Verifier.h"

namespace {

struct ReplayOptions {
    std::string file;  // watch this replay instead of playing
    int speed = 1;
};

// Takes --replay FILE and --speed N off the command line; the rest are the desktop's options.
bool take_replay_options(std::vector<std::string>* args, ReplayOptions* replay, std::string* error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args->size(); ++i) {
        const std::string& arg = (*args)[i];
        bool has_value = i + 1 < args->size();
        if (arg == "--replay" && has_value) {
            replay->file = (*args)[++i];
        } else if (arg == "--speed" && has_value) {
            replay->speed = std::atoi((*args)[++i].c_str());
            if (replay->speed != 1 && replay->speed != 2 && replay->speed != 4 && replay->speed != 8) {
                *error = "--speed takes 1, 2, 4 or 8";
                return false;
            }
        } else {
            rest.push_back(arg);
        }
    }
    *args = rest;
    return true;
}

int play(engine::sdl::SdlPlatform& platform, const engine::sdl::DesktopOptions& options, GameApplication& app) {
    auto store = std::make_shared<replay::ReplayStore>(replay::ReplayStore::default_directory(options.save_dir));
    app.recorder = std::make_shared<replay::Recorder>([store](const replay::Replay& r) { return store->keep(r); });
    app.replay_dir = store->dir();
    ScoresWatch scores_watch(app);
    platform.stepper = [&] { scores_watch.frame(); };
    int code = platform.run(app);
    if (LevelNode* node = app.node()) app.recorder->finish(*node, replay::EndReason::Quit);
    return code;
}

int watch(engine::sdl::SdlPlatform& platform, const ReplayOptions& options, GameApplication& app) {
    std::string bytes, error;
    if (!engine::readFile(options.file, &bytes)) {
        std::fprintf(stderr, "halcyra: cannot read %s\n", options.file.c_str());
        return 2;
    }
    auto replay = replay::decode(bytes, &error);
    if (replay) error = replay::why_refused(*replay, UINT64_MAX);
    if (!replay || !error.empty()) {
        std::fprintf(stderr, "halcyra: %s: %s\n", options.file.c_str(), error.c_str());
        return 2;
    }
    ReplayWatch watcher(*replay, options.speed);
    // the run's own settings, so the player's are untouched; and nothing is sent: a watched
    // run is not submitted again
    engine::platform().settings = replay::ReplayPlayer(*replay).settings();
    engine::http().setTransport(nullptr);
    // a watched run's rewarded videos come from its recording, never from a card shown again
    engine::platform().ads = std::make_shared<engine::SilentAds>();
    engine::platform().clock = [at = replay->start.started_at] { return at; };
    watcher.attach();
    platform.stepper = [&] {
        if (LevelNode* node = app.node()) watcher.frame(*node);
    };
    int code = platform.run(app);
    if (!watcher.error().empty())
        std::fprintf(stderr, "halcyra: %s: %s\n", options.file.c_str(), watcher.error().c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace engine::sdl;
    std::vector<std::string> args(argv + 1, argv + argc);
    ReplayOptions replay_options;
    DesktopOptions options;
    std::string error;
    if (!take_replay_options(&args, &replay_options, &error) || !parseDesktopOptions(args, &options, &error)) {
        std::fprintf(stderr, "halcyra: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(desktopUsage("halcyra").c_str(), stdout);
        std::fputs(
            "  --replay FILE      watch a recorded run (space pauses, 1-4 speed, right arrow\n"
            "                     a frame, W the next wave, Escape ends)\n"
            "  --speed N          with --replay, start at speed 1, 2, 4 or 8\n",
            stdout);
        return 0;
    }
    if (options.version) {
        std::puts(desktopVersion());
        return 0;
    }
    // the game's chatter goes to the log file; the terminal keeps the lines a player needs
    LogFile log_file(LogFile::defaultPath(), options.verbose);
    SdlPlatform platform(
        options, assetSearchPaths(options.data_dir, executableDir(), HALCYRA_INSTALL_DATADIR, HALCYRA_SOURCE_ROOT));
    GameApplication app;
    // the catalogues load while the window opens (it takes longer)
    if (!platform.init(GameApplication::firstPictures(), [&app] { app.prepareLevel(); })) return 1;
    return replay_options.file.empty() ? play(platform, options, app) : watch(platform, replay_options, app);
}
