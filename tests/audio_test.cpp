/*
 * Drives the audio layer against a recording back end and checks which files it asks for, at what
 * volume and in which order. The music and effect volumes expected here are products of the volume
 * set, a master factor of 0.5, the mix level and, for effects, the effect's own level. The
 * playlist tests rely on the track counter, which moves on with each playBgm() call and wraps at
 * the end.
 */
#include <gtest/gtest.h>

#include "engine/Platform.h"
#include "engine/headless/Headless.h"
#include "fx/Audio.h"

namespace {

using Call = engine::headless::RecordingAudio::Call;

// The platform comes first, so the recorder exists before init() runs and outlives the audio
// object.
struct AudioTest : ::testing::Test {
    engine::headless::HeadlessPlatform platform{{HALCYRA_ASSETS_DIR}};
    Audio audio;
    void SetUp() override { audio.init(nullptr); }
    std::vector<std::string> played() const {
        std::vector<std::string> files;
        for (auto& call : platform.audio->plays()) files.push_back(call.file);
        return files;
    }
};

}  // namespace

TEST_F(AudioTest, EffectsPlayAtVolumeTimesMasterTimesTheirOwnLevel) {
    audio.volume(1.0f);
    audio.play("sfx/explosion3.mp3", 0.8f);
    auto plays = platform.audio->plays();
    ASSERT_EQ(plays.size(), 1u);
    // 1.0 set, times the master 0.5, times the effect's 0.8.
    EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
    EXPECT_FALSE(plays[0].loop);
}

TEST_F(AudioTest, MixLevelsScaleEffectsAndTheTrackPlayingAtOnce) {
    audio.volume(0.6f);
    audio.playBgm(false);
    audio.mix(0.5f, 0.25f);
    // A reference to the live record, so back() below also sees the calls made later in the test.
    auto& calls = platform.audio->calls;
    ASSERT_EQ(calls.back().kind, Call::Kind::SetVolume);
    EXPECT_EQ(calls.back().id, audio.music_id);
    // The music side of the mix is the first argument: 0.6 * 0.5 * 0.5 = 0.15.
    EXPECT_FLOAT_EQ(calls.back().volume, 0.6f * 0.5f * 0.5f);
    audio.play("sfx/hit.mp3", 0.8f);
    // The effects side is the second one: 0.6 * 0.5 * 0.25 * 0.8 = 0.06.
    EXPECT_FLOAT_EQ(platform.audio->plays().back().volume, 0.6f * 0.5f * 0.25f * 0.8f);
    audio.volume(1.0f);  // the sound switch keeps the music's level under it
    EXPECT_FLOAT_EQ(calls.back().volume, 1.0f * 0.5f * 0.5f);
    audio.mix(0.5f, 0.0f);
    size_t plays = platform.audio->plays().size();
    EXPECT_EQ(audio.play("sfx/hit.mp3", 1.0f), 0);
    EXPECT_EQ(platform.audio->plays().size(), plays) << "effects at zero are not played at all";
}

TEST_F(AudioTest, MutedPlaysNothingButTheMusicCounterStillAdvances) {
    audio.volume(0.0f);
    EXPECT_EQ(audio.play("sfx/hit.mp3", 1.0f), 0);
    audio.playBgm(false);
    audio.playBgm(false);
    audio.playBgm(false);
    EXPECT_TRUE(played().empty());
    // Three muted calls leave the counter at 3, so the first audible one moves to 4, which is
    // hasten when the list is counted from 0.
    EXPECT_EQ(audio.track_counter, 3);
    audio.volume(0.6f);
    audio.playBgm(false);
    EXPECT_EQ(played(), std::vector<std::string>{"music/hasten.mp3"});
    EXPECT_FLOAT_EQ(platform.audio->plays()[0].volume, 0.3f);
}

TEST_F(AudioTest, EachTrackEndStartsTheNextAndThePlaylistWraps) {
    audio.volume(0.3f);
    audio.playBgm(false);  // the first track after start-up is the second of the list
    EXPECT_EQ(played().back(), "music/boss_1.mp3");
    // Starting at track 1, three endings lead through 2 and 3 to 4; the next one wraps to 0.
    for (int i = 0; i < 3; ++i) {
        platform.audio->finish(audio.music_id);
        platform.step();  // finish notifications arrive on the main thread, during a frame
    }
    EXPECT_EQ(played().back(), "music/hasten.mp3");
    platform.audio->finish(audio.music_id);
    platform.step();
    EXPECT_EQ(played().back(), "music/fight_1.mp3");
    EXPECT_EQ(audio.track_counter, 0);
}

TEST_F(AudioTest, ANewTrackStopsTheOneThatPlays) {
    audio.volume(0.3f);
    audio.playBgm(false);
    // Kept here because the next playBgm() replaces music_id.
    int first = audio.music_id;
    audio.playBgm(false);  // say a resumed run's track, while the menu's still plays
    EXPECT_FALSE(platform.audio->isPlaying(first));
    EXPECT_TRUE(platform.audio->isPlaying(audio.music_id));
    EXPECT_EQ(played(), (std::vector<std::string>{"music/boss_1.mp3", "music/victory_1.mp3"}));
}

TEST_F(AudioTest, VolumeChangesTheRunningTrack) {
    audio.volume(1.0f);
    audio.playBgm(false);
    audio.volume(0.6f);
    auto& calls = platform.audio->calls;
    ASSERT_FALSE(calls.empty());
    // The last call is a volume change on the same track, so the music is adjusted and not started
    // again.
    EXPECT_EQ(calls.back().kind, Call::Kind::SetVolume);
    EXPECT_EQ(calls.back().id, audio.music_id);
    EXPECT_FLOAT_EQ(calls.back().volume, 0.3f);
}
