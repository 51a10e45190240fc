// N rotated, tinted atlas sprites drawn two ways on the same offscreen software renderer:
// through our scene graph, DrawList and SdlRenderer, and as a raw SDL_RenderCopyEx loop.
// The run ends with the ratio of the two for each N (target: ours within 1.10x of raw).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "engine/DrawList.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/sdl/SdlRenderer.h"

namespace {

struct Shared {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::sdl::SdlRenderer> ours;
    std::shared_ptr<engine::Texture> atlas;
    SDL_Texture* raw_atlas = nullptr;
};

Shared& shared() {
    static Shared s;
    return s;
}

// 256 x 256 sheet of sixty-four 32 x 32 cells (about the game's ship size), each its own pattern.
std::shared_ptr<engine::Texture> makeAtlas() {
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int cell = (y / 32) * 8 + x / 32;
            uint8_t* p = &rgba[(y * 256 + x) * 4];
            int dx = x % 32 - 16, dy = y % 32 - 16;
            bool inside = dx * dx + dy * dy < 15 * 15;
            p[0] = static_cast<uint8_t>(cell * 4);
            p[1] = static_cast<uint8_t>(255 - cell * 3);
            p[2] = static_cast<uint8_t>((x ^ y) & 0xff);
            p[3] = inside ? 255 : 0;
        }
    return engine::Texture::fromRGBA(std::move(rgba), 256, 256);
}

bool setUp() {
    Shared& s = shared();
    if (s.renderer) return true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    s.window = SDL_CreateWindow("bench", 0, 0, 480, 800, 0);
    s.renderer = s.window ? SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!s.renderer) return false;
    s.ours = std::make_unique<engine::sdl::SdlRenderer>(s.renderer);
    s.ours->setLetterbox({0, 0, 480, 800}, {480, 800});
    s.atlas = makeAtlas();
    s.raw_atlas = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 256, 256);
    SDL_UpdateTexture(s.raw_atlas, nullptr, s.atlas->pixels().data(), 256 * 4);
    SDL_SetTextureBlendMode(s.raw_atlas, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s.raw_atlas, SDL_ScaleModeLinear);
    return true;
}

struct SpritePlacement {
    int cell;
    float x, y, rotation;
    engine::Color3B tint;
};

std::vector<SpritePlacement> placements(int n) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> x(0, 480), y(0, 800), angle(0, 360);
    std::uniform_int_distribution<int> cell(0, 63), channel(64, 255);
    std::vector<SpritePlacement> out;
    for (int i = 0; i < n; ++i)
        out.push_back({cell(random),
                       x(random),
                       y(random),
                       angle(random),
                       {uint8_t(channel(random)), uint8_t(channel(random)), uint8_t(channel(random))}});
    return out;
}

void sceneGraph(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no offscreen SDL renderer");
        return;
    }
    Shared& s = shared();
    auto scene = engine::Scene::create();
    for (const SpritePlacement& p : placements(static_cast<int>(state.range(0)))) {
        auto sprite =
            engine::Sprite::createWithTexture(s.atlas, {float(p.cell % 8 * 32), float(p.cell / 8 * 32), 32, 32});
        sprite->setPosition(p.x, p.y);
        sprite->setRotation(p.rotation);
        sprite->setColor(p.tint);
        scene->addChild(sprite);
    }
    engine::DrawList list;
    for (auto _ : state) {
        s.ours->clear();
        engine::collectScene(scene, list);
        s.ours->draw(list);
        SDL_RenderFlush(s.renderer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void rawCopyEx(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no offscreen SDL renderer");
        return;
    }
    Shared& s = shared();
    struct Prepared {
        SDL_Rect src;
        SDL_FRect dst;
        double angle;
        engine::Color3B tint;
    };
    std::vector<Prepared> sprites;
    for (const SpritePlacement& p : placements(static_cast<int>(state.range(0))))
        sprites.push_back(
            {{p.cell % 8 * 32, p.cell / 8 * 32, 32, 32}, {p.x - 16, 800 - p.y - 16, 32, 32}, p.rotation, p.tint});
    for (auto _ : state) {
        SDL_RenderSetClipRect(s.renderer, nullptr);
        SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
        SDL_RenderClear(s.renderer);
        for (const Prepared& p : sprites) {
            SDL_SetTextureColorMod(s.raw_atlas, p.tint.r, p.tint.g, p.tint.b);
            SDL_RenderCopyExF(s.renderer, s.raw_atlas, &p.src, &p.dst, p.angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(s.renderer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What the scene graph itself costs per frame, without the rasterising both sides share.
void collectOnly(benchmark::State& state) {
    auto atlas = makeAtlas();
    auto scene = engine::Scene::create();
    for (const SpritePlacement& p : placements(static_cast<int>(state.range(0)))) {
        auto sprite =
            engine::Sprite::createWithTexture(atlas, {float(p.cell % 8 * 32), float(p.cell / 8 * 32), 32, 32});
        sprite->setPosition(p.x, p.y);
        sprite->setRotation(p.rotation);
        sprite->setColor(p.tint);
        scene->addChild(sprite);
    }
    engine::DrawList list;
    for (auto _ : state) {
        engine::collectScene(scene, list);
        benchmark::DoNotOptimize(list.commands().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(collectOnly)->Name("scene/collect_only")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(sceneGraph)->Name("render/scene_graph")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(rawCopyEx)->Name("render/raw_copy_ex")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then ours / raw per N from the same run (medians over repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            std::string name = run.benchmark_name();
            size_t slash = name.rfind('/');
            times_[name.substr(slash + 1)][name.substr(0, slash)].push_back(run.GetAdjustedRealTime());
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [n, by_name] : times_) {
            auto ours = by_name.find("render/scene_graph"), raw = by_name.find("render/raw_copy_ex");
            if (ours == by_name.end() || raw == by_name.end()) continue;
            double a = median(ours->second), b = median(raw->second);
            if (b <= 0) continue;
            std::printf("ratio N=%s: scene graph %.3f ms / raw SDL_RenderCopyEx %.3f ms = %.3fx (target <= 1.10x)\n",
                        n.c_str(), a, b, a / b);
        }
    }

private:
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    std::map<std::string, std::map<std::string, std::vector<double>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    shared().ours.reset();
    if (shared().renderer) SDL_DestroyRenderer(shared().renderer);
    if (shared().window) SDL_DestroyWindow(shared().window);
    SDL_Quit();
    return 0;
}
