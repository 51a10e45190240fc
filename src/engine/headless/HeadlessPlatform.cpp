#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/headless/Headless.h"

namespace engine::headless {

namespace {
// Simulated touches share one id, so they act as a single finger.
constexpr int kTouchId = 0;
}

HeadlessPlatform::HeadlessPlatform(std::vector<std::string> asset_dirs, std::shared_ptr<Settings> store)
    : audio(std::make_shared<RecordingAudio>()),
      settings(store ? std::move(store) : std::make_shared<Settings>()),
      http(std::make_shared<ScriptedHttp>()),
      ads(std::make_shared<RecordingAds>()) {
    // The sink captures `this`, so the destructor has to remove it before the members go.
    setLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(log_mutex_);
        log_lines_.push_back(line);
    });
    setOutStream(&printed_);
    Director::instance().reset();
    install();
    engine::files().setSearchPaths(std::move(asset_dirs));
}

HeadlessPlatform::~HeadlessPlatform() {
    // Unblock and join the worker before the transport goes away.
    http->close();
    // The `engine::` prefix is needed because the member `http` hides the function of that name.
    engine::http().shutdown();
    engine::http().setTransport(nullptr);
    // The scene is torn down while the services it may call on still exist.
    Director::instance().reset();
    keep_clock_reset();
    setOutStream(nullptr);
    setLogSink(nullptr);
}

// A clock the test or the simulation replaced stays: it is set around the platform, not by it.
void HeadlessPlatform::keep_clock_reset() {
    // The clock is moved out first because reset() would replace it along with the other services.
    auto clock = std::move(platform().clock);
    platform().reset();
    platform().clock = std::move(clock);
}

void HeadlessPlatform::install() {
    keep_clock_reset();
    Platform& services = platform();
    services.audio = audio;
    services.settings = settings;
    services.ads = ads;
    services.http->setTransport(http);
}

bool HeadlessPlatform::launch(Application& app) {
    // The calling thread becomes the main thread before the application starts, so work posted
    // during launch already has a thread to go to.
    Director::instance().setMainThread();
    return app.applicationDidFinishLaunching();
}

void HeadlessPlatform::step(int frames) {
    for (int i = 0; i < frames; ++i) Director::instance().step();
}

void HeadlessPlatform::touchBegan(Vec2f p) { Director::instance().getEventDispatcher().touchBegan(kTouchId, p); }

void HeadlessPlatform::touchMoved(Vec2f p) { Director::instance().getEventDispatcher().touchMoved(kTouchId, p); }

void HeadlessPlatform::touchEnded(Vec2f p) { Director::instance().getEventDispatcher().touchEnded(kTouchId, p); }

void HeadlessPlatform::tap(Vec2f p) {
    touchBegan(p);
    touchEnded(p);
}

void HeadlessPlatform::keyPressed(KeyCode code) { Director::instance().getEventDispatcher().keyPressed(code); }

void HeadlessPlatform::keyReleased(KeyCode code) { Director::instance().getEventDispatcher().keyReleased(code); }

void HeadlessPlatform::key(KeyCode code) {
    keyPressed(code);
    keyReleased(code);
}

std::vector<std::string> HeadlessPlatform::logLines() const {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return log_lines_;
}

std::string HeadlessPlatform::printed() const { return printed_.str(); }

void HeadlessPlatform::clearOutput() {
    {
        std::lock_guard<std::mutex> lock(log_mutex_);
        log_lines_.clear();
    }
    // str("") empties the text; clear() only resets the stream's error flags, so both are called.
    printed_.str("");
    printed_.clear();
}

}  // namespace engine::headless
