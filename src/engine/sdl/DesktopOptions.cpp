/*
 * Gathers the desktop program's start-up choices: it reads options from the environment and the
 * command line, supplies the usage and version texts, and builds the list of asset directories.
 * Parsing writes into the caller's options as it goes, so after a failure they may be partly
 * changed. The directory functions work from the paths they are given or from the file system, not
 * from the parsed options.
 */
#include "engine/sdl/DesktopOptions.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine::sdl {

namespace {

// An unset variable and an empty one give the same result, so neither overrides an option.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool parseFloat(const std::string& text, float* value) {
    try {
        size_t used = 0;
        float v = std::stof(text, &used);
        // The whole text must be consumed: "2x" stops after one character of two and is refused.
        // Text that is no number, or is out of range, makes stof() throw and ends in the catch,
        // leaving `value` untouched.
        if (used != text.size()) return false;
        *value = v;
        return true;
    } catch (...) {
        return false;
    }
}

bool parseInt(const std::string& text, int* value) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        // "1.5" is refused here, because stoi() stops at the point.
        if (used != text.size()) return false;
        *value = v;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool parseDesktopOptions(const std::vector<std::string>& args, DesktopOptions* options, std::string* error) {
    DesktopOptions& o = *options;
    // The environment is read first so that command-line options, handled below, replace its
    // values.
    if (auto v = env("HALCYRA_DATA_DIR"); !v.empty()) o.data_dir = v;
    if (auto v = env("HALCYRA_SAVE_DIR"); !v.empty()) o.save_dir = v;
    if (auto v = env("HALCYRA_SERVER"); !v.empty()) o.server = v;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the option and moves `i` past it, so the loop does not read it
        // as an option itself. The next argument is taken whatever it looks like.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option later in the line is still an error.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--fullscreen") {
            // `window_given` records that the command line chose the window. Between --fullscreen
            // and --windowed, the last one wins.
            o.fullscreen = o.window_given = true;
        } else if (arg == "--windowed") {
            o.fullscreen = false;
            o.window_given = true;
        } else if (arg == "--integer-scale") {
            o.integer_scale = true;
        } else if (arg == "--verbose" || arg == "-v") {
            o.verbose = true;
        } else if (arg == "--no-sound") {
            o.sound = false;
        } else if (arg == "--scale") {
            o.window_given = true;
            if (!value(&text)) return false;
            // Accepts values above 0 up to and including 16. Writing !(scale > 0) instead of scale
            // <= 0 also refuses "nan", for which both comparisons are false.
            if (!parseFloat(text, &o.scale) || !(o.scale > 0) || o.scale > 16) {
                *error = "--scale needs a number above 0, got '" + text + "'";
                return false;
            }
        } else if (arg == "--frames") {
            if (!value(&text)) return false;
            if (!parseInt(text, &o.frames) || o.frames < 1) {
                *error = "--frames needs a whole number above 0, got '" + text + "'";
                return false;
            }
        } else if (arg == "--size") {
            o.window_given = true;
            if (!value(&text)) return false;
            // "800x600" splits at index 3 into 800 and 600. "800x600x2" fails, as "600x2" is not a
            // whole number.
            size_t x = text.find('x');
            if (x == std::string::npos || !parseInt(text.substr(0, x), &o.window_width) ||
                !parseInt(text.substr(x + 1), &o.window_height) || o.window_width < 1 || o.window_height < 1) {
                *error = "--size needs WIDTHxHEIGHT in pixels, got '" + text + "'";
                return false;
            }
        } else if (arg == "--data-dir") {
            if (!value(&o.data_dir)) return false;
        } else if (arg == "--save-dir") {
            if (!value(&o.save_dir)) return false;
        } else if (arg == "--server") {
            if (!value(&o.server)) return false;
        } else if (arg == "--screenshot") {
            if (!value(&o.screenshot)) return false;
        } else {
            *error = "unknown option '" + arg + "' (try --help)";
            return false;
        }
    }
    // Zero frames means that no count was given, since --frames refuses it; a screenshot then
    // needs one frame to have something to show.
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
    return true;
}

