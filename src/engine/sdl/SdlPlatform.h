#pragma once
// The desktop host: one SDL window with the design area letterboxed in it, the engine's
// services installed (sound, settings file, assets, HTTP, ads, native bridge) and the frame
// loop: events, one fixed step, draw, wait for the next 1/60 s.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/DrawList.h"
#include "engine/sdl/DesktopOptions.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/WindowFit.h"

namespace engine {
class FileSettings;
class FolderLock;
}  // namespace engine

namespace engine::sdl {

class CurlTransport;
class OpeningAudio;

class SdlPlatform {
public:
    // `search_paths` go to FileUtils as they are (see assetSearchPaths).
    SdlPlatform(DesktopOptions options, std::vector<std::string> search_paths);
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // SDL, window, renderer and services; false (logged) when there is no display at all, or
    // when another copy of the game holds the settings folder ("Halcyra is already running").
    // `first_pictures` (the first frame's) are decoded on a worker while the window opens, and
    // `beside_window` runs on another (the asset search paths are set; it must not touch the
    // texture cache); init returns after it.
    bool init(const std::vector<std::string>& first_pictures = {}, const std::function<void()>& beside_window = {});
    // Launches `app` and runs frames until the director has ended (or the screenshot is
    // written). Returns the process exit code.
    int run(Application& app);

    // One frame: events, one step, draw; false once the application has ended.
    bool frame(Application& app);
    // What the last frame cost, from its events to its present (the wait for the next is not counted).
    double lastFrameWorkSeconds() const { return last_work_seconds_; }
    // The part of it spent in SDL_RenderPresent: the renderer carrying out the frame's drawing.
    double lastPresentSeconds() const { return last_present_seconds_; }
    // The part of it spent after the present uploading pictures ahead of their first show.
    double lastAheadSeconds() const { return last_ahead_seconds_; }
    // Handles one event as the loop would (tests push their own).
    void handleEvent(const SDL_Event& event, Application& app);
    // Writes what the window shows now as a PNG.
    bool screenshot(const std::string& path);

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SdlRenderer& renderer() { return *drawer_; }
    SdlInput& input() { return input_; }
    const std::shared_ptr<FileSettings>& settings() const { return settings_; }
    bool bannerVisible() const { return banner_visible_; }
    bool minimised() const { return minimised_; }
    bool hasFocus() const { return has_focus_; }
    void toggleFullscreen();
    bool fullscreen() const;
    // Replaces each frame's one fixed step when set (a replay being watched steps at its own speed).
    std::function<void()> stepper;

    // where the window's size and fullscreen are remembered between runs
    static constexpr const char* kWidthKey = "window_width";
    static constexpr const char* kHeightKey = "window_height";
    static constexpr const char* kFullscreenKey = "window_fullscreen";
    static constexpr const char* kIntegerScaleKey = "window_integer_scale";
    // What a frame sends of the pictures no screen has shown yet: a third of a screen's picture
    // (480 x 800), a tenth of a millisecond for a software GL driver.
    static constexpr uint64_t kAheadBytesPerFrame = 512 * 1024;

private:
    bool lockSettingsFolder();
    void installServices();
    void setIcon();
    void openSettings();
    void createWindow();
    void setFullscreen(bool on);
    void rememberWindow();
    void updateGeometry();
    void draw();
    // The window was closed: true once the application has ended (false when it stays open
    // because the game could not store its run; see close_refused_).
    bool backgroundAndEnd(Application& app);
    void loseFocus(Application& app, Uint32 ticks);
    void gainFocus(Application& app, Uint32 ticks);
    void waitForNextFrame();
    // What the first frame does not show is done after it is on the screen.
    void afterFirstFrame();
    // Uploads a part of the decoded pictures that no frame has drawn yet.
    void uploadAhead();
    void restStandby();
    // Lets go of the pictures of screens left a while ago (SdlRenderer::evictIdle).
    void evictIdle();
    // The sound, once its device is open, takes over from the stand-in.
    void takeOpenedAudio();

    DesktopOptions options_;
    std::vector<std::string> search_paths_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::shared_ptr<SdlRenderer> drawer_;  // also the platform's renderer
    std::shared_ptr<OpeningAudio> opening_audio_;  // until the sound device is open
    std::future<void> text_library_;  // SDL_ttf loading on a worker after the first frame
    std::shared_ptr<CurlTransport> transport_;  // holds requests until the first frame is shown
    SdlInput input_;
    std::string settings_dir_;
    std::unique_ptr<FolderLock> folder_lock_;  // released last, after the final flush
    std::shared_ptr<FileSettings> settings_;
    bool sdl_ready_ = false;
    bool minimised_ = false;
    bool has_focus_ = true;
    bool banner_visible_ = false;
    bool quitting_ = false;
    bool borderless_full_ = false;  // fullscreen without a window manager
    bool integer_scale_ = false;  // as last letterboxed; a change the game makes is remembered
    SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before it went fullscreen
    bool close_refused_ = false;  // a close was refused once already: the next one ends the game
    std::chrono::steady_clock::time_point next_frame_{};  // when the next frame is due
    bool paced_ = false;
    DrawList list_;  // reused, so its storage is not rebuilt every frame
    int frames_run_ = 0;
    bool trim_pending_ = true;  // pictures were uploaded (and their pixels let go) since the last trim
    uint64_t rested_at_ = UINT64_MAX;  // the cache's additions() when standby pictures were last let go of
    // The texture cache's additions() when every picture in it was found uploaded.
    uint64_t ahead_done_at_ = UINT64_MAX;
    double last_work_seconds_ = 0;
    double last_present_seconds_ = 0;
    double last_ahead_seconds_ = 0;
};

}  // namespace engine::sdl
