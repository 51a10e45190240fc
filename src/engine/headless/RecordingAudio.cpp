/*
 * Keeps two records of sound: `calls`, a history of requests that is only appended to here, and
 * `playing_`, the sounds that have neither been stopped nor finished. Starting a sound adds to
 * both, and the id it returns links later calls to its entry. Nothing ends by itself: a sound
 * stays in `playing_` until it is stopped or finish() is called for it.
 */
#include <algorithm>

#include "engine/Director.h"
#include "engine/headless/Headless.h"

namespace engine::headless {

namespace {
RecordingAudio::Call makeCall(RecordingAudio::Call::Kind kind, int id = 0, const std::string& file = "",
                              float volume = 0, bool loop = false) {
    return {kind, id, file, volume, loop, Director::instance().frames()};
}
}  // namespace

int RecordingAudio::play2d(const std::string& file, bool loop, float volume) {
    // Ids count up from 1 and are not reused, even after stopAll().
    int id = next_id_++;
    calls.push_back(makeCall(Call::Kind::Play, id, file, volume, loop));
    playing_.push_back({id, file, nullptr});
    return id;
}

void RecordingAudio::setFinishCallback(int id, FinishCallback callback) {
    // An id that is no longer playing matches nothing, and its callback is dropped.
    for (auto& p : playing_)
        if (p.id == id) p.callback = std::move(callback);
}

void RecordingAudio::setVolume(int id, float volume) {
    calls.push_back(makeCall(Call::Kind::SetVolume, id, "", volume));
}

void RecordingAudio::stop(int id) {
    calls.push_back(makeCall(Call::Kind::Stop, id));
    // The callback goes with the entry, so a stopped sound does not report a finish.
    std::erase_if(playing_, [id](const Playing& p) { return p.id == id; });
}

void RecordingAudio::stopAll() {
    calls.push_back(makeCall(Call::Kind::StopAll));
    playing_.clear();
}

// Pausing is only recorded; isPlaying() stays true for a paused sound.
void RecordingAudio::pauseAll() { calls.push_back(makeCall(Call::Kind::PauseAll)); }

void RecordingAudio::resumeAll() { calls.push_back(makeCall(Call::Kind::ResumeAll)); }

void RecordingAudio::finish(int id) {
    auto it = std::find_if(playing_.begin(), playing_.end(), [id](const Playing& p) { return p.id == id; });
    if (it == playing_.end()) return;
    Playing ended = std::move(*it);
    // Erased before the callback is posted, so the callback sees the sound as no longer playing
    // and a second finish() for the id does nothing.
    playing_.erase(it);
    // A real device reports the end from its own thread; the game hears of it on the main thread.
    if (ended.callback) Director::instance().runOnMainThread([ended] { ended.callback(ended.id, ended.file); });
}

std::vector<RecordingAudio::Call> RecordingAudio::plays() const {
    std::vector<Call> result;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
                 [](const Call& c) { return c.kind == Call::Kind::Play; });
    return result;
}

bool RecordingAudio::isPlaying(int id) const {
    return std::any_of(playing_.begin(), playing_.end(), [id](const Playing& p) { return p.id == id; });
}

}  // namespace engine::headless
