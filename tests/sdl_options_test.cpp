// The halcyra command line and where the desktop build looks for its assets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Files.h"
#include "engine/sdl/DesktopOptions.h"
#include "engine/sdl/WindowFit.h"
#include "support/SdlTestSupport.h"

using namespace engine::sdl;

namespace {

// Checks how the desktop program turns its arguments and environment into options, where it looks
// for assets, and how large its window gets. The environment is shared by the whole process, so
// tests of its defaults hold guard objects that set or clear a variable and put the old value back
// on leaving scope; parsing has to happen while the guards live. The search path test builds real
// folders and reads files through them, while the window tests are plain arithmetic on sizes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // not survive setenv. The flag tells a variable that was unset from one that was empty, so
        // that the destructor restores the right state.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        // A null value removes the variable for the guard's lifetime.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    // Kept as a pointer, not copied: the name must outlive the guard, as a string literal does.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// For arguments that must parse. ASSERT cannot be used in a function that returns a value, so
// after a failure the caller goes on with whatever was filled in.
DesktopOptions parse(std::vector<std::string> args) {
    DesktopOptions options;
    std::string error;
    EXPECT_TRUE(parseDesktopOptions(args, &options, &error)) << error;
    return options;
}

TEST(DesktopOptionsTest, EveryOptionIsRead) {
    // Cleared so that variables set on the machine running the test cannot fill in options.
    ScopedEnv data("HALCYRA_DATA_DIR", nullptr), save("HALCYRA_SAVE_DIR", nullptr), server("HALCYRA_SERVER", nullptr);
    auto o = parse({"--fullscreen", "--integer-scale", "--no-sound", "--scale", "1.5", "--data-dir", "/d", "--save-dir",
                    "/s", "--server", "http://127.0.0.1:1234", "--screenshot", "/tmp/x.png", "--frames", "30", "--size",
                    "600x900"});
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.integer_scale);
    EXPECT_FALSE(o.sound);
    EXPECT_FLOAT_EQ(o.scale, 1.5f);
    EXPECT_EQ(o.data_dir, "/d");
    EXPECT_EQ(o.save_dir, "/s");
    EXPECT_EQ(o.server, "http://127.0.0.1:1234");
    EXPECT_EQ(o.screenshot, "/tmp/x.png");
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.window_width, 600);
    EXPECT_EQ(o.window_height, 900);
    // The later of the two opposing flags wins here.
    EXPECT_FALSE(parse({"--fullscreen", "--windowed"}).fullscreen);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_STREQ(desktopVersion(), "halcyra 1.6.0");
}

TEST(DesktopOptionsTest, DefaultsComeFromTheEnvironmentAndOptionsWin) {
    {
        ScopedEnv data("HALCYRA_DATA_DIR", nullptr), save("HALCYRA_SAVE_DIR", nullptr),
            server("HALCYRA_SERVER", nullptr);
        auto o = parse({});
        EXPECT_EQ(o.server, "http://127.0.0.1:8642");
        EXPECT_TRUE(o.sound);
        EXPECT_FALSE(o.fullscreen);
        // Zero means no fixed scale: fitWindow, tested below, then takes the largest size the
        // screen holds.
        EXPECT_EQ(o.scale, 0);
        EXPECT_TRUE(o.data_dir.empty());
        EXPECT_TRUE(o.save_dir.empty());
    }
    ScopedEnv data("HALCYRA_DATA_DIR", "/env/assets"), save("HALCYRA_SAVE_DIR", "/env/save"),
        server("HALCYRA_SERVER", "http://127.0.0.1:9000");
    auto o = parse({});
    EXPECT_EQ(o.data_dir, "/env/assets");
    EXPECT_EQ(o.save_dir, "/env/save");
    EXPECT_EQ(o.server, "http://127.0.0.1:9000");
    auto given = parse({"--server", "http://127.0.0.1:7", "--data-dir", "/cli"});
    EXPECT_EQ(given.server, "http://127.0.0.1:7");
    EXPECT_EQ(given.data_dir, "/cli");
    EXPECT_EQ(parse({"--screenshot", "a.png"}).frames, 1) << "a screenshot needs at least one frame";
}

