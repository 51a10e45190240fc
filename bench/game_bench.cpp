// The simulation's costs: one frame of play at the heaviest load the game allows, the design
// of one ship per tier, and the catalogue loading at start.
// Read "frame_pct" of the worst-load tick as its share of the 16.67 ms frame (target: 1 % or less).
#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "WorstLoad.h"
#include "engine/Log.h"
#include "engine/headless/Headless.h"
#include "replay/Replay.h"
#include "ships/Ship.h"
#include "world/DRandom.h"
#include "world/Level.h"

namespace {

// Turns a per-iteration time into a share of the 1/60 s frame, in percent.
benchmark::Counter frame_share(benchmark::State& state) {
    return benchmark::Counter(static_cast<double>(state.iterations()) / 6000.0,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The argument is the load multiple: the cost should grow in step with it (16x within 20x of 1x).
void BM_LevelTickWorstLoad(benchmark::State& state) {
    WorstLoad world(1, static_cast<int>(state.range(0)));
    WorstLoad::Load sum;
    for (auto _ : state) {
        state.PauseTiming();
        world.top_up();
        sum += world.load();
        state.ResumeTiming();
        world.frame();
    }
    // what each timed frame started from, on average: the load really was the worst
    auto avg = [&](int total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["enemies"] = avg(sum.enemies);
    state.counters["enemy_bullets"] = avg(sum.enemy_bullets);
    state.counters["player_bullets"] = avg(sum.player_bullets);
    state.counters["particles"] = avg(sum.particles);
    state.counters["powerups"] = avg(sum.powerups);
    state.counters["frame_pct"] = frame_share(state);
}
BENCHMARK(BM_LevelTickWorstLoad)->Arg(1)->Arg(4)->Arg(16)->ArgName("load")->Unit(benchmark::kMicrosecond);

// What recording a replay adds to a frame at the same load: the world's digest, taken every
// 60th frame, shared out over the 60 (an input event costs one push into a vector besides).
void BM_RecordingWorstLoad(benchmark::State& state) {
    WorstLoad world(1);
    world.top_up();
    world.frame();
    for (auto _ : state) benchmark::DoNotOptimize(replay::fold(WorldDigest::of(*world.level)));
    state.counters["frame_pct"] = benchmark::Counter(static_cast<double>(state.iterations()) / 6000.0 * 60,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordingWorstLoad)->Unit(benchmark::kMicrosecond);

// A launched game's world: catalogues loaded, a scene to draw on, output muted.
struct LoadedWorld {
    class NullBuffer : public std::streambuf {
    protected:
        int overflow(int c) override { return c; }
    } null_buffer;
    std::ostream null_stream{&null_buffer};
    engine::headless::HeadlessPlatform platform{{HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT}};

    LoadedWorld() {
        engine::setOutStream(&null_stream);
        engine::setLogSink([](const std::string&) {});
    }
    ~LoadedWorld() {
        engine::setOutStream(nullptr);
        engine::setLogSink(nullptr);
    }
};

constexpr int kDesignPower = 20;  // a wave of the third or fourth stage

void BM_ShipGenerate(benchmark::State& state) {
    LoadedWorld loaded;
    auto level = std::make_shared<Level>();
    level->init();
    DRandom::getInstance()->seed(7);
    int tier = static_cast<int>(state.range(0));
    size_t mounts = 0;
    for (auto _ : state) {
        auto ship = Ship::generate(kDesignPower, level, tier, 3);
        mounts += ship->hardpoints.size();
        state.PauseTiming();
        ship.reset();
        state.ResumeTiming();
    }
    state.counters["mounts"] = benchmark::Counter(static_cast<double>(mounts), benchmark::Counter::kAvgIterations);
    state.counters["frame_pct"] = frame_share(state);
    level->release();
}
BENCHMARK(BM_ShipGenerate)->DenseRange(0, 3)->ArgName("tier")->Unit(benchmark::kMicrosecond);

void BM_LevelInit(benchmark::State& state) {
    LoadedWorld loaded;
    size_t weapons = 0, paths = 0, names = 0;
    for (auto _ : state) {
        auto level = std::make_shared<Level>();
        level->init();
        state.PauseTiming();
        weapons = level->weapon_types.size();
        paths = level->path_types.size();
        names = level->ship_names.size();
        level->release();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["weapons"] = static_cast<double>(weapons);
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_LevelInit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
