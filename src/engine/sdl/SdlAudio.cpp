#include "engine/sdl/SdlAudio.h"
#include "engine/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/sdl/MixerLibrary.h"

namespace engine::sdl {

namespace {
// Decoded effects kept for reuse (music is streamed, never kept).
constexpr size_t kCacheBudget = 8u << 20;

// Loaded by open() before any MixerAudio exists.
const MixerLibrary& mix() { return *MixerLibrary::load(); }

int mixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

std::array<std::atomic<int>, MixerAudio::kChannels + 1> MixerAudio::channel_sound_{};
std::weak_ptr<MixerAudio> MixerAudio::current_;

std::shared_ptr<MixerAudio> MixerAudio::open() {
    std::string missing;
    if (!MixerLibrary::load(&missing)) {
        notice("audio: no sound, SDL_mixer cannot be loaded: %s", missing.c_str());
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        notice("audio: no sound, SDL audio failed: %s", SDL_GetError());
        return nullptr;
    }
    if ((mix().Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log("audio: MP3 decoding unavailable: %s", SDL_GetError());
    if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        notice("audio: no sound, cannot open a sound device: %s", SDL_GetError());
        mix().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mix().AllocateChannels(kChannels);
    for (auto& slot : channel_sound_) slot = 0;
    std::shared_ptr<MixerAudio> audio(new MixerAudio());
    current_ = audio;
    mix().ChannelFinished(&MixerAudio::channelDone);
    mix().HookMusicFinished(&MixerAudio::streamDone);
    audio->worker_ = std::thread(&MixerAudio::work, audio.get());
    notice("audio: sound device open (%s)", SDL_GetCurrentAudioDriver());
    return audio;
}

MixerAudio::~MixerAudio() {
    {
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        stopping_ = true;
    }
    jobs_changed_.notify_all();
    worker_.join();
    mix().ChannelFinished(nullptr);
    mix().HookMusicFinished(nullptr);
    mix().HaltChannel(-1);
    mix().HaltMusic();
    sounds_.clear();
    cache_.clear();
    mix().CloseAudio();
    mix().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    current_.reset();
}

MixerAudio::Stream::~Stream() {
    if (music) mix().FreeMusic(music);
}

// Runs on the mixer's thread (or inside Mix_HaltMusic): only hands the news to the main thread.
void MixerAudio::streamDone() { channelDone(kStreamChannel); }

// Runs on the mixer's thread (or inside Mix_HaltChannel): only hands the news to the main thread.
void MixerAudio::channelDone(int channel) {
    if (channel < 0 || channel > kStreamChannel) return;
    int id = channel_sound_[channel].exchange(0);
    if (id == 0) return;
    std::weak_ptr<MixerAudio> audio = current_;
    Director::instance().runOnMainThread([audio, id] {
        if (auto self = audio.lock()) self->finished(id);
    });
}

int MixerAudio::play2d(const std::string& file, bool loop, float volume) {
    std::shared_ptr<Clip> clip = cached(file);
    if (!clip) {
        std::vector<uint8_t> bytes = files().getDataFromFile(file);
        if (bytes.empty()) {
            report(file, "no such file");
            return kInvalid;
        }
        if (bytes.size() > kDecodeInline) return playStream(file, std::move(bytes), loop, volume);
        std::string error;
        Chunk chunk = decode(bytes, &error);
        if (!chunk) {
            report(file, error);
            return kInvalid;
        }
        clip = remember(file, std::move(chunk));
    }
    int channel = freeChannel();
    if (channel < 0) {
        log("audio: all %d channels busy, '%s' not played", kChannels, file.c_str());
        return kInvalid;
    }
    int id = next_id_++;
    Sound sound{file, channel, clip, nullptr, {}, loop, paused_, volume};
    channel_sound_[channel] = id;
    mix().Volume(channel, mixerVolume(volume));
    // A sound asked for while paused is not started until resume: SDL_mixer cannot pause a
    // channel in the first millisecond after start-up (it marks pauses with the tick count).
    if (!sound.waiting && !start(sound)) {
        channel_sound_[channel] = 0;
        log("audio: cannot play '%s': %s", file.c_str(), SDL_GetError());
        return kInvalid;
    }
    ++clip->users;
    sounds_[id] = std::move(sound);
    return id;
}

// Opened on the worker: reading a track's header (and, for MP3, indexing its frames) takes a while.
int MixerAudio::playStream(const std::string& file, std::vector<uint8_t> bytes, bool loop, float volume) {
    if (stream_id_ != 0) stop(stream_id_);
    int id = next_id_++;
    sounds_[id] = Sound{file, kStreamChannel, nullptr, nullptr, {}, loop, true, volume};
    stream_id_ = id;
    {
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        jobs_.push_back({id, file, std::move(bytes)});
    }
    jobs_changed_.notify_one();
    return id;
}

void MixerAudio::opened(int id, std::shared_ptr<Stream> stream, const std::string& error) {
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return;  // stopped while it opened
    if (!stream) {
        report(it->second.file, error);
        stop(id);
        return;
    }
    it->second.stream = std::move(stream);
    if (!paused_ && !startStream(it->second)) stop(id);
}

bool MixerAudio::startStream(Sound& sound) {
    sound.waiting = false;
    channel_sound_[kStreamChannel] = stream_id_;
    mix().VolumeMusic(mixerVolume(sound.volume));
    if (mix().PlayMusic(sound.stream->music, sound.loop ? -1 : 0) == 0) return true;
    log("audio: cannot play '%s': %s", sound.file.c_str(), SDL_GetError());
    channel_sound_[kStreamChannel] = 0;
    return false;
}

// Opening a stream on the worker while an effect is decoded here could fail the effect's format
// conversion now and then ("No conversion from source format to float"): the mixer's loaders
// are not safe side by side, so they take turns.
std::mutex& MixerAudio::decoderMutex() {
    static std::mutex mutex;
    return mutex;
}

void MixerAudio::work() {
    std::weak_ptr<MixerAudio> audio = current_;
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(jobs_mutex_);
            jobs_changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                SDL_TLSCleanup();  // a failed open left SDL's error text in this thread's storage
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto stream = std::make_shared<Stream>();
        stream->bytes = std::move(job.bytes);
        SDL_RWops* source = SDL_RWFromConstMem(stream->bytes.data(), static_cast<int>(stream->bytes.size()));
        std::string error;
        {
            std::lock_guard<std::mutex> lock(decoderMutex());
            stream->music = source ? mix().LoadMUS_RW(source, 1) : nullptr;  // the music frees its source
            if (!stream->music) error = SDL_GetError();
        }
        if (!stream->music) stream.reset();
        // The stream travels in the task, so it is freed even if the task never runs.
        Director::instance().runOnMainThread([audio, id = job.id, stream, error] {
            if (auto self = audio.lock()) self->opened(id, stream, error);
        });
    }
}

MixerAudio::Chunk MixerAudio::decode(const std::vector<uint8_t>& bytes, std::string* error) {
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    std::lock_guard<std::mutex> lock(decoderMutex());
    Mix_Chunk* chunk = source ? mix().LoadWAV_RW(source, 0) : nullptr;
    if (source) SDL_RWclose(source);
    if (!chunk) {
        *error = SDL_GetError();
        return nullptr;
    }
    return Chunk(chunk, [](Mix_Chunk* c) { mix().FreeChunk(c); });
}

bool MixerAudio::start(const Sound& sound) {
    return mix().PlayChannel(sound.channel, sound.clip->chunk.get(), sound.loop ? -1 : 0) >= 0;
}

int MixerAudio::freeChannel() const {
    for (int c = 0; c < kChannels; ++c)
        if (channel_sound_[c] == 0 && !mix().Playing(c)) return c;
    return -1;
}

void MixerAudio::setFinishCallback(int id, FinishCallback callback) {
    auto it = sounds_.find(id);
    if (it != sounds_.end()) it->second.callback = std::move(callback);
}

void MixerAudio::setVolume(int id, float volume) {
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    it->second.volume = volume;
    int channel = channelOf(id);
    if (channel == kStreamChannel)
        mix().VolumeMusic(mixerVolume(volume));
    else if (channel >= 0)
        mix().Volume(channel, mixerVolume(volume));
}

void MixerAudio::stop(int id) {
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    int channel = it->second.channel;
    int expected = id;
    // Stopping is not finishing: the hook finds the slot empty and reports nothing.
    if (channel_sound_[channel].compare_exchange_strong(expected, 0))
        channel == kStreamChannel ? static_cast<void>(mix().HaltMusic()) : static_cast<void>(mix().HaltChannel(channel));
    if (id == stream_id_) stream_id_ = 0;
    auto clip = it->second.clip;
    sounds_.erase(it);  // a stream's music is freed with it, after the halt
    release(clip);
}

void MixerAudio::stopAll() {
    std::vector<int> ids;
    for (const auto& [id, sound] : sounds_) ids.push_back(id);
    for (int id : ids) stop(id);
}

void MixerAudio::pauseAll() {
    paused_ = true;
    mix().Pause(-1);
    mix().PauseMusic();
}

void MixerAudio::resumeAll() {
    paused_ = false;
    mix().Resume(-1);
    mix().ResumeMusic();
    std::vector<int> failed;
    for (auto& [id, sound] : sounds_) {
        if (!sound.waiting) continue;
        if (sound.channel == kStreamChannel) {
            if (sound.stream && !startStream(sound)) failed.push_back(id);  // else it starts once open
            continue;
        }
        sound.waiting = false;
        if (!start(sound)) failed.push_back(id);
    }
    for (int id : failed) {
        log("audio: cannot play '%s': %s", sounds_[id].file.c_str(), SDL_GetError());
        stop(id);
    }
}

bool MixerAudio::isPlaying(int id) const { return channelOf(id) >= 0; }

float MixerAudio::volume(int id) const {
    int channel = channelOf(id);
    if (channel == kStreamChannel) return static_cast<float>(mix().VolumeMusic(-1)) / MIX_MAX_VOLUME;
    return channel < 0 ? -1.0f : static_cast<float>(mix().Volume(channel, -1)) / MIX_MAX_VOLUME;
}

// A sound that waits (paused, or its stream still opening) still holds its channel.
int MixerAudio::channelOf(int id) const {
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return -1;
    const Sound& sound = it->second;
    if (sound.channel == kStreamChannel) return id == stream_id_ ? kStreamChannel : -1;
    return channel_sound_[sound.channel] == id ? sound.channel : -1;
}

void MixerAudio::finished(int id) {
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    Sound sound = std::move(it->second);
    sounds_.erase(it);
    if (id == stream_id_) stream_id_ = 0;
    release(sound.clip);
    if (sound.callback) sound.callback(id, sound.file);
}

std::shared_ptr<MixerAudio::Clip> MixerAudio::cached(const std::string& file) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if ((*it)->file == file) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front();
        }
    }
    return nullptr;
}

std::shared_ptr<MixerAudio::Clip> MixerAudio::remember(const std::string& file, Chunk chunk) {
    auto clip = std::make_shared<Clip>();
    cached_bytes_ += chunk->alen;
    clip->chunk = std::move(chunk);
    clip->file = file;
    cache_.push_front(clip);
    return clip;
}

void MixerAudio::report(const std::string& file, const std::string& why) {
    static std::set<std::string> reported;  // a missing effect would otherwise log every hit
    if (reported.insert(file).second) log("audio: cannot load '%s': %s", file.c_str(), why.c_str());
}

void MixerAudio::release(const std::shared_ptr<Clip>& clip) {
    if (clip) --clip->users;
    for (auto it = cache_.end(); cached_bytes_ > kCacheBudget && it != cache_.begin();) {
        --it;
        if ((*it)->users > 0) continue;
        cached_bytes_ -= (*it)->chunk->alen;
        it = cache_.erase(it);
    }
}

}  // namespace engine::sdl