// Besides values that are missing, zero, negative or not numbers, this covers 3x, where a parser
// that stops at the first bad character would read 3, and an option that does not exist.
TEST(DesktopOptionsTest, BadInputIsRefusedWithAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {"--scale"},        {"--scale", "0"},  {"--scale", "-2"},   {"--scale", "big"}, {"--frames", "0"},
        {"--frames", "3x"}, {"--size", "600"}, {"--size", "0x800"}, {"--data-dir"},     {"--bogus"},
    };
    for (const auto& args : cases) {
        DesktopOptions options;
        std::string error;
        EXPECT_FALSE(parseDesktopOptions(args, &options, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(DesktopOptionsTest, SearchPathsFindAssetsAndDataInEveryLayout) {
    sdltest::TempDir root;
    namespace fs = std::filesystem;
    // Each file contains its own path below root, so the text read back tells which of several
    // copies the search found.
    auto touch = [&](const std::string& name) {
        fs::create_directories(fs::path(root / name).parent_path());
        std::ofstream(root / name) << name;
    };
    // A source tree, an install prefix and a folder given on the command line.
    touch("src/assets/sprites.png");
    touch("src/data/weapons.json");
    touch("prefix/share/halcyra/sprites.png");
    touch("prefix/share/halcyra/data/weapons.json");
    touch("mine/assets/sprites.png");
    fs::create_directories(root / "prefix/bin");

    // No such build folder was made, so only the source tree can answer. It has to serve two
    // levels: src/assets for sprites.png and src itself for data/weapons.json.
    auto paths = assetSearchPaths("", root / "build/src/main", "", root / "src");
    engine::FileUtils files;
    files.setSearchPaths(paths);
    EXPECT_EQ(files.getStringFromFile("sprites.png"), "src/assets/sprites.png");
    EXPECT_EQ(files.getStringFromFile("data/weapons.json"), "src/data/weapons.json");

    // Installed: the folder beside the executable comes before the source tree.
    files.setSearchPaths(assetSearchPaths("", root / "prefix/bin", "", root / "src"));
    // The search leads from prefix/bin to prefix/share/halcyra. The source tree holds both names
    // too, so the text proves the order and not just that something was found.
    EXPECT_EQ(files.getStringFromFile("sprites.png"), "prefix/share/halcyra/sprites.png");
    EXPECT_EQ(files.getStringFromFile("data/weapons.json"), "prefix/share/halcyra/data/weapons.json");
    files.setSearchPaths(assetSearchPaths("", "", root / "prefix/share/halcyra", ""));
    EXPECT_EQ(files.getStringFromFile("data/weapons.json"), "prefix/share/halcyra/data/weapons.json");

    // --data-dir wins, and what it lacks still comes from further down the list.
    files.setSearchPaths(assetSearchPaths(root / "mine/assets", root / "prefix/bin", "", root / "src"));
    EXPECT_EQ(files.getStringFromFile("sprites.png"), "mine/assets/sprites.png");
    EXPECT_EQ(files.getStringFromFile("data/weapons.json"), "prefix/share/halcyra/data/weapons.json");

    // Folders that do not exist are left out.
    for (const auto& p : assetSearchPaths(root / "nowhere", root / "nowhere/bin", root / "nope", ""))
        ADD_FAILURE() << "unexpected search path " << p;
}

}  // namespace

// A scale of zero takes the screen less 48 pixels of height: 1080 - 48 = 1032, and 1032 * 480 /
// 800 = 619.2, cut to 619. A given scale multiplies 480 x 800 but is held to the same limit, so 3
// also ends at 619 x 1032. The floor of a quarter, 120 x 200, wins even on a 100 x 100 screen that
// cannot hold it.
TEST(WindowFitTest, TheDesignAspectAtTheLargestSizeTheScreenHolds) {
    using engine::sdl::fitWindow;
    using engine::sdl::WindowSize;
    struct Case {
        float scale;
        int usable_w, usable_h;
        WindowSize expected;
    };
    for (const Case& c : {
             Case{0, 1920, 1080, {619, 1032}},  // larger than the design size on a big screen
             Case{0, 1024, 768, {432, 720}},    // smaller on a small one
             Case{0, 2560, 1600, {931, 1552}},
             Case{3, 1920, 1080, {619, 1032}},  // --scale 3 held to the screen
             Case{0.5f, 1920, 1080, {240, 400}},
             Case{0, 100, 100, {120, 200}},  // never below a quarter
         }) {
        SCOPED_TRACE(std::to_string(c.scale) + " on " + std::to_string(c.usable_w) + "x" + std::to_string(c.usable_h));
        WindowSize got = fitWindow(c.scale, 480, 800, c.usable_w, c.usable_h);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
    // Each side is held on its own and the aspect is not kept: the width becomes 1920 - 16 = 1904,
    // while 500 already fits.
    EXPECT_EQ(engine::sdl::holdToScreen({3000, 500}, 1920, 1080), (WindowSize{1904, 500}));
}

// The first argument multiplies 480 x 800, so 0.75 gives 360 x 600, unless the screen less 16 by
// 48 pixels holds less. Then both sides shrink together to keep the aspect: 1024 x 600 leaves a
// height of 552 and so a width of 331, and 300 x 1080 leaves a width of 284 and so a height of
// 473.
TEST(WindowFitTest, TheSmallestWindowIsTheLegibleOneUnlessTheScreenHoldsLess) {
    using engine::sdl::smallestWindow;
    using engine::sdl::WindowSize;
    EXPECT_EQ(smallestWindow(0.75f, 480, 800, 1920, 1080), (WindowSize{360, 600}));
    EXPECT_EQ(smallestWindow(0.7f, 480, 800, 1920, 1080), (WindowSize{336, 560}));
    EXPECT_EQ(smallestWindow(0.75f, 480, 800, 1024, 600), (WindowSize{331, 552})) << "a netbook: what fits";
    EXPECT_EQ(smallestWindow(0.75f, 480, 800, 300, 1080), (WindowSize{284, 473})) << "a narrow screen";
}
