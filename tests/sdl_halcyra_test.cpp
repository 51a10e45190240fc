// The real game in the real executable: `halcyra --screenshot` on SDL's offscreen driver, and
// the picture checked against the sprite sheet and the font the menu is drawn from.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/Platform.h"
#include "support/SdlTestSupport.h"
#include "support/TinyHttpServer.h"

using namespace engine;
using namespace sdltest;

namespace {

struct Finished {
    int status = -1;
    std::string output;
};

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Finished halcyra(const std::string& args) {
    useOffscreenSdl();
    Finished run;
    std::string command = std::string(HALCYRA_EXE) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A game left running (until SIGTERM) with its output in `log`.
pid_t startHalcyra(const std::string& args, const std::string& log) {
    useOffscreenSdl();
    pid_t pid = fork();
    if (pid == 0) {
        std::string command = "exec " + std::string(HALCYRA_EXE) + " " + args + " >" + log + " 2>&1";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool waitForLine(const std::string& log, const std::string& part) {
    for (int i = 0; i < 500; ++i) {
        std::string text;
        if (readFile(log, &text) && text.find(part) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

class HalcyraExecutable : public ::testing::Test {
protected:
    // the game's log goes to the test's folder, never to the user's state folder
    void SetUp() override {
        if (const char* old = std::getenv("XDG_STATE_HOME")) old_state_ = old;
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    }
    void TearDown() override {
        if (old_state_.empty())
            unsetenv("XDG_STATE_HOME");
        else
            setenv("XDG_STATE_HOME", old_state_.c_str(), 1);
    }
    std::string old_state_;
    // The main menu after a second of play, settings in a fresh folder, no server.
    std::shared_ptr<Texture> menu(const std::string& size, const std::string& server = "http://127.0.0.1:9") {
        std::string shot = dir_ / ("menu-" + size + ".png");
        Finished run = halcyra("--screenshot " + shot + " --frames 120 --size " + size + " --save-dir " + dir_.path() +
                               " --server " + server + " --no-sound");
        EXPECT_EQ(run.status, 0) << run.output;
        return readPNG(shot);
    }
    TempDir dir_;
};

TEST_F(HalcyraExecutable, VersionAndHelp) {
    Finished version = halcyra("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "halcyra 1.6.0\n");
    Finished help = halcyra("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--fullscreen", "--windowed", "--scale", "--integer-scale", "--no-sound", "--data-dir",
                               "--save-dir", "--server", "--screenshot", "--frames"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    Finished bad = halcyra("--scale nothing");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("--scale"), std::string::npos);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(HalcyraExecutable, TheTerminalShowsOnlyWhatAPlayerNeedsAndTheLogKeepsTheRest) {
    std::string common = " --frames 120 --size 480x800 --no-sound --server http://127.0.0.1:9 --save-dir " + dir_.path();
    Finished quiet = halcyra("--screenshot " + dir_ / "quiet.png" + common);
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    auto lines = lines_of(quiet.output);
    EXPECT_LE(lines.size(), 5u) << quiet.output;
    for (const char* wanted : {"sdl: 480x800 window", "audio: --no-sound", "scores: server http://127.0.0.1:9 not reached",
                               "sdl: wrote"})
        EXPECT_NE(quiet.output.find(wanted), std::string::npos) << wanted << " in:\n" << quiet.output;
    EXPECT_EQ(quiet.output.find("Loaded"), std::string::npos) << quiet.output;

    std::string log = readText(dir_ / "state/halcyra/halcyra.log");
    for (const char* kept : {"Loaded {", "Retrieving config", "assets: searching", "sdl: 480x800 window"})
        EXPECT_NE(log.find(kept), std::string::npos) << kept;

    Finished verbose = halcyra("--verbose --screenshot " + dir_ / "verbose.png" + common);
    ASSERT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.output.find("Loaded {"), std::string::npos);
}

// The sound library and the decoders it brings are loaded (beside the start) only when sound is on.
TEST_F(HalcyraExecutable, TheSoundLibraryIsLoadedOnlyWhenSoundIsOn) {
    std::string common = " --frames 30 --size 480x800 --server http://127.0.0.1:9 --save-dir " + dir_.path();
    setenv("LD_DEBUG", "files", 1);  // the dynamic loader names each library it opens
    Finished silent = halcyra("--no-sound --screenshot " + dir_ / "silent.png" + common);
    Finished sound = halcyra("--screenshot " + dir_ / "sound.png" + common);  // SDL's dummy sound driver
    unsetenv("LD_DEBUG");
    ASSERT_EQ(silent.status, 0) << silent.output;
    ASSERT_EQ(sound.status, 0) << sound.output;
    EXPECT_EQ(silent.output.find("libSDL2_mixer"), std::string::npos);
    EXPECT_NE(sound.output.find("file=libSDL2_mixer"), std::string::npos);
    EXPECT_NE(sound.output.find("audio: sound device open (dummy)"), std::string::npos) << sound.output;
}

TEST_F(HalcyraExecutable, MenuScreenshotShowsTheAboutButtonAndTheVersionLabel) {
    auto shot = menu("480x800");
    ASSERT_TRUE(shot && !shot->empty());
    ASSERT_EQ(shot->width(), 480);
    ASSERT_EQ(shot->height(), 800);

    // The ABOUT button: the sheet's rectangle (192, 320, 117 x 21) centred at (240, 208), drawn
    // 1:1 at window pixel (182, 582).
    files().setSearchPaths({HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
    auto sheet = readPNG(std::string(HALCYRA_ASSETS_DIR) + "/sprites.png");
    ASSERT_FALSE(sheet->empty());
    int opaque = 0, same = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 117; ++x) {
            Color4B texel = pixel(*sheet, 192 + x, 320 + y);
            if (texel.a < 255) continue;
            ++opaque;
            same += near(pixel(*shot, 182 + x, 582 + y), texel, 8) ? 1 : 0;
        }
    ASSERT_GT(opaque, 1000);
    EXPECT_GE(same, opaque * 99 / 100) << same << " of " << opaque << " button pixels match the sheet";

    // The version label "v1.6.0", anchored by its bottom-right corner at (480, 0): its glyphs'
    // opaque texels light up where the engine's own layout puts them.
    auto label = Label::createWithBMFont("fonts/pressstart2p-small.fnt", "v1.6.0");
    ASSERT_TRUE(label->font() && !label->font()->pages.empty());
    const Texture& page = *label->font()->pages[0];
    float left = 480 - label->getContentSize().width;
    int lit = 0, texels = 0;
    for (const Label::Glyph& g : label->glyphs())
        for (int y = 0; y < int(g.src.height); ++y)
            for (int x = 0; x < int(g.src.width); ++x) {
                if (pixel(page, int(g.src.x) + x, int(g.src.y) + y).a < 128) continue;
                ++texels;
                int wx = int(left + g.pos.x) + x, wy = 800 - int(g.pos.y + g.src.height) + y;
                Color4B seen = pixel(*shot, wx, wy);
                lit += (seen.r + seen.g + seen.b) > 3 * 180 ? 1 : 0;
            }
    ASSERT_GT(texels, 40);
    EXPECT_GE(lit, texels * 95 / 100) << lit << " of " << texels << " glyph pixels lit";
}

// The start-up "/config" request meets a server that accepts and never answers: the game still
// ends as soon as it is done, long before the transfer's own 15 s timeout would let it.
TEST_F(HalcyraExecutable, QuittingDoesNotWaitForAServerThatNeverAnswers) {
    TinyServer silent({""});
    auto started = std::chrono::steady_clock::now();
    auto shot = menu("480x800", silent.url(""));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(shot && !shot->empty());
    ASSERT_EQ(silent.requests().size(), 1u);
    EXPECT_LT(seconds, 10.0);
}

// Two copies of the game on one settings folder would overwrite each other's runs: the second
// says why it will not start and leaves the folder to the first.
TEST_F(HalcyraExecutable, ASecondCopyOnTheSameFolderRefusesToStart) {
    std::string common = " --save-dir " + dir_.path() + " --server http://127.0.0.1:9 --no-sound --size 480x800";
    pid_t first = startHalcyra(common, dir_ / "first.log");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitForLine(dir_ / "first.log", "renderer")) << "the first copy opened its window";

    Finished second = halcyra("--screenshot " + (dir_ / "second.png") + " --frames 5" + common);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("Halcyra is already running"), std::string::npos) << second.output;
    EXPECT_FALSE(fileExists(dir_ / "second.png"));

    kill(first, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Finished after = halcyra("--screenshot " + (dir_ / "after.png") + " --frames 5" + common);
    EXPECT_EQ(after.status, 0) << after.output;  // the lock went with the first copy
}

TEST_F(HalcyraExecutable, AWiderWindowLetterboxesTheMenu) {
    auto narrow = menu("480x800");
    auto wide = menu("720x1000");  // 1.25x, 60-pixel bars
    ASSERT_TRUE(narrow && !narrow->empty() && wide && !wide->empty());
    ASSERT_EQ(wide->width(), 720);
    ASSERT_EQ(wide->height(), 1000);
    int bar_pixels = 0, black = 0;
    for (int y = 0; y < 1000; y += 7)
        for (int x : {0, 30, 59, 660, 690, 719}) {
            ++bar_pixels;
            black += near(pixel(*wide, x, y), {0, 0, 0, 255}, 0) ? 1 : 0;
        }
    EXPECT_EQ(black, bar_pixels);
    // Inside, the same picture scaled: the ABOUT button's centre and the title's colours agree.
    int agree = 0, samples = 0;
    for (int y = 10; y < 800; y += 20)
        for (int x = 10; x < 480; x += 20) {
            ++samples;
            Color4B a = pixel(*narrow, x, y);
            Color4B b = pixel(*wide, 60 + int((x + 0.5f) * 1.25f), int((y + 0.5f) * 1.25f));
            agree += near(a, b, 40) ? 1 : 0;
        }
    EXPECT_GE(agree, samples * 85 / 100) << agree << " of " << samples;
}

TEST_F(HalcyraExecutable, TheServersMessageReachesTheMenuThroughCurl) {
    TinyServer server({reply(200, R"({"display_advertising":false,"day":"","message":"HELLO PILOT"})")});
    auto shot = menu("480x800", server.url(""));
    ASSERT_TRUE(shot && !shot->empty());
    auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].rfind("GET /config HTTP/1.1\r\n", 0), 0u) << requests[0];

    // The menu's message label: left-aligned in a 460-wide box centred at (240, 760).
    files().setSearchPaths({HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT});
    auto label = Label::createWithBMFont("fonts/pressstart-small.fnt", "HELLO PILOT", TextHAlignment::Left, 460);
    ASSERT_TRUE(label->font() && !label->font()->pages.empty());
    label->setPosition(240, 760);
    const Texture& page = *label->font()->pages[0];
    Affine to_scene = label->nodeToParentTransform();
    int lit = 0, texels = 0;
    for (const Label::Glyph& g : label->glyphs())
        for (int y = 0; y < int(g.src.height); ++y)
            for (int x = 0; x < int(g.src.width); ++x) {
                if (pixel(page, int(g.src.x) + x, int(g.src.y) + y).a < 128) continue;
                ++texels;
                Vec2f at = to_scene.apply({g.pos.x + x + 0.5f, g.pos.y + g.src.height - y - 0.5f});
                Color4B seen = pixel(*shot, int(at.x), int(800 - at.y));
                lit += (seen.r + seen.g + seen.b) > 3 * 150 ? 1 : 0;
            }
    ASSERT_GT(texels, 60);
    EXPECT_GE(lit, texels * 90 / 100) << lit << " of " << texels << " glyph pixels lit";
}

}  // namespace
