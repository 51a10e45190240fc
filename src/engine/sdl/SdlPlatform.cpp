#include "engine/sdl/SdlPlatform.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/FolderLock.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/NativeBridge.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/SilentAudio.h"
#include "engine/SponsorBreak.h"
#include "engine/TextField.h"
#include "engine/Texture.h"
#include "engine/sdl/CurlHttp.h"
#include "engine/sdl/OpeningAudio.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/TtfLibrary.h"
#include "engine/sdl/WindowManager.h"

namespace engine::sdl {

SdlPlatform::SdlPlatform(DesktopOptions options, std::vector<std::string> search_paths)
    : options_(std::move(options)), search_paths_(std::move(search_paths)) {}

SdlPlatform::~SdlPlatform() {
    if (window_) SDL_HideWindow(window_);  // the player sees the game gone at once
    if (settings_) settings_->flush();
    // A request in flight is cancelled, not waited for: its server may never answer.
    http().shutdown();
    http().setTransport(nullptr);
    // The scene is torn down while the services it may call on still exist.
    Director::instance().reset();
    bridge().clear();  // its methods point at this platform
    // textures go before their renderer
    if (platform().renderer == drawer_) platform().renderer.reset();
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // The mixer must close before SDL does (one still opening is waited for); later callers get
    // silence, not a dangling device.
    opening_audio_.reset();
    auto& sound = platform().audio;
    if (std::dynamic_pointer_cast<MixerAudio>(sound) || std::dynamic_pointer_cast<OpeningAudio>(sound))
        sound = std::make_shared<SilentAudio>();
    if (sdl_ready_) SDL_Quit();
}

bool SdlPlatform::lockSettingsFolder() {
    settings_dir_ = FileSettings::defaultDirectory(options_.save_dir);
    std::error_code ec;
    std::filesystem::create_directories(settings_dir_, ec);
    if (ec) log("settings: cannot create '%s': %s", settings_dir_.c_str(), ec.message().c_str());
    FolderLock::Outcome outcome;
    folder_lock_ = FolderLock::acquire(settings_dir_, &outcome);
    if (outcome == FolderLock::Outcome::Busy) {
        notice("Halcyra is already running (its settings are in %s)", settings_dir_.c_str());
        return false;
    }
    if (!folder_lock_)
        log("settings: %s is not locked; a second copy of the game could share it", settings_dir_.c_str());
    return true;
}

bool SdlPlatform::init(const std::vector<std::string>& first_pictures, const std::function<void()>& beside_window) {
    // before any window: a second copy of the game says so and goes, touching nothing
    if (!lockSettingsFolder()) return false;
    // Blocks of a picture's size (decoded pixels, the driver's copies) get pages of their own and
    // give them back when freed. Left to itself the allocator raises this bar to the largest block
    // freed so far, and the freed megabytes of pictures then stay in the heap between small ones.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (options_.software_renderer) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        notice("sdl: cannot start the video system: %s", SDL_GetError());
        return false;
    }
    sdl_ready_ = true;
    // Gamepads are welcome, not needed: controllers plugged in now or later announce themselves.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log("gamepad: no controller support: %s", SDL_GetError());
    Director::instance().setMainThread();
    openSettings();
    files().setSearchPaths(search_paths_);
    for (const auto& path : search_paths_) log("assets: searching %s", path.c_str());
    textures().preload(first_pictures);  // opening the window takes longer than decoding them
    std::future<void> beside;
    if (beside_window) beside = std::async(std::launch::async, beside_window);
    createWindow();
    if (beside.valid()) beside.get();
    if (!window_ || !renderer_) return false;
    drawer_ = std::make_shared<SdlRenderer>(renderer_);
    installServices();
    setIcon();
    updateGeometry();
    return true;
}

