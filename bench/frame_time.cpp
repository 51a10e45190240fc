// halcyra_frametime: plays a scripted stretch of the real game in a real window, paced at 60
// frames a second, with the simulation's bot at the controls and a fixed clock (so every run
// plays the same game), then prints what the frames cost: p50, p99, p99.9, max, frames over
// 16.7 ms, texture uploads, the slowest frames with the screen they were on, and the memory.
//   halcyra_frametime [--seconds N] [--seed S] [--floor] [desktop options, e.g. --size 480x800 --no-sound]
// --floor puts an empty frame (the clear and the present alone, in the same window) between the
// game's frames and prints its figures beside theirs: what the driver costs at that moment of
// the machine's load, with nothing of the game in it.
// The software renderer: SDL_RENDER_DRIVER=software. Without a sound card: SDL_AUDIODRIVER=dummy.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Texture.h"
#include "engine/sdl/DesktopOptions.h"
#include "engine/sdl/SdlPlatform.h"
#include "main/SimBot.h"
#include "ProcessMemory.h"
#include "world/Level.h"

namespace {

struct Frame {
    double ms;
    double present_ms;  // of ms, the renderer's present
    long index;
    int state;
    uint64_t uploads;  // textures uploaded during this frame
    uint64_t uploaded_pixels;  // pixels sent by uploads during this frame (a strip of a picture counts)
    double ahead_ms;  // of ms, the uploads after the present of pictures not shown yet
    engine::sdl::SdlRenderer::FrameStats drawn;
};

double percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    size_t i = static_cast<size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

// Private dirty memory by mapping: the heap and other anonymous memory, and each library's
// written pages (relocations, its own data), the largest first.
void print_dirty_mappings() {
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, long> dirty_kb;
    std::string line, name;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first)) continue;
        if (first.back() != ':') {  // a mapping's header: range perms offset dev inode [path]
            std::string perms, offset, dev, inode, path;
            fields >> perms >> offset >> dev >> inode;
            std::getline(fields >> std::ws, path);
            name = path.empty() ? "[anonymous]" : std::filesystem::path(path).filename().string();
            if (!path.empty() && path.front() == '[') name = path;
            continue;
        }
        long kb = 0;
        if (first == "Private_Dirty:" && fields >> kb) dirty_kb[name] += kb;
    }
    std::vector<std::pair<long, std::string>> largest;
    for (const auto& [mapping, kb] : dirty_kb)
        if (kb > 0) largest.emplace_back(kb, mapping);
    std::sort(largest.rbegin(), largest.rend());
    std::printf("  private dirty by mapping:");
    for (size_t i = 0; i < largest.size() && i < 8; ++i)
        std::printf("%s %s %.1f MB", i ? "," : "", largest[i].second.c_str(),
                    static_cast<double>(largest[i].first) / 1024.0);
    std::printf("\n");
}

// What the frames asked of the rasteriser: on average, and in the frame that asked the most.
void print_draw_stats(const std::vector<Frame>& costs) {
    if (costs.empty()) return;
    using Stats = engine::sdl::SdlRenderer::FrameStats;
    Stats sum, most;
    for (const Frame& c : costs) {
        const Stats& d = c.drawn;
        sum.draws += d.draws, sum.pixels += d.pixels, sum.blended_pixels += d.blended_pixels;
        sum.texture_switches += d.texture_switches, sum.skipped += d.skipped;
        most.draws = std::max(most.draws, d.draws), most.pixels = std::max(most.pixels, d.pixels);
        most.blended_pixels = std::max(most.blended_pixels, d.blended_pixels);
        most.texture_switches = std::max(most.texture_switches, d.texture_switches);
        most.skipped = std::max(most.skipped, d.skipped);
    }
    const double n = static_cast<double>(costs.size());
    auto mean = [n](uint64_t v) { return static_cast<double>(v) / n; };
    std::printf(
        "drawn per frame (mean / most): %.0f / %llu draws, %.2f / %.2f Mpixels (blended %.2f / %.2f), "
        "%.0f / %llu texture switches, %.0f / %llu quads skipped\n",
        mean(sum.draws), static_cast<unsigned long long>(most.draws), mean(sum.pixels) / 1e6,
        static_cast<double>(most.pixels) / 1e6, mean(sum.blended_pixels) / 1e6,
        static_cast<double>(most.blended_pixels) / 1e6, mean(sum.texture_switches),
        static_cast<unsigned long long>(most.texture_switches), mean(sum.skipped),
        static_cast<unsigned long long>(most.skipped));
}

