#pragma once
// The audio engine where there is no sound: no device, --no-sound, or no backend at all. It
// hands out handles and plays nothing; nothing ever ends, so a music chain simply stays on its
// first track. The first sound asked for is logged once.
#include <string>

#include "engine/Audio.h"

namespace engine {

class SilentAudio : public AudioEngine {
public:
    int play2d(const std::string& file, bool loop, float volume) override;
    void setFinishCallback(int, FinishCallback) override {}
    void setVolume(int, float) override {}
    void stop(int) override {}
    void stopAll() override {}
    void pauseAll() override {}
    void resumeAll() override {}

private:
    int next_id_ = 1;
    bool logged_ = false;
};

}  // namespace engine
