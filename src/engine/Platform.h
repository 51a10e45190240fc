#pragma once
// The services a backend supplies. The executable picks the backend (SDL or headless)
// and installs its services here before the game starts; the game only sees these interfaces.
#include <memory>

#include "engine/Ads.h"
#include "engine/Audio.h"
#include "engine/Settings.h"

namespace engine {

struct Platform {
    std::shared_ptr<AudioEngine> audio;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<AdsPlugin> ads;
};

// The installed services. Never null members after a backend installed them.
Platform& platform();
AudioEngine& audio();
Settings& settings();
AdsPlugin& ads();

}  // namespace engine
