/*
 * Builds the one set of services behind the free accessor functions and puts it back to its
 * defaults on request. The constructor creates the engine-kept services first because reset(),
 * which it then calls, dereferences them. The accessors follow whatever pointer is installed at
 * that moment, and reset() swaps the audio, settings and ads objects for new ones, so a reference
 * to one of those should not be kept across a reset.
 */
#include "engine/Platform.h"

#include "engine/Ads.h"
#include "engine/BMFont.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/NativeBridge.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/SilentAds.h"
#include "engine/SilentAudio.h"
#include "engine/Texture.h"

namespace engine {

Platform::Platform()
    : http(std::make_unique<HttpClient>()),
      files(std::make_unique<FileUtils>()),
      textures(std::make_unique<TextureCache>()),
      fonts(std::make_unique<FontCache>()),
      bridge(std::make_unique<NativeBridge>()) {
    reset();
}

Platform::~Platform() = default;

void Platform::reset() {
    renderer.reset();
    audio = std::make_shared<SilentAudio>();
    settings = std::make_shared<Settings>();
    ads = std::make_shared<SilentAds>();
    clock = nullptr;
    // Shut down before the transport is taken away, so the worker is not left running without one.
    http->shutdown();
    http->setTransport(nullptr);
    http->setBaseUrl("");
    files->setSearchPaths({});
    textures->clear();
    textures->setPixelsWanted(true);
    fonts->clear();
    bridge->clear();
}

Platform& platform() {
    // Never destroyed: nodes torn down at exit may still reach for their services.
    static Platform* services = new Platform();
    return *services;
}

AudioEngine& audio() { return *platform().audio; }
Settings& settings() { return *platform().settings; }
AdsPlugin& ads() { return *platform().ads; }
HttpClient& http() { return *platform().http; }
FileUtils& files() { return *platform().files; }
TextureCache& textures() { return *platform().textures; }
FontCache& fonts() { return *platform().fonts; }
NativeBridge& bridge() { return *platform().bridge; }

}  // namespace engine