void SdlPlatform::openSettings() {
    settings_ = std::make_shared<FileSettings>(settings_dir_ + "/settings.json");
    if (folder_lock_) settings_->removeLeftovers();
    // --integer-scale turns it on for this run; the settings screen's choice is the one kept
    integer_scale_ = options_.integer_scale || settings_->getInt(kIntegerScaleKey, 0) != 0;
    Director::instance().setIntegerScale(integer_scale_);
}

void SdlPlatform::createWindow() {
    SDL_Rect usable{0, 0, 480, 800};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 480, 800};
    WindowSize size{options_.window_width, options_.window_height};
    bool fullscreen = options_.fullscreen;
    bool given = options_.window_given || options_.fullscreen || options_.scale > 0 || size.width > 0;
    if (!given) {
        // the window as the player left it last time, if it still fits this screen
        size = {settings_->getInt(kWidthKey, 0), settings_->getInt(kHeightKey, 0)};
        if (size.width > 0 && size.height > 0) size = holdToScreen(size, usable.w, usable.h);
        fullscreen = settings_->getInt(kFullscreenKey, 0) != 0;
    }
    if (size.width <= 0 || size.height <= 0) size = fitWindow(options_.scale, 480, 800, usable.w, usable.h);
    const WindowSize least = smallestWindow(options_.legible_scale, 480, 800, usable.w, usable.h);
    if (size.width < least.width || size.height < least.height)
        log("sdl: a %dx%d window is too small to read, the smallest is %dx%d", size.width, size.height, least.width,
            least.height);
    int width = std::max(size.width, least.width), height = std::max(size.height, least.height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow("HALCYRA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        notice("sdl: cannot open a window: %s", SDL_GetError());
        return;
    }
    SDL_SetWindowMinimumSize(window_, least.width, least.height);  // the player cannot shrink it further
    if (!options_.software_renderer) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        notice("sdl: cannot create a renderer: %s", SDL_GetError());
        return;
    }
    // after the renderer: creating one may show the window anew at its first place
    if (fullscreen) setFullscreen(true);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        notice("sdl: %dx%d window, %s renderer, video driver %s", width, height, info.name,
               SDL_GetCurrentVideoDriver());
}

void SdlPlatform::installServices() {
    Platform& services = platform();
    services.renderer = drawer_;
    if (options_.sound) {
        // opened after the first frame (afterFirstFrame); --no-sound never loads the mixer
        opening_audio_ = std::make_shared<OpeningAudio>([] {
            std::shared_ptr<AudioEngine> mixer = MixerAudio::open();
            SDL_TLSCleanup();  // SDL's error text for this thread, which ends here
            return mixer;
        });
        services.audio = opening_audio_;
    } else {
        services.audio = std::make_shared<SilentAudio>();
        notice("audio: --no-sound, sound is off");
    }

    services.settings = settings_;

    // No ad network on the desktop: the rewarded video is our own sponsor break.
    services.ads =
        std::make_shared<SponsorBreak>(SponsorBreak::Fonts{options_.sponsor_title_font, options_.sponsor_text_font});

    transport_ = std::make_shared<CurlTransport>();
    transport_->hold();  // until the first frame is shown
    http().setTransport(transport_);
    http().setBaseUrl(options_.server);

    // The host program's advertisement banner: a placeholder drawn along the bottom.
    bridge().registerStaticMethod(options_.activity_class, "showAd", "()V", [this] {
        banner_visible_ = true;
        log("ads: banner shown");
    });
    bridge().registerStaticMethod(options_.activity_class, "hideAd", "()V", [this] {
        banner_visible_ = false;
        log("ads: banner hidden");
    });
}

void SdlPlatform::setIcon() {
    if (options_.window_icon.empty() || !files().isFileExist(options_.window_icon)) return;
    auto icon = Texture::fromPNG(files().getDataFromFile(options_.window_icon), options_.window_icon);
    if (icon->empty()) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->pixels().data()), icon->width(), icon->height(),
                                           32, icon->width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

