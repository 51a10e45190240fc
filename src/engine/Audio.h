#pragma once
// The audio player the game talks to. Backends implement it; finish notifications are
// always delivered on the main thread (through Director::runOnMainThread).
#include <functional>
#include <memory>
#include <string>

namespace engine {

class AudioEngine {
public:
    static constexpr int kInvalid = -1;
    using FinishCallback = std::function<void(int id, const std::string& file)>;

    virtual ~AudioEngine() = default;
    virtual void lazyInit() {}
    // Plays `file` (an asset name) at `volume` 0..1; returns a handle > 0, or kInvalid.
    virtual int play2d(const std::string& file, bool loop, float volume) = 0;
    virtual void setFinishCallback(int id, FinishCallback callback) = 0;
    virtual void setVolume(int id, float volume) = 0;
    virtual void stop(int id) = 0;
    virtual void stopAll() = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
};

}  // namespace engine
