// N rotated, tinted atlas sprites drawn two ways on the same renderer: through our scene graph,
// DrawList and SdlRenderer, and as a raw SDL_RenderCopyEx loop. Both sides present every frame
// and read one pixel back, so a GPU renderer's queued work is counted, and they run in turns
// (blocks of frames, the order swapped every block) so a drift in the machine's speed hits both.
// Software and OpenGL renderers; 1k, 10k and 50k sprites; five repetitions each. Read the median
// "ratio" (ours / raw; target: 1.10 or less).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "engine/DrawList.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/sdl/SdlRenderer.h"

namespace {

// One window and renderer of a kind, with our drawer and the raw side's copy of the atlas.
struct Side {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::sdl::SdlRenderer> ours;
    std::shared_ptr<engine::Texture> atlas;
    SDL_Texture* raw_atlas = nullptr;
    bool tried = false;
};

enum Kind { kSoftware = 0, kOpenGL = 1 };

Side& side_of(int kind) {
    static Side sides[2];
    return sides[kind];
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

// The renderer of that kind, made on first use; null when this machine has none.
Side* setUp(int kind) {
    Side& s = side_of(kind);
    if (s.tried) return s.renderer ? &s : nullptr;
    s.tried = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    Uint32 flags = kind == kOpenGL ? SDL_WINDOW_OPENGL : 0;
    s.window = SDL_CreateWindow("bench", 0, 0, 480, 800, flags);
    if (!s.window) return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, kind == kOpenGL ? "opengl" : "software");
    s.renderer = SDL_CreateRenderer(s.window, -1, kind == kOpenGL ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    SDL_RendererInfo info;
    if (s.renderer && (SDL_GetRendererInfo(s.renderer, &info) != 0 ||
                       std::string(info.name) != (kind == kOpenGL ? "opengl" : "software"))) {
        SDL_DestroyRenderer(s.renderer);  // not the renderer asked for: no figures are better than wrong ones
        s.renderer = nullptr;
    }
    if (!s.renderer) return nullptr;
    s.ours = std::make_unique<engine::sdl::SdlRenderer>(s.renderer);
    s.ours->setLetterbox({0, 0, 480, 800}, {480, 800});
    s.atlas = makeAtlas();
    s.raw_atlas = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 256, 256);
    SDL_UpdateTexture(s.raw_atlas, nullptr, s.atlas->pixels().data(), 256 * 4);
    SDL_SetTextureBlendMode(s.raw_atlas, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s.raw_atlas, SDL_ScaleModeLinear);
    return &s;
}

void tearDown() {
    for (int kind : {kSoftware, kOpenGL}) {
        Side& s = side_of(kind);
        s.ours.reset();
        if (s.renderer) SDL_DestroyRenderer(s.renderer);
        if (s.window) SDL_DestroyWindow(s.window);
    }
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

// Present, then wait for the picture by reading one pixel of it back.
void finish(SDL_Renderer* renderer) {
    SDL_RenderPresent(renderer);
    SDL_Rect one{240, 400, 1, 1};
    uint32_t pixel = 0;
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
}

struct OursSide {
    Side& side;
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    engine::DrawList list;

    OursSide(Side& s, const std::vector<SpritePlacement>& sprites) : side(s) {
        for (const SpritePlacement& p : sprites) {
            auto sprite =
                engine::Sprite::createWithTexture(side.atlas, {float(p.cell % 8 * 32), float(p.cell / 8 * 32), 32, 32});
            sprite->setPosition(p.x, p.y);
            sprite->setRotation(p.rotation);
            sprite->setColor(p.tint);
            scene->addChild(sprite);
        }
    }
    void frame() {
        side.ours->clear();
        engine::collectScene(scene, list);
        side.ours->draw(list);
        finish(side.renderer);
    }
};

struct RawSide {
    struct Prepared {
        SDL_Rect src;
        SDL_FRect dst;
        double angle;
        engine::Color3B tint;
    };
    Side& side;
    std::vector<Prepared> sprites;

    RawSide(Side& s, const std::vector<SpritePlacement>& placed) : side(s) {
        for (const SpritePlacement& p : placed)
            sprites.push_back(
                {{p.cell % 8 * 32, p.cell / 8 * 32, 32, 32}, {p.x - 16, 800 - p.y - 16, 32, 32}, p.rotation, p.tint});
    }
    void frame() {
        SDL_RenderSetClipRect(side.renderer, nullptr);
        SDL_SetRenderDrawColor(side.renderer, 0, 0, 0, 255);
        SDL_RenderClear(side.renderer);
        for (const Prepared& p : sprites) {
            SDL_SetTextureColorMod(side.raw_atlas, p.tint.r, p.tint.g, p.tint.b);
            SDL_RenderCopyExF(side.renderer, side.raw_atlas, &p.src, &p.dst, p.angle, nullptr, SDL_FLIP_NONE);
        }
        finish(side.renderer);
    }
};

template <class Frame>
double timeBlock(Frame& side, int frames) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) side.frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is one block of each side; the counters are per-frame milliseconds and their ratio.
void BM_Render(benchmark::State& state) {
    Side* s = setUp(static_cast<int>(state.range(0)));
    if (!s) {
        state.SkipWithError("this machine has no such SDL renderer");
        return;
    }
    auto placed = placements(static_cast<int>(state.range(1)));
    OursSide ours(*s, placed);
    RawSide raw(*s, placed);
    ours.frame();  // the atlas is uploaded outside the timing
    raw.frame();
    constexpr int kBlock = 2;
    double ours_seconds = 0, raw_seconds = 0;
    bool ours_first = true;
    for (auto _ : state) {
        if (ours_first) {
            ours_seconds += timeBlock(ours, kBlock);
            raw_seconds += timeBlock(raw, kBlock);
        } else {
            raw_seconds += timeBlock(raw, kBlock);
            ours_seconds += timeBlock(ours, kBlock);
        }
        ours_first = !ours_first;
    }
    double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ours_ms"] = ours_seconds * 1000 / frames;
    state.counters["raw_ms"] = raw_seconds * 1000 / frames;
    state.counters["ratio"] = raw_seconds > 0 ? ours_seconds / raw_seconds : 0;
    state.SetItemsProcessed(state.iterations() * kBlock * 2 * state.range(1));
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

BENCHMARK(collectOnly)->Name("scene/collect_only")->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)
    ->Name("render/ours_vs_raw")
    ->ArgsProduct({{kSoftware, kOpenGL}, {1000, 10000, 50000}})
    ->ArgNames({"gl", "sprites"})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDown();
    SDL_Quit();
    return 0;
}