int SdlPlatform::run(Application& app) {
    if (!app.applicationDidFinishLaunching()) {
        notice("halcyra: the game could not start");
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    while (frame(app)) {}
    if (settings_) settings_->flush();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log("sdl: %d frames in %.2f s (%.1f per second)", frames_run_, seconds, seconds > 0 ? frames_run_ / seconds : 0.0);
    return 0;
}

bool SdlPlatform::frame(Application& app) {
    const auto begun = std::chrono::steady_clock::now();
    Director& director = Director::instance();
    updateGeometry();
    takeOpenedAudio();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event, app);
    if (quitting_ && backgroundAndEnd(app)) return false;
    // Typing is on while a text field has focus or waits for the first key (the on-screen
    // keyboard, where there is one).
    bool typing = TextField::focused() != nullptr || TextField::typingTarget() != nullptr;
    if (typing != static_cast<bool>(SDL_IsTextInputActive())) typing ? SDL_StartTextInput() : SDL_StopTextInput();

    stepper ? stepper() : director.step();
    if (director.hasEnded()) return false;
    ++frames_run_;
    bool capture = !options_.screenshot.empty() && frames_run_ >= options_.frames;
    if (!minimised_ || capture) draw();
    if (capture) {
        bool written = screenshot(options_.screenshot);
        notice(written ? "sdl: wrote %s" : "sdl: cannot write %s", options_.screenshot.c_str());
        SDL_RenderPresent(renderer_);
        return false;
    }
    const auto drawn = std::chrono::steady_clock::now();
    if (!minimised_) SDL_RenderPresent(renderer_);
    const auto presented = std::chrono::steady_clock::now();
    if (frames_run_ > 1) uploadAhead();  // the first frame is start-up: it waits for nothing
    const auto uploaded = std::chrono::steady_clock::now();
    restStandby();
    if (frames_run_ % 60 == 0) evictIdle();
    last_work_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    last_present_seconds_ = std::chrono::duration<double>(presented - drawn).count();
    last_ahead_seconds_ = std::chrono::duration<double>(uploaded - presented).count();
    if (frames_run_ == 1)  // the start-up tool reads this against the moment it started us
        log("sdl: first frame presented at %lld ns (steady clock)",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(presented.time_since_epoch()).count()));
    if (options_.frames > 0 && frames_run_ >= options_.frames) {
        backgroundAndEnd(app);
        return false;
    }
    if (frames_run_ == 1) afterFirstFrame();
    waitForNextFrame();
    return true;
}

void SdlPlatform::afterFirstFrame() {
    drawer_->warmUp();  // the menu's frame built what it draws; the ways of drawing of play are built now
    // A worker loading a library beside the launch slowed the first frame by about as long as the
    // load took; the menu's frames have time to spare.
    if (opening_audio_) opening_audio_->begin();
    transport_->release();
    // the text fields' font library, loaded before a screen with a text field is opened
    text_library_ = std::async(std::launch::async, [] { TtfLibrary::load(); });
}

// The pictures no frame has drawn yet go up a little each frame, so the screens that show them
// later (the shop, the score screens, the overlays) cost no upload when they first open, and no
// frame of the menu pays for a whole screen's picture. Cheap to look for: the cache holds a few dozen.
void SdlPlatform::uploadAhead() {
    if (ahead_done_at_ == textures().additions()) return;  // nothing new since every one was uploaded
    uint64_t additions = textures().additions();
    uint64_t budget = kAheadBytesPerFrame;
    std::vector<std::shared_ptr<Texture>> waiting;
    for (const auto& texture : textures().decoded()) {
        // one let go of after it was shown comes back when it is drawn again, not ahead
        if (texture->standby() || drawer_->holds(*texture) || drawer_->evicted(*texture)) continue;
        waiting.push_back(texture);
    }
    // the small ones first (fonts, bars, buttons: play's first frame draws some), then a screen's
    // picture a strip at a time
    std::stable_partition(waiting.begin(), waiting.end(), [](const auto& texture) {
        return static_cast<uint64_t>(texture->width()) * static_cast<uint64_t>(texture->height()) * 4 <=
               kAheadBytesPerFrame;
    });
    for (const auto& texture : waiting) {
        if (budget == 0) break;
        budget -= std::min(budget, drawer_->uploadAhead(texture, budget));
    }
    if (!waiting.empty()) {
        trim_pending_ = true;
        return;
    }
    // All are uploaded and their decoded pixels gone: the freed megabytes go back to the system
    // (the allocator would otherwise keep them for later).
    if (trim_pending_) malloc_trim(0);
    trim_pending_ = false;
    ahead_done_at_ = additions;
}