// The text is kept by hand, so a change to an option or its default above needs the same change
// here.
std::string desktopUsage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "\n"
           "  --help             show this help and exit\n"
           "  --version          show the version and exit\n"
           "  --fullscreen       start in fullscreen (F11 or Alt+Enter toggles)\n"
           "  --windowed         start in a window (the default)\n"
           "  --scale N          window size as N times 480 x 800, held to the screen\n"
           "                     (default: the last window, or the largest that fits)\n"
           "  --size WxH         window size in pixels (overrides --scale)\n"
           "                     (never below 360 x 600, where the text stops being legible)\n"
           "  --integer-scale    scale the picture by whole numbers only, for crisp pixels\n"
           "  --no-sound         play no sound\n"
           "  --verbose          print the whole log on the terminal too (it is always kept\n"
           "                     in $XDG_STATE_HOME/halcyra/halcyra.log)\n"
           "  --data-dir DIR     read the assets from DIR (also HALCYRA_DATA_DIR)\n"
           "  --save-dir DIR     keep settings.json in DIR (also HALCYRA_SAVE_DIR)\n"
           "  --server URL       score server address (also HALCYRA_SERVER;\n"
           "                     default http://127.0.0.1:8642)\n"
           "  --screenshot FILE  after --frames N frames, write the window as a PNG and exit\n"
           "  --frames N         frames to run before the screenshot (default 1);\n"
           "                     without --screenshot, exit after N frames\n";
}

// The version number is also written out in the user agent in CurlHttp.cpp, so the two need
// changing together.
const char* desktopVersion() { return "halcyra 1.6.0"; }

std::vector<std::string> assetSearchPaths(const std::string& data_dir, const std::string& exe_dir,
                                          const std::string& installed_dir, const std::string& source_root) {
    namespace fs = std::filesystem;
    // The order of the calls below is the order of the result: the given data directory, places
    // relative to the program, the installed directory, then the source tree.
    std::vector<std::string> paths;
    auto add = [&](const fs::path& dir) {
        std::error_code ec;
        // Missing directories are skipped quietly, and the error code keeps the file system calls
        // from throwing.
        if (dir.empty() || !fs::is_directory(dir, ec)) return;
        // Resolving links and ".." gives each directory one spelling, so the comparison below
        // finds duplicates. If that fails, the path is used as given.
        std::string text = fs::weakly_canonical(dir, ec).string();
        if (ec) text = dir.string();
        for (const auto& p : paths)
            if (p == text) return;
        paths.push_back(text);
    };
    auto addWithParent = [&](const fs::path& dir) {
        std::error_code ec;
        if (dir.empty() || !fs::is_directory(dir, ec)) return;
        // Resolved before taking the parent, because the parent of "data/assets/" with its
        // trailing slash would be "data/assets" again. Here /opt/game/assets adds itself and then
        // /opt/game.
        fs::path canonical = fs::weakly_canonical(dir, ec);
        add(canonical);
        add(canonical.parent_path());
    };
    addWithParent(data_dir);
    if (!exe_dir.empty()) {
        // With the program in /usr/bin this is /usr/share/halcyra.
        add(fs::path(exe_dir) / ".." / "share" / "halcyra");
        addWithParent(fs::path(exe_dir) / "assets");
    }
    add(installed_dir);
    if (!source_root.empty()) {
        add(fs::path(source_root) / "assets");
        add(source_root);
    }
    return paths;
}

std::string executableDir() {
    std::error_code ec;
    // /proc/self/exe is Linux's link to the running program, so the result does not depend on the
    // working directory. On failure the empty string makes assetSearchPaths() leave out the places
    // relative to the program.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return exe.parent_path().string();
}

}  // namespace engine::sdl