// Per screen: how many frames it had, what they cost and what they drew.
void print_states(const std::vector<Frame>& costs) {
    std::map<int, std::vector<const Frame*>> by_state;
    for (const Frame& c : costs) by_state[c.state].push_back(&c);
    for (auto& [state, frames] : by_state) {
        std::vector<double> ms;
        double pixels = 0, draws = 0;
        for (const Frame* f : frames) {
            ms.push_back(f->ms);
            pixels += static_cast<double>(f->drawn.pixels);
            draws += static_cast<double>(f->drawn.draws);
        }
        std::sort(ms.begin(), ms.end());
        const double n = static_cast<double>(frames.size());
        std::printf("  state %d: %zu frames, p50 %.2f ms, p99 %.2f ms, max %.2f ms, %.0f draws, %.2f Mpixels a frame\n",
                    state, frames.size(), percentile(ms, 50), percentile(ms, 99), ms.back(), draws / n,
                    pixels / n / 1e6);
    }
}

// The clear and the present with nothing drawn, timed like a game frame's work.
double empty_frame(engine::sdl::SdlPlatform& platform) {
    const auto begun = std::chrono::steady_clock::now();
    platform.renderer().clear();
    platform.renderer().draw(engine::DrawList{});  // the clear is carried out by the draw that follows it
    SDL_RenderPresent(platform.sdlRenderer());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
}

double megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// Where the private memory goes: the allocator's books (every thread's arena), the pictures the
// driver holds for the renderer and the decoded pixels the game still keeps.
void print_memory_parts(const engine::sdl::SdlRenderer& renderer) {
    struct mallinfo2 heap = mallinfo2();
    std::printf("  malloc: %.1f MB in use, %.1f MB more held free, %.1f MB of it in big blocks of their own\n",
                megabytes(static_cast<double>(heap.uordblks + heap.hblkhd)),
                megabytes(static_cast<double>(heap.fordblks)), megabytes(static_cast<double>(heap.hblkhd)));
    uint64_t decoded = 0;
    for (const auto& texture : engine::textures().decoded()) decoded += texture->pixels().capacity();
    std::printf("  pictures: %zu held by the driver, %.1f MB of pixels; %.1f MB decoded pixels kept by the game\n",
                renderer.heldTextures(), megabytes(static_cast<double>(renderer.heldBytes())),
                megabytes(static_cast<double>(decoded)));
    std::vector<std::pair<uint64_t, std::string>> held;
    for (const auto& texture : engine::textures().decoded())
        if (uint64_t bytes = renderer.heldBytes(*texture)) held.emplace_back(bytes, texture->name());
    std::sort(held.rbegin(), held.rend());
    std::printf("  largest held:");
    for (size_t i = 0; i < held.size() && i < 12; ++i)
        std::printf("%s %s %.2f MB", i ? "," : "", held[i].second.c_str(),
                    megabytes(static_cast<double>(held[i].first)));
    std::printf("\n");
}