// Pictures no screen shows next (the menu's and the game over's, while a run is played) give
// their driver memory back, one a frame (letting go of a picture makes the driver finish the
// frame that drew before); taken off standby, they are uploaded ahead like new ones. Looked at
// again only when the cache's pictures or their standby change, or while one is still drawn
// (until the screen on it ends).
void SdlPlatform::restStandby() {
    if (rested_at_ == textures().additions()) return;
    bool all_rested = true;
    for (const auto& texture : textures().decoded()) {
        if (!texture->standby()) continue;
        if (drawer_->rest(*texture)) return;
        if (drawer_->heldBytes(*texture) > 0)
            all_rested = false;
        else
            texture->dropPixels();  // one never uploaded keeps its packed copy only (packed by the preloader)
    }
    if (all_rested) rested_at_ = textures().additions();
}

// A screen's picture left undrawn for ten seconds gives its driver memory back (a full screen
// is 1.5 MB there); drawn again, it is uploaded from its packed pixels in about a millisecond.
// The sprite sheet and the fonts are drawn every frame, so they stay.
void SdlPlatform::evictIdle() {
    constexpr uint64_t kIdleFrames = 600;
    constexpr uint64_t kSmallestBytes = 256 * 1024;  // smaller ones cost more uploads than they free
    if (drawer_->evictIdle(kIdleFrames, kSmallestBytes) > 0) malloc_trim(0);
}

void SdlPlatform::takeOpenedAudio() {
    if (!opening_audio_ || !opening_audio_->ready()) return;
    // unless somebody (a test, a watched replay) has put its own sound in meanwhile
    if (platform().audio == opening_audio_) platform().audio = opening_audio_->take();
    opening_audio_.reset();
}

void SdlPlatform::handleEvent(const SDL_Event& event, Application& app) {
    Director& director = Director::instance();
    switch (event.type) {
    case SDL_QUIT:
        quitting_ = true;
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quitting_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!minimised_) {
                minimised_ = true;
                log("sdl: minimised, the frame loop stops");
                loseFocus(app, event.window.timestamp);
                director.stopAnimation();
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimised_) {
                minimised_ = false;
                log("sdl: restored, the frame loop goes on");
                app.applicationWillEnterForeground();
                director.startAnimation();
                gainFocus(app, event.window.timestamp);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            loseFocus(app, event.window.timestamp);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!minimised_) gainFocus(app, event.window.timestamp);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateGeometry();
            rememberWindow();
            break;
        default:
            break;
        }
        return;
    case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        bool alt_enter = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT);
        if (key == SDLK_F11 || alt_enter) {
            if (!event.key.repeat) toggleFullscreen();
            return;
        }
        break;
    }
    default:
        break;
    }
    input_.handle(event);
}

// Away from the window the game pauses and the sound with it; back, the sound goes on and the
// game waits on its pause screen for the player.
void SdlPlatform::loseFocus(Application& app, Uint32 ticks) {
    input_.setFocus(false, ticks);
    if (!has_focus_) return;
    has_focus_ = false;
    audio().pauseAll();
    app.applicationDidLoseFocus();
}

