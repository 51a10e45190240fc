#pragma once
// Every service the game reaches, in one place. The backend the executable picks (SDL or
// headless) installs its own before the game starts; the engine keeps the rest. reset() puts
// back the silent defaults, so each test starts from the same ground.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/Ads.h"
#include "engine/Audio.h"
#include "engine/Settings.h"

namespace engine {

class FileUtils;
class FontCache;
class HttpClient;
class NativeBridge;
class Renderer;
class TextureCache;

struct Platform {
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Installed by the backend; never null (reset() gives silent ones), but the renderer is
    // null where nothing draws.
    std::shared_ptr<Renderer> renderer;
    std::shared_ptr<AudioEngine> audio;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<AdsPlugin> ads;
    std::function<int64_t()> clock;  // the wall clock in seconds; empty: the real one

    // Kept by the engine for the whole process; reset() empties them in place.
    const std::unique_ptr<HttpClient> http;  // the backend gives it its transport
    const std::unique_ptr<FileUtils> files;  // the asset search paths
    const std::unique_ptr<TextureCache> textures;
    const std::unique_ptr<FontCache> fonts;
    const std::unique_ptr<NativeBridge> bridge;

    // No renderer, a silent audio engine, an in-memory settings store, no ads, the real clock,
    // no HTTP transport (the worker stopped), no search paths, empty caches, no native methods.
    void reset();
};

Platform& platform();
AudioEngine& audio();
Settings& settings();
AdsPlugin& ads();
HttpClient& http();
FileUtils& files();
TextureCache& textures();
FontCache& fonts();
NativeBridge& bridge();

}  // namespace engine
