#pragma once
#include <memory>
#include <string>
#include <vector>

class Level;

// Background music (a five-track playlist, each track's end starting the next) and sound
// effects, both at the player's one volume setting, each scaled by its own mix level.
class Audio {
public:
    std::vector<std::string> tracks{"music/fight_1.mp3", "music/boss_1.mp3", "music/victory_1.mp3",
                                    "music/cast_me_king.mp3", "music/hasten.mp3"};
    float master = 0.5f;
    int track_counter = 0;
    float music_volume = 1.0f;
    int music_id = 0;
    float sfx_volume = 0.5f;
    float music_mix = 1.0f;  // the settings screen's music level, 0..1
    float effects_mix = 1.0f;  // the settings screen's effects level, 0..1
    std::shared_ptr<Level> level;

    void init(const std::shared_ptr<Level>& level);
    int play(const std::string& file, float volume);
    void playBgm(bool next);
    void done(int id, const std::string& file);
    void stopBgm();
    void stopAll();
    void pause();
    void resume();
    void volume(float v);
    // Sets both mix levels; the track playing follows at once.
    void mix(float music, float effects);
};
