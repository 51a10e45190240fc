#pragma once
// Sound on the desktop. MixerAudio plays every sound (effects and music tracks alike) on its
// own SDL_mixer channel, so each handle has its own volume; decoded files are kept for reuse
// up to a memory budget. SilentAudio stands in without a sound device.
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace engine::sdl {

class MixerAudio : public AudioEngine, public std::enable_shared_from_this<MixerAudio> {
public:
    static constexpr int kChannels = 32;
    // Opens the sound device; null (and logged) when there is none.
    static std::shared_ptr<MixerAudio> open();
    ~MixerAudio() override;

    int play2d(const std::string& file, bool loop, float volume) override;
    void setFinishCallback(int id, FinishCallback callback) override;
    void setVolume(int id, float volume) override;
    void stop(int id) override;
    void stopAll() override;
    void pauseAll() override;
    void resumeAll() override;

    bool isPlaying(int id) const;
    float volume(int id) const;  // the mixer's volume of the handle's channel; -1 when not playing
    size_t cachedBytes() const { return cached_bytes_; }

private:
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        std::string file;
        int users = 0;  // channels playing it
    };
    struct Sound {
        std::string file;
        int channel = -1;
        std::shared_ptr<Clip> clip;
        FinishCallback callback;
        bool loop = false;
        bool waiting = false;  // asked for while paused: its channel is held, it starts on resume
    };

    MixerAudio() = default;
    std::shared_ptr<Clip> load(const std::string& file);
    void release(const std::shared_ptr<Clip>& clip);
    void finished(int id);
    int channelOf(int id) const;
    bool start(int channel, Mix_Chunk* chunk, bool loop);
    static void channelDone(int channel);

    // Written on the main thread before a channel starts, cleared by whoever ends it first
    // (the mixer thread's finish hook or stop()), so each sound is reported at most once.
    static std::array<std::atomic<int>, kChannels> channel_sound_;
    static std::weak_ptr<MixerAudio> current_;

    std::map<int, Sound> sounds_;
    std::list<std::shared_ptr<Clip>> cache_;  // most recently used first
    size_t cached_bytes_ = 0;
    int next_id_ = 1;
    bool paused_ = false;
};

// No device or --no-sound: hands out handles, plays nothing, and never reports a finish
// (nothing ever ends), so a music chain simply stays on its first track.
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

}  // namespace engine::sdl
