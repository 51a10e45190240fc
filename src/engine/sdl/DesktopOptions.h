#pragma once
// What the desktop executable was asked to do: window, sound, folders, server, screenshot.
#include <string>
#include <vector>

namespace engine::sdl {

struct DesktopOptions {
    bool help = false;
    bool version = false;
    bool fullscreen = false;
    bool window_given = false;  // --fullscreen, --windowed, --scale or --size: not the remembered window
    float scale = 0;  // window size as a multiple of the design size; 0 fits the display
    bool integer_scale = false;
    bool sound = true;
    bool verbose = false;  // the whole log on the terminal too
    std::string data_dir;  // assets folder given on the command line (or HALCYRA_DATA_DIR)
    std::string save_dir;  // settings folder (or HALCYRA_SAVE_DIR)
    std::string server = "http://127.0.0.1:8642";
    std::string screenshot;  // write the window's pixels here after `frames` frames, then exit
    int frames = 0;  // without a screenshot: exit after this many frames (0: run on)
    // Window size in pixels when set (--size WxH); overrides `scale`.
    int window_width = 0, window_height = 0;
    // The window is never smaller than the design at this scale (unless the screen is): the
    // game's smallest text, 7 units tall with 1-unit strokes, stays over 5 pixels tall, each of
    // its strokes at least three quarters of a pixel wide; smaller, letters run together.
    float legible_scale = 0.75f;
    bool software_renderer = false;
    // Where the host program's static methods ("showAd", "hideAd") live.
    std::string activity_class = "org/halcyra/app/AppActivity";
    // The window's icon (an asset PNG; none when missing).
    std::string window_icon = "icon-64.png";
    // TrueType font of the advertisement banner placeholder.
    std::string banner_font = "fonts/PressStart2P.ttf";
    // Bitmap fonts of the sponsor break card (the desktop's rewarded video).
    std::string sponsor_title_font = "fonts/pressstart2p-large.fnt";
    std::string sponsor_text_font = "fonts/pressstart2p-small.fnt";
};

// Parses the command line (argv[0] excluded) over the environment's defaults
// (HALCYRA_DATA_DIR, HALCYRA_SAVE_DIR, HALCYRA_SERVER). False with `error` set on bad input.
bool parseDesktopOptions(const std::vector<std::string>& args, DesktopOptions* options, std::string* error);

std::string desktopUsage(const std::string& program);
const char* desktopVersion();  // "halcyra 1.6.0"

// Asset search paths, most specific first, keeping only folders that exist. Every assets folder
// is followed by its parent, so "sprites.png" (in assets/) and "data/weapons.json" (beside
// assets/) both resolve.
std::vector<std::string> assetSearchPaths(const std::string& data_dir, const std::string& exe_dir,
                                          const std::string& installed_dir, const std::string& source_root);

// Folder of the running executable ("" when unknown).
std::string executableDir();

}  // namespace engine::sdl