void SdlPlatform::gainFocus(Application& app, Uint32 ticks) {
    input_.setFocus(true, ticks);
    if (has_focus_) return;
    has_focus_ = true;
    audio().resumeAll();
    app.applicationDidGainFocus();
}

bool SdlPlatform::fullscreen() const {
    return borderless_full_ ||
           (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlPlatform::toggleFullscreen() {
    setFullscreen(!fullscreen());
    settings_->setInt(kFullscreenKey, fullscreen() ? 1 : 0);
    updateGeometry();
}

void SdlPlatform::setFullscreen(bool on) {
    if (on) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        if (!windowManagerDoesFullscreen(window_)) {
            // SDL would say yes and nothing would change: a borderless window over the whole
            // screen does the same
            log("sdl: no window manager makes windows fullscreen, covering the screen instead");
        } else if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            return;
        } else {
            log("sdl: desktop fullscreen refused (%s), covering the screen instead", SDL_GetError());
        }
        SDL_Rect screen{0, 0, windowed_.w, windowed_.h};
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        borderless_full_ = true;
        return;
    }
    if (borderless_full_) {
        borderless_full_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);
    } else if (SDL_SetWindowFullscreen(window_, 0) != 0) {
        log("sdl: cannot leave fullscreen: %s", SDL_GetError());
    }
    if (windowed_.w > 0 && windowed_.h > 0) {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
}

// A window the player sized stays that size next time (a fullscreen one keeps the size it had).
void SdlPlatform::rememberWindow() {
    if (fullscreen() || !settings_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return;
    settings_->setInt(kWidthKey, w);
    settings_->setInt(kHeightKey, h);
}

void SdlPlatform::updateGeometry() {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) {
        ow = ww;
        oh = wh;
    }
    Director& director = Director::instance();
    if (director.integerScale() != integer_scale_) {
        integer_scale_ = director.integerScale();
        settings_->setInt(kIntegerScaleKey, integer_scale_ ? 1 : 0);
    }
    input_.setGeometry(ww, wh, ow, oh, integer_scale_);
    drawer_->setLetterbox(director.letterbox(ow, oh, integer_scale_), director.getDesignResolution());
}

void SdlPlatform::draw() {
    drawer_->clear();
    Director::instance().collect(list_);
    drawer_->draw(list_);
    if (banner_visible_) drawer_->drawBanner(options_.banner_font);
}

bool SdlPlatform::screenshot(const std::string& path) {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!drawer_->readPixels(&pixels, &width, &height)) {
        log("sdl: cannot read the window's pixels: %s", SDL_GetError());
        return false;
    }
    return writePNG(path, pixels.data(), width, height);
}

bool SdlPlatform::backgroundAndEnd(Application& app) {
    log("sdl: window closed, going to the background");
    quitting_ = false;
    Director& director = Director::instance();
    director.stopAnimation();
    app.applicationDidEnterBackground();
    if (settings_) settings_->flush();
    // A game that restarts its frame loop in the background could not store its run: the
    // window stays once, so the player sees why; a second close ends it all the same.
    if (!director.hasEnded() && director.isAnimating() && !close_refused_) {
        close_refused_ = true;
        log("sdl: the game could not store its run; close the window again to quit without it");
        return false;
    }
    director.end();
    return true;
}

void SdlPlatform::waitForNextFrame() {
    using clock = std::chrono::steady_clock;
    if (!options_.screenshot.empty()) return;  // a screenshot run needs the steps, not the wall clock
    double interval = Director::instance().getAnimationInterval();
    if (interval <= 0) interval = Director::kStep;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(interval));
    const auto now = clock::now();
    if (!paced_ || now - next_frame_ > period) {
        next_frame_ = now + period;  // late by a whole frame: the game slows down, it never catches up
    } else {
        next_frame_ += period;
    }
    paced_ = true;
    std::this_thread::sleep_until(next_frame_);
}

}  // namespace engine::sdl
