#pragma once
// Sound on the desktop. MixerAudio plays small files (effects) on their own SDL_mixer channel,
// decoded whole and kept for reuse up to a memory budget, so each handle has its own volume.
// Large files (music) are streamed through the mixer's one music stream, decoded a little at a
// time as they play, so a track costs its compressed bytes, not minutes of samples; one stream
// plays at a time, and starting another stops (does not finish) the one playing. A stream is
// opened on a worker thread, so starting a track never holds up a frame. Without a sound device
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
    static constexpr size_t kDecodeInline = 64u << 10;  // bigger files are streamed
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
    float volume(int id) const;  // the mixer's volume of the handle; -1 when not playing
    size_t cachedBytes() const { return cached_bytes_; }  // decoded effects kept for reuse

private:
    using Chunk = std::shared_ptr<Mix_Chunk>;  // freed with Mix_FreeChunk
    struct Clip {
        Chunk chunk;
        std::string file;
        int users = 0;  // sounds holding it
    };
    // A music file opened for streaming: the mixer reads its bytes as it plays.
    struct Stream {
        std::vector<uint8_t> bytes;
        Mix_Music* music = nullptr;
        ~Stream();
    };
    struct Sound {
        std::string file;
        int channel = -1;  // kStreamChannel for the music stream
        std::shared_ptr<Clip> clip;
        std::shared_ptr<Stream> stream;  // null while it opens
        FinishCallback callback;
        bool loop = false;
        bool waiting = false;  // it starts on resume, or once its stream is open
        float volume = 1;
    };
    struct Job {
        int id;
        std::string file;
        std::vector<uint8_t> bytes;
    };
    static constexpr int kStreamChannel = kChannels;  // past the effects' channels

    MixerAudio() = default;
    static std::mutex& decoderMutex();
    std::shared_ptr<Clip> cached(const std::string& file);
    std::shared_ptr<Clip> remember(const std::string& file, Chunk chunk);
    static Chunk decode(const std::vector<uint8_t>& bytes, std::string* error);
    int playStream(const std::string& file, std::vector<uint8_t> bytes, bool loop, float volume);
    void opened(int id, std::shared_ptr<Stream> stream, const std::string& error);
    bool startStream(Sound& sound);
    void work();
    void release(const std::shared_ptr<Clip>& clip);
    void finished(int id);
    int channelOf(int id) const;
    int freeChannel() const;
    static bool start(const Sound& sound);
    static void report(const std::string& file, const std::string& why);
    static void channelDone(int channel);
    static void streamDone();

    // Written on the main thread before a channel starts, cleared by whoever ends it first
    // (the mixer thread's finish hook or stop()), so each sound is reported at most once.
    // The last slot is the music stream's.
    static std::array<std::atomic<int>, kChannels + 1> channel_sound_;
    static std::weak_ptr<MixerAudio> current_;

    std::map<int, Sound> sounds_;
    std::list<std::shared_ptr<Clip>> cache_;  // most recently used first
    size_t cached_bytes_ = 0;
    int next_id_ = 1;
    bool paused_ = false;
    int stream_id_ = 0;  // the sound that holds the music stream, playing or opening

    std::thread worker_;
    std::mutex jobs_mutex_;
    std::condition_variable jobs_changed_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
};

}  // namespace engine::sdl
