#pragma once
// Stands in for the sound until its device is open: loading SDL_mixer and opening a device take
// longer than the game's whole first frame, so the platform has it done on a worker once the
// first frame is shown (begin()). Until then nothing plays: a handle's volume or stop has no
// handle to act on, a pause is remembered. The first sound asked for waits for the device, so it
// is not lost. The platform swaps in the opened engine once it is ready().
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "engine/Audio.h"

namespace engine::sdl {

class OpeningAudio : public AudioEngine {
public:
    // `open` returns null when there is no sound.
    explicit OpeningAudio(std::function<std::shared_ptr<AudioEngine>()> open);
    ~OpeningAudio() override;

    // Runs `open` on its own thread (the first call only).
    void begin();
    bool ready() const;
    // The opened engine (silent when there was none), with the pause asked for meanwhile; begins
    // if nobody did and waits.
    std::shared_ptr<AudioEngine> take();

    int play2d(const std::string& file, bool loop, float volume) override { return take()->play2d(file, loop, volume); }
    void setFinishCallback(int id, FinishCallback callback) override;
    void setVolume(int id, float volume) override;
    void stop(int id) override;
    void stopAll() override;
    void pauseAll() override;
    void resumeAll() override;

private:
    std::function<std::shared_ptr<AudioEngine>()> open_;
    std::future<std::shared_ptr<AudioEngine>> opening_;
    std::shared_ptr<AudioEngine> opened_;
    bool paused_ = false;
};

}  // namespace engine::sdl