// Swallows the game's debug lines, so the figures stand alone on standard output.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    long long seed = 42;
    bool with_floor = false;
    std::vector<std::string> desktop_args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::atoll(argv[++i]);
        else if (arg == "--floor")
            with_floor = true;
        else
            desktop_args.push_back(arg);
    }
    engine::sdl::DesktopOptions options;
    std::string error;
    if (seconds <= 0 || !engine::sdl::parseDesktopOptions(desktop_args, &options, &error)) {
        std::fprintf(stderr,
                     "halcyra_frametime: %s\nusage: halcyra_frametime [--seconds N] [--seed S] [--floor] [options]\n",
                     error.empty() ? "--seconds needs a number above 0" : error.c_str());
        return 2;
    }
    // a fresh settings folder: no saved run, no stored scores, the same start every time
    std::string save_dir =
        (std::filesystem::temp_directory_path() / ("halcyra-frametime-" + std::to_string(getpid()))).string();
    if (options.save_dir.empty()) options.save_dir = save_dir;
    const long frames = static_cast<long>(seconds * 60);
    long frame = 0;
    engine::setWallClock([&frame, seed] { return static_cast<int64_t>(seed + frame / 60); });

    NullBuffer null_buffer;
    std::ostream null_stream(&null_buffer);
    engine::setOutStream(&null_stream);
    std::vector<Frame> costs;
    std::vector<double> empty_frames;  // --floor: ms of each clear and present alone
    {
        engine::sdl::SdlPlatform platform(options,
                                          engine::sdl::assetSearchPaths(options.data_dir, "", "", HALCYRA_SOURCE_ROOT));
        if (!platform.init(GameApplication::firstPictures())) return 1;
        GameApplication app;
        if (!app.applicationDidFinishLaunching()) return 1;
        SimBot bot(*app.node());
        for (; frame < frames; ++frame) {
            bot.act();
            uint64_t uploads = platform.renderer().uploadCount();
            uint64_t pixels = platform.renderer().uploadedPixels();
            if (!platform.frame(app)) break;
            costs.push_back({platform.lastFrameWorkSeconds() * 1000, platform.lastPresentSeconds() * 1000, frame,
                             app.node()->state(), platform.renderer().uploadCount() - uploads,
                             platform.renderer().uploadedPixels() - pixels, platform.lastAheadSeconds() * 1000,
                             platform.renderer().lastFrame()});
            if (with_floor && frame > 0) empty_frames.push_back(empty_frame(platform));
        }
        bot.release();
        print_memory();
        print_dirty_mappings();
        print_memory_parts(platform.renderer());
    }
    engine::setOutStream(nullptr);
    std::filesystem::remove_all(save_dir);

    // the first frame belongs to start-up (every picture of the menu is uploaded in it): the start-up tool measures it
    if (!costs.empty()) {
        std::printf("first frame: %.2f ms, %llu uploads (start-up; not counted below)\n", costs.front().ms,
                    static_cast<unsigned long long>(costs.front().uploads));
        costs.erase(costs.begin());
    }
    std::vector<double> ms, before_present;
    uint64_t uploads = 0;
    for (auto& c : costs) {
        ms.push_back(c.ms);
        before_present.push_back(c.ms - c.present_ms);
        uploads += c.uploads;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(before_present.begin(), before_present.end());
    long over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 1000.0 / 60; });
    std::printf("frames %zu: p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms, %ld over 16.7 ms, %llu uploads\n",
                ms.size(), percentile(ms, 50), percentile(ms, 99), percentile(ms, 99.9), ms.empty() ? 0 : ms.back(),
                over, static_cast<unsigned long long>(uploads));
    // the game's own part (events, step, drawing list) apart from the renderer's: on a software GL
    // driver the present is where the pixels are made, and that varies with the machine's load
    std::printf("before present: p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms\n",
                percentile(before_present, 50), percentile(before_present, 99), percentile(before_present, 99.9),
                before_present.empty() ? 0 : before_present.back());
    // the present's own part, and whether the slow frames are slow in the game or in the present
    std::vector<double> present;
    for (auto& c : costs) present.push_back(c.present_ms);
    std::sort(present.begin(), present.end());
    std::printf("present: p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms\n", percentile(present, 50),
                percentile(present, 99), percentile(present, 99.9), present.empty() ? 0 : present.back());
    print_draw_stats(costs);
    if (!empty_frames.empty()) {
        std::sort(empty_frames.begin(), empty_frames.end());
        std::printf(
            "floor (clear and present alone, between the frames): p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, "
            "max %.2f ms\n",
            percentile(empty_frames, 50), percentile(empty_frames, 99), percentile(empty_frames, 99.9),
            empty_frames.back());
    }
    print_states(costs);
    // the frame each screen first showed in: a picture not uploaded ahead costs its upload there
    std::vector<int> seen;
    int previous = costs.empty() ? -1 : costs.front().state;
    for (const Frame& c : costs) {
        if (c.state != previous && std::find(seen.begin(), seen.end(), c.state) == seen.end()) {
            seen.push_back(c.state);
            std::printf(
                "  first frame of state %d (frame %ld): %.2f ms (present %.2f ms, ahead %.2f ms), %llu uploads "
                "(%.0f kpixels)\n",
                c.state, c.index, c.ms, c.present_ms, c.ahead_ms, static_cast<unsigned long long>(c.uploads),
                static_cast<double>(c.uploaded_pixels) / 1e3);
        }
        previous = c.state;
    }
    // frames that uploaded pixels: ahead of a picture's first show (a strip of one counts), or one
    // let go of and drawn again; and what the uploads after the present cost
    long uploading = 0;
    const Frame* slowest_upload = nullptr;
    std::vector<double> ahead;
    for (const Frame& c : costs) {
        if (c.uploaded_pixels == 0) continue;
        ++uploading;
        ahead.push_back(c.ahead_ms);
        if (!slowest_upload || c.ms > slowest_upload->ms) slowest_upload = &c;
    }
    if (slowest_upload) {
        std::sort(ahead.begin(), ahead.end());
        std::printf(
            "  %ld frames uploaded, their uploads after the present: p50 %.2f ms, max %.2f ms; the slowest, frame %ld: "
            "%.2f ms (present %.2f ms, ahead %.2f ms), state %d, %.0f kpixels\n",
            uploading, percentile(ahead, 50), ahead.back(), slowest_upload->index, slowest_upload->ms,
            slowest_upload->present_ms, slowest_upload->ahead_ms, slowest_upload->state,
            static_cast<double>(slowest_upload->uploaded_pixels) / 1e3);
    }
    std::sort(costs.begin(), costs.end(), [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
    for (size_t i = 0; i < costs.size() && i < 8; ++i)
        std::printf(
            "  slow frame %ld: %.2f ms (present %.2f ms, ahead %.2f ms), state %d, %llu uploads (%.0f kpixels), %llu "
            "draws, %.2f Mpixels\n",
            costs[i].index, costs[i].ms, costs[i].present_ms, costs[i].ahead_ms, costs[i].state,
            static_cast<unsigned long long>(costs[i].uploads), static_cast<double>(costs[i].uploaded_pixels) / 1e3,
            static_cast<unsigned long long>(costs[i].drawn.draws), static_cast<double>(costs[i].drawn.pixels) / 1e6);
    return 0;
}
