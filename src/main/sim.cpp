// halcyra-sim: the real game on the headless backend, played by a small bot.
// For balancing, soak runs and benchmarks: no rendering, no sleeping.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/headless/Headless.h"
#include "main/SimBot.h"
#include "ships/Ship.h"
#include "world/Level.h"

namespace {

struct Options {
    int runs = 1;
    long long seed = 1;
    long long frames = 60LL * 60 * 30;  // half an hour of play per run
    int max_waves = 0;                  // 0: no limit
    bool quiet = false;
};

struct Summary {
    int wave = 0, score = 0, cash = 0, deaths = 0;
    long long frames = 0;
    double seconds = 0;
    const char* end = "";
};

// Swallows the game's debug output: a long run would otherwise pile it up in memory.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

const char* usage =
    "usage: halcyra-sim [--runs N] [--seed S] [--frames N] [--max-waves N] [--quiet]\n"
    "Plays N runs of the game headless with a bot and prints one summary line per run.\n";

bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](long long* out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            *out = std::strtoll(argv[++i], &end, 10);
            return *end == '\0';
        };
        long long v = 0;
        if (arg == "--runs" && value(&v) && v > 0) options->runs = static_cast<int>(v);
        else if (arg == "--seed" && value(&v)) options->seed = v;
        else if (arg == "--frames" && value(&v) && v > 0) options->frames = v;
        else if (arg == "--max-waves" && value(&v) && v >= 0) options->max_waves = static_cast<int>(v);
        else if (arg == "--quiet") options->quiet = true;
        else return false;
    }
    return true;
}

// Sound effects never end on their own in the headless backend; end them so nothing piles up.
void settle_audio(engine::headless::RecordingAudio& audio) {
    for (auto& call : audio.calls)
        if (call.kind == engine::headless::RecordingAudio::Call::Kind::Play && call.file.rfind("sfx/", 0) == 0)
            audio.finish(call.id);
    audio.calls.clear();
}

// A run goes on through the shops until it is over or reaches a limit.
const char* end_reason(const LevelNode& node, int wave_id, const Options& options) {
    if (node.state == STATE_GAME_OVER) return "game over";
    if (options.max_waves > 0 && wave_id >= options.max_waves) return "wave limit";
    return "frame limit";
}

Summary run_once(const Options& options, long long seed) {
    NullBuffer null_buffer;
    std::ostream null_stream(&null_buffer);
    engine::headless::HeadlessPlatform platform({HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT});
    engine::setOutStream(&null_stream);
    engine::setLogSink([](const std::string&) {});
    long long frame = 0;
    // one simulated second per 60 frames, so every wave gets its own seed and runs replay exactly
    engine::setWallClock([&frame, seed] { return static_cast<int64_t>(seed + frame / 60); });
    platform.settings->setString("name", "BOT");

    Summary summary;
    GameApplication app;
    if (!platform.launch(app)) return summary;
    Level& level = *app.level;
    SimBot bot(platform, level);
    auto start = std::chrono::steady_clock::now();
    bool played = false;
    for (frame = 0; frame < options.frames; ++frame) {
        bot.act();
        platform.step();
        settle_audio(*platform.audio);
        LevelNode& node = *level.node;
        played = played || node.state == STATE_PLAYING;
        if (played && node.state == STATE_GAME_OVER) break;
        if (options.max_waves > 0 && level.wave_id >= options.max_waves) break;
    }
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    summary.frames = frame;
    summary.wave = level.wave_id;
    summary.score = level.score;
    summary.cash = level.cash;
    summary.deaths = level.lives_used + (level.node->state == STATE_GAME_OVER ? 1 : 0);
    summary.end = end_reason(*level.node, level.wave_id, options);
    bot.release();
    engine::setWallClock(nullptr);
    return summary;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    double total_seconds = 0;
    long long total_frames = 0;
    for (int run = 0; run < options.runs; ++run) {
        Summary s = run_once(options, options.seed + run * 100000LL);
        total_seconds += s.seconds;
        total_frames += s.frames;
        double per_frame_us = s.frames ? s.seconds * 1e6 / static_cast<double>(s.frames) : 0;
        std::printf("run %d: waves %d, score %d, cash %d, deaths %d, frames %lld, %.1f us/frame, %.0fx real time, %s\n",
                    run + 1, s.wave, s.score, s.cash, s.deaths, s.frames, per_frame_us,
                    per_frame_us > 0 ? (1e6 / 60) / per_frame_us : 0.0, s.end);
    }
    if (options.runs > 1 && total_frames > 0)
        std::printf("all: %d runs, %lld frames, %.1f us/frame\n", options.runs, total_frames,
                    total_seconds * 1e6 / static_cast<double>(total_frames));
    return 0;
}
