#pragma once
// Sound on the desktop. MixerAudio plays every sound (effects and music tracks alike) on its
// own SDL_mixer channel, so each handle has its own volume; decoded files are kept for reuse
// up to a memory budget. Large files (music) decode on a worker thread, so starting a track
// never holds up a frame; the sound starts when its samples are ready. Without a sound device
// the engine's SilentAudio stands in.
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Audio.h"

namespace engine::sdl {

class MixerAudio : public AudioEngine, public std::enable_shared_from_this<MixerAudio> {
public:
    static constexpr int kChannels = 32;
    static constexpr size_t kDecodeInline = 64u << 10;  // bigger files decode on the worker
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

    // Until it has ended or been stopped (a sound still decoding or paused counts).
    bool isPlaying(int id) const;
    float volume(int id) const;  // the mixer's volume of the handle's channel; -1 when not playing
    size_t cachedBytes() const { return cached_bytes_; }

private:
    using Chunk = std::shared_ptr<Mix_Chunk>;  // freed with Mix_FreeChunk
    struct Clip {
        Chunk chunk;
        std::string file;
        int users = 0;  // sounds holding it
    };
    struct Sound {
        std::string file;
        int channel = -1;
        std::shared_ptr<Clip> clip;  // null while the file decodes
        FinishCallback callback;
        bool loop = false;
        bool waiting = false;  // its channel is held; it starts on resume or once decoded
    };
    struct Job {
        std::string file;
        std::vector<uint8_t> bytes;
    };

    MixerAudio() = default;
    std::shared_ptr<Clip> cached(const std::string& file);
    std::shared_ptr<Clip> remember(const std::string& file, Chunk chunk);
    static Chunk decode(const std::vector<uint8_t>& bytes, std::string* error);
    void decoded(const std::string& file, Chunk chunk, const std::string& error);
    void work();
    void release(const std::shared_ptr<Clip>& clip);
    void finished(int id);
    int channelOf(int id) const;
    int freeChannel() const;
    static bool start(const Sound& sound);
    static void report(const std::string& file, const std::string& why);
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
    std::set<std::string> decoding_;

    std::thread worker_;
    std::mutex jobs_mutex_;
    std::condition_variable jobs_changed_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
};

}  // namespace engine::sdl
