// Verifying replays: bot runs recorded until they hold ten minutes of play between them (the
// bot does not live ten minutes in one run), then all re-simulated per iteration.
// Read "x_real_time" as how many times faster than play the verifier runs (target: 1000 or more);
// "kb_per_10_min" is the size of ten minutes of replay.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/headless/Headless.h"
#include "main/SimBot.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"

namespace {

// Counted in frames at 60 a second: 60 * 60 * 10 = 36000.
constexpr long long kTenMinutes = 60 * 60 * 10;

// Plays one bot run and returns it encoded. The recorder's callback fills `bytes`, which also ends
// the play loop; the result stays empty when no replay is delivered.
std::string record_run(int64_t clock) {
    std::string bytes;
    long long frame = 0;
    // The game's wall clock follows the frame count, not the machine: at frame 120 it reads
    // `clock` + 2, however fast the steps run.
    engine::setWallClock([&frame, clock] { return clock + frame / 60; });
    {
        engine::headless::HeadlessPlatform platform({HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT});
        std::ostringstream ignored;
        engine::setOutStream(&ignored);
        engine::setLogSink([](const std::string&) {});
        platform.settings->setString("name", "BOT");
        GameApplication app;
        app.recorder = std::make_shared<replay::Recorder>([&bytes](const replay::Replay& r) {
            // The first replay delivered is kept, so a later call, from finish() below for
            // instance, can't replace it.
            if (bytes.empty()) bytes = replay::encode(r);
            return std::string();
        });
        if (platform.launch(app)) {
            SimBot bot(*app.node());
            for (; frame < kTenMinutes && bytes.empty(); ++frame) {
                bot.act();
                platform.step();
            }
            bot.release();
            app.recorder->finish(*app.node(), replay::EndReason::Quit);
        }
        // The stream is a local of this block, so the engine must let go of it before the block
        // ends.
        engine::setOutStream(nullptr);
        engine::setLogSink(nullptr);
    }
    engine::setWallClock(nullptr);
    return bytes;
}

void BM_VerifyTenMinutesOfPlay(benchmark::State& state) {
    std::vector<std::string> runs;
    long long frames = 0;
    size_t bytes = 0;
    replay::VerifyOptions options;
    options.asset_dirs = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
    // Each run starts 100000 s after the one before. Whole runs are added until the sum reaches
    // 36000 frames, so it usually overshoots: three runs of 15000 give 45000.
    for (int64_t clock = 1700000000; frames < kTenMinutes; clock += 100000) {
        runs.push_back(record_run(clock));
        std::string error;
        frames += replay::decode(runs.back(), &error)->result.end_frame;
        bytes += runs.back().size();
    }
    for (auto _ : state)
        for (auto& run : runs)
            if (replay::verify(run, options).kind != replay::Verdict::Kind::Verified) state.SkipWithError("diverged");
    state.counters["runs"] = static_cast<double>(runs.size());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames / 60.0, benchmark::Counter::kIsRate);
    // Scaled back from the frames really recorded: 45 KB over 45000 frames counts as 36.
    state.counters["kb_per_10_min"] = static_cast<double>(bytes) / 1024.0 * kTenMinutes / frames;
}
BENCHMARK(BM_VerifyTenMinutesOfPlay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
