/*
 * Plays sound effects and a looping playlist through the engine's audio. Each track's finish
 * callback calls done, which starts the next through playBgm. Volumes are products of the player's
 * setting, the master level and a mix level, worked out when a sound starts and again for the
 * current track when a setting changes.
 */
#include "fx/Audio.h"

#include "engine/Log.h"
#include "engine/Platform.h"

void Audio::init(const std::shared_ptr<Level>& level_) {
    engine::audio().lazyInit();
    if (level_) level = level_;
}

int Audio::play(const std::string& file, float volume) {
    if (sfx_volume == 0 || effects_mix == 0) return 0;
    return engine::audio().play2d(file, false, sfx_volume * master * effects_mix * volume);
}

void Audio::playBgm(bool) {
    engine::log("Starting BGM!");
    track_counter += 1;
    if (music_volume == 0) return;  // the counter still moves on, so the playlist advances while muted
    // Wraps the playlist: after track 4 of five the counter is 5 and comes back to 0.
    track_counter = track_counter % static_cast<int>(tracks.size());
    stopBgm();  // one track at a time
    music_id = engine::audio().play2d(tracks[track_counter], false, music_volume * master * music_mix);
    // The callback keeps a plain pointer to this object, which must outlive the track.
    engine::audio().setFinishCallback(music_id, [this](int id, const std::string& file) { done(id, file); });
}

void Audio::done(int, const std::string&) { playBgm(true); }

void Audio::stopBgm() {
    if (music_id != 0) engine::audio().stop(music_id);
}

void Audio::stopAll() { engine::audio().stopAll(); }

void Audio::pause() { engine::audio().pauseAll(); }

void Audio::resume() { engine::audio().resumeAll(); }

void Audio::volume(float v) {
    music_volume = v;
    sfx_volume = v;
    engine::audio().setVolume(music_id, master * v * music_mix);
}

void Audio::mix(float music, float effects) {
    music_mix = music;
    effects_mix = effects;
    engine::audio().setVolume(music_id, master * music_volume * music_mix);
}
