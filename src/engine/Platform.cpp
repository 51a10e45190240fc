#include "engine/Platform.h"

#include "engine/Log.h"

namespace engine {

namespace {

// Stand-ins used when no backend installed a service: the game keeps running, silently.
class SilentAudio : public AudioEngine {
public:
    int play2d(const std::string&, bool, float) override { return kInvalid; }
    void setFinishCallback(int, FinishCallback) override {}
    void setVolume(int, float) override {}
    void stop(int) override {}
    void stopAll() override {}
    void pauseAll() override {}
    void resumeAll() override {}
};

class SilentAds : public AdsPlugin {
public:
    void init() override {}
    void setListener(AdsListener*) override {}
    void show(const std::string&) override {}
};

template <class Service, class Fallback>
Service& installed(std::shared_ptr<Service>& slot, const char* what) {
    if (!slot) {
        log("Platform: no %s installed, using a silent one", what);
        slot = std::make_shared<Fallback>();
    }
    return *slot;
}

}  // namespace

Platform& platform() {
    // Never destroyed: nodes torn down at exit may still reach for their services.
    static Platform* services = new Platform();
    return *services;
}

AudioEngine& audio() { return installed<AudioEngine, SilentAudio>(platform().audio, "audio engine"); }
Settings& settings() { return installed<Settings, Settings>(platform().settings, "settings store"); }
AdsPlugin& ads() { return installed<AdsPlugin, SilentAds>(platform().ads, "ads plug-in"); }

}  // namespace engine
