// The desktop services behind the engine API: SDL_mixer sound (on the dummy driver), the
// libcurl transport against a real server on 127.0.0.1, and the desktop ads stand-in.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Platform.h"
#include "engine/headless/Headless.h"
#include "engine/sdl/CurlHttp.h"
#include "engine/sdl/OpeningAudio.h"
#include "engine/sdl/SdlAudio.h"
#include "support/SdlTestSupport.h"
#include "support/TinyHttpServer.h"

using namespace engine;
using namespace sdltest;
using namespace std::chrono_literals;

namespace {

// A mono 16-bit WAV of `seconds` of a quiet square wave.
void writeWav(const std::string& path, double seconds) {
    // Mono 16-bit at 22050 Hz means the files cost 44100 bytes a second plus a 44-byte header.
    // Length in seconds therefore sets file size: 1.0 s gives 44144 bytes, 1.6 s gives 70604.
    const int rate = 22050;
    const auto samples = static_cast<uint32_t>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    // Writes the value's bytes as they lie in memory. WAV fields are little-endian, so the header
    // and samples come out right on a little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows its own eight bytes: 4 for WAVE, 24 for the format chunk,
    // 8 for the data chunk's header, then two bytes a sample.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    // In order: format chunk size, PCM, one channel, sample rate, bytes a second, bytes a sample
    // frame, bits a sample. A change to channels or sample width has to be carried through the
    // last four and the data sizes.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // The level flips each 50 samples, so a full wave is 100 samples, about 220 Hz. The cast keeps
    // the two's complement bits of -2000, which is how a signed sample is stored.
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 2000 : -2000));
}

// Steps the director (which runs what other threads posted) until `done` or `limit` passes.
bool stepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The condition is tested after a step, so a callback delivered by that step is seen at once.
    // A condition that never holds turns this into a plain wait that keeps the director running,
    // which several tests below use to catch late callbacks.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        Director::instance().step();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Gives each test a fresh director, a folder of generated sounds and a mixer engine opened on the
// dummy driver. The sounds differ in length to reach different paths: the short and long ones are
// decoded inside play2d, while the two tracks are big enough to be streamed.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        useOffscreenSdl();
        Director::instance().reset();
        writeWav(dir_ / "short.wav", 0.1);
        writeWav(dir_ / "long.wav", 1.0);
        writeWav(dir_ / "track.wav", 1.6);  // past the inline limit: streamed
        writeWav(dir_ / "other-track.wav", 2.5);
        // Lets the tests play the generated files by bare name. The test of the game's own sounds
        // replaces this path with the assets folder.
        files().setSearchPaths({dir_.path()});
        audio_ = sdl::MixerAudio::open();
        ASSERT_TRUE(audio_) << "the dummy sound driver always opens";
    }
    void TearDown() override {
        // The engine goes before the director is reset and before the fixture's folder is
        // destroyed, so it never outlives the files it may be streaming.
        audio_.reset();
        Director::instance().reset();
    }

    TempDir dir_;
    std::shared_ptr<sdl::MixerAudio> audio_;
};

// Plays one small and one large file from the game's assets and tells the two paths apart by
// cachedBytes: the effect raises it, the streamed track must leave it unchanged.
TEST_F(SdlAudioTest, TheGamesMP3EffectsDecodeAndItsMusicStreams) {
    // Mix_Init returns a mask of the decoders that are ready, so the MP3 bit is picked out rather
    // than comparing the whole result.
    EXPECT_TRUE(Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3);
    files().setSearchPaths({HALCYRA_ASSETS_DIR});
    int hit = audio_->play2d("sfx/hit.mp3", false, 1.0f);
    ASSERT_GT(hit, 0) << "a small effect decodes at once";
    size_t effect_bytes = audio_->cachedBytes();
    EXPECT_GT(effect_bytes, 0u);
    bool hit_done = false;
    audio_->setFinishCallback(hit, [&](int, const std::string&) { hit_done = true; });
    int music = audio_->play2d("music/boss_1.mp3", false, 0.3f);
    ASSERT_GT(music, 0);
    // play2d hands back the music's handle before the track is open, so the mixer's own state has
    // to be waited for while the director steps.
    EXPECT_TRUE(stepUntil([&] { return Mix_PlayingMusic() == 1; }, 5000ms)) << "the track streams";
    EXPECT_TRUE(audio_->isPlaying(music));
    // SDL_mixer keeps volume in whole steps out of 128. A volume of 0.3 is 38.4 steps, and 38/128
    // is about 0.297, which the tolerance of 0.01 accepts.
    EXPECT_NEAR(audio_->volume(music), 0.3f, 0.01f);
    EXPECT_TRUE(stepUntil([&] { return hit_done; }, 3000ms));
    EXPECT_EQ(audio_->cachedBytes(), effect_bytes) << "a streamed track keeps no decoded samples";
    audio_->stop(music);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// Two plays of the same file must stay separate in handle, volume and finish, even though they
// share a name.
TEST_F(SdlAudioTest, EachPlayHasItsHandleVolumeAndOneFinishOnTheMainThread) {
    int a = audio_->play2d("short.wav", false, 1.0f);
    int b = audio_->play2d("short.wav", false, 0.25f);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_FLOAT_EQ(audio_->volume(a), 1.0f);
    EXPECT_NEAR(audio_->volume(b), 0.25f, 0.01f);
    audio_->setVolume(a, 0.5f);
    EXPECT_NEAR(audio_->volume(a), 0.5f, 0.01f);
    EXPECT_NEAR(audio_->volume(b), 0.25f, 0.01f);

    std::vector<std::pair<int, std::string>> finished;
    bool on_main = true;
    auto record = [&](int id, const std::string& file) {
        // Once false this stays false, so a single callback on the wrong thread fails the test
        // whichever sound it belongs to.
        on_main = on_main && Director::instance().isMainThread();
        finished.emplace_back(id, file);
    };
    audio_->setFinishCallback(a, record);
    audio_->setFinishCallback(b, record);
    EXPECT_TRUE(stepUntil([&] { return finished.size() == 2; }, 3000ms));
    // Both finishes are already in. The extra 100 ms gives a repeated one time to arrive before
    // the count is checked again.
    stepUntil([] { return false; }, 100ms);
    ASSERT_EQ(finished.size(), 2u) << "each sound reports its end exactly once";
    EXPECT_TRUE(on_main);
    EXPECT_EQ(finished[0].second, "short.wav");
    EXPECT_FALSE(audio_->isPlaying(a));
}

// A finish callback means the sound ran out by itself. Ending it through stop or stopAll must
// clear the handle without calling back.
TEST_F(SdlAudioTest, StoppingIsNotFinishing) {
    int looped = audio_->play2d("short.wav", true, 1.0f);
    int once = audio_->play2d("long.wav", false, 1.0f);
    int finishes = 0;
    audio_->setFinishCallback(looped, [&](int, const std::string&) { ++finishes; });
    audio_->setFinishCallback(once, [&](int, const std::string&) { ++finishes; });
    // Long enough for the 0.1 s loop to pass its end twice, and short enough that the 1 s sound is
    // still playing when stopAll cuts it off.
    stepUntil([] { return false; }, 250ms);
    EXPECT_TRUE(audio_->isPlaying(looped)) << "a looping sound never ends by itself";
    audio_->stop(looped);
    audio_->stopAll();
    // Keeps stepping after the stops, since a finish wrongly posted by them would show up in a
    // later step and not inside the call.
    stepUntil([] { return false; }, 300ms);
    EXPECT_EQ(finishes, 0);
    EXPECT_FALSE(audio_->isPlaying(looped));
    EXPECT_FALSE(audio_->isPlaying(once));
}

TEST_F(SdlAudioTest, PausedSoundsWaitForResume) {
    audio_->pauseAll();
    int id = audio_->play2d("short.wav", false, 1.0f);  // started while paused: starts paused
    bool done = false;
    audio_->setFinishCallback(id, [&](int, const std::string&) { done = true; });
    // Four times the sound's 0.1 s length, so a sound that ignored the pause would have finished
    // by now.
    EXPECT_FALSE(stepUntil([&] { return done; }, 400ms));
    audio_->resumeAll();
    EXPECT_TRUE(stepUntil([&] { return done; }, 3000ms));
}

TEST_F(SdlAudioTest, ALargeFileStreamsToItsEndAndANewStreamStopsTheOld) {
    // Guards the fixture's assumption: if the inline limit grew past this file, the test would no
    // longer exercise streaming.
    ASSERT_GT(std::filesystem::file_size(dir_ / "track.wav"), sdl::MixerAudio::kDecodeInline);
    int replaced = audio_->play2d("other-track.wav", false, 0.5f);
    int track = audio_->play2d("track.wav", false, 0.5f);  // one stream at a time: the other stops
    ASSERT_GT(replaced, 0);
    ASSERT_GT(track, 0);
    EXPECT_FALSE(audio_->isPlaying(replaced));
    EXPECT_TRUE(audio_->isPlaying(track)) << "opening counts as playing";
    int effect = audio_->play2d("short.wav", false, 1.0f);  // effects play beside the stream
    EXPECT_TRUE(audio_->isPlaying(effect));
    size_t effect_bytes = audio_->cachedBytes();
    int finishes = 0, replaced_finishes = 0;
    // Counts a finish only when it names this track, so a callback carrying the replaced file's
    // name would leave the count at zero.
    audio_->setFinishCallback(track, [&](int, const std::string& file) { finishes += file == "track.wav"; });
    // The callback is attached to a sound that has already been stopped, and must stay uncalled to
    // the end of the test.
    audio_->setFinishCallback(replaced, [&](int, const std::string&) { ++replaced_finishes; });
    EXPECT_TRUE(stepUntil([&] { return Mix_PlayingMusic() == 1; }, 3000ms));
    EXPECT_NEAR(audio_->volume(track), 0.5f, 0.01f);
    audio_->setVolume(track, 0.25f);
    EXPECT_NEAR(audio_->volume(track), 0.25f, 0.01f);

    audio_->pauseAll();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    // The wait is longer than the whole 1.6 s track, so it would have run out if the pause had not
    // held it.
    EXPECT_FALSE(stepUntil([&] { return finishes > 0; }, 2000ms)) << "a paused stream does not run out";
    audio_->resumeAll();
    EXPECT_TRUE(stepUntil([&] { return finishes == 1; }, 6000ms));
    stepUntil([] { return false; }, 100ms);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(replaced_finishes, 0);
    EXPECT_FALSE(audio_->isPlaying(track));
    EXPECT_EQ(audio_->cachedBytes(), effect_bytes) << "only the effect's samples are kept";
}

// Paused before its stream has opened: it opens, and waits for the resume to start.
TEST_F(SdlAudioTest, AStreamAskedForWhilePausedStartsOnResume) {
    audio_->pauseAll();
    int track = audio_->play2d("track.wav", false, 1.0f);
    stepUntil([] { return false; }, 300ms);
    // Mix_PlayingMusic also returns 1 for paused music, so 0 shows that the track has not been
    // started at all, while its handle already counts as playing.
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_TRUE(audio_->isPlaying(track));
    audio_->resumeAll();
    // No director step comes between, so resumeAll itself must start the stream that was opened
    // during the pause.
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    audio_->stopAll();
    EXPECT_FALSE(audio_->isPlaying(track));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SdlAudioTest, MissingOrBrokenFilesPlayNothing) {
    std::ofstream(dir_ / "broken.mp3") << "not a sound";
    // One byte past the inline limit sends this file down the streaming path, where play2d returns
    // before the contents are examined. The small broken file above is decoded during the call and
    // refused there.
    std::ofstream(dir_ / "broken-track.mp3") << std::string(sdl::MixerAudio::kDecodeInline + 1, 'x');
    EXPECT_EQ(audio_->play2d("nothing.wav", false, 1), AudioEngine::kInvalid);
    EXPECT_EQ(audio_->play2d("broken.mp3", false, 1), AudioEngine::kInvalid);
    // A large broken file is only found out on the worker: its sound ends without a finish.
    int track = audio_->play2d("broken-track.mp3", false, 1);
    bool finished = false;
    audio_->setFinishCallback(track, [&](int, const std::string&) { finished = true; });
    EXPECT_TRUE(stepUntil([&] { return !audio_->isPlaying(track); }, 3000ms));
    EXPECT_FALSE(finished);
    audio_->setVolume(12345, 0.5f);  // unknown handles are ignored
    audio_->stop(12345);
    // The failures and the unknown handles must leave the engine able to play.
    EXPECT_GT(audio_->play2d("short.wav", false, 1), 0);
}

// Fills all the channels with sounds long enough to outlast the checks. One more play must be
// refused with kInvalid and leave the running ones alone.
TEST_F(SdlAudioTest, BusyChannelsRefuseRatherThanCutOff) {
    std::vector<int> ids;
    for (int i = 0; i < sdl::MixerAudio::kChannels; ++i) ids.push_back(audio_->play2d("long.wav", false, 1));
    for (int id : ids) EXPECT_GT(id, 0);
    EXPECT_EQ(audio_->play2d("short.wav", false, 1), AudioEngine::kInvalid);
    for (int id : ids) EXPECT_TRUE(audio_->isPlaying(id));
    audio_->stop(ids[0]);
    // The director is not stepped after the stop, so the channel has to be free as soon as stop
    // returns.
    EXPECT_GT(audio_->play2d("short.wav", false, 1), 0);
}

TEST(CurlTransportTest, GetPostAndStatusCodes) {
    sdl::CurlTransport curl;
    // Declared outside the block so that the responses are checked after the server is gone.
    HttpResponse got, posted, missing;
    {
        // The replies are handed out in the order listed, so the three requests must be performed
        // in the same order.
        TinyServer server({reply(200, "{\"message\":\"hi\"}"), reply(200, "[]"), reply(404, "no such page")});
        HttpRequest get{server.url("/config"), HttpRequest::Type::GET, "", "", nullptr};
        HttpRequest post{server.url("/allscores"), HttpRequest::Type::POST, "{\"score\":12}", "", nullptr};
        HttpRequest lost{server.url("/nothing"), HttpRequest::Type::GET, "", "", nullptr};
        got = curl.perform(get);
        posted = curl.perform(post);
        missing = curl.perform(lost);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 3u);
        // rfind with position 0 can match just at the start, so this tests that the request begins
        // with the expected line.
        EXPECT_EQ(requests[0].rfind("GET /config HTTP/1.1\r\n", 0), 0u) << requests[0];
        EXPECT_EQ(requests[1].rfind("POST /allscores HTTP/1.1\r\n", 0), 0u) << requests[1];
        EXPECT_NE(requests[1].find("\r\n\r\n{\"score\":12}"), std::string::npos) << requests[1];
    }
    EXPECT_TRUE(got.succeeded);
    EXPECT_EQ(got.code, 200);
    EXPECT_EQ(got.body, "{\"message\":\"hi\"}");
    EXPECT_TRUE(posted.succeeded);
    // An HTTP error status counts as a failed request, yet its code and body still reach the
    // caller.
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.code, 404);
    EXPECT_EQ(missing.body, "no such page");
}

// A busy server's Retry-After reaches the game as sent, whatever the header's case and spacing.
TEST(CurlTransportTest, ABusyServersRetryAfterIsRead) {
    sdl::CurlTransport curl;
    auto busy = [](const std::string& header) {
        // The header under test is spliced in as given, so its case and spacing reach the client
        // unaltered. Content-Length matches the four bytes of the body.
        return "HTTP/1.1 503 Busy\r\n" + header + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbusy";
    };
    TinyServer server({busy("Retry-After: 10"), busy("retry-after:\t7  "), reply(503, "busy")});
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        HttpRequest post{server.url("/replays/7"), HttpRequest::Type::POST, "replay", "", nullptr};
        HttpResponse response = curl.perform(post);
        EXPECT_EQ(response.code, 503);
        seen.push_back(response.retry_after);
    }
    // The tab before 7 and the spaces after it are trimmed, and a reply without the header leaves
    // the field empty.
    EXPECT_EQ(seen, (std::vector<std::string>{"10", "7", ""}));
}

// Held (while the game builds its first frame), a request waits for release; a cancel ends it.
TEST(CurlTransportTest, AHeldRequestWaitsForReleaseAndACancelEndsIt) {
    TinyServer server({reply(200, "late")});
    sdl::CurlTransport curl;
    curl.hold();
    HttpRequest get{server.url("/config"), HttpRequest::Type::GET, "", "", nullptr};
    // perform blocks while the transport is held, so it needs its own thread. The explicit async
    // policy matters: a deferred task would make wait_for report deferred instead of timeout.
    auto sent = std::async(std::launch::async, [&] { return curl.perform(get); });
    EXPECT_EQ(sent.wait_for(200ms), std::future_status::timeout);
    EXPECT_TRUE(server.requests().empty());
    curl.release();
    HttpResponse got = sent.get();
    EXPECT_TRUE(got.succeeded) << got.error;
    EXPECT_EQ(got.body, "late");

    sdl::CurlTransport quitting;
    quitting.hold();
    auto held = std::async(std::launch::async, [&] { return quitting.perform(get); });
    // The cancel may land before or after the other thread has entered perform, and the request
    // must end as cancelled either way.
    quitting.cancel();
    ASSERT_EQ(held.wait_for(500ms), std::future_status::ready);  // well before the hold runs out
    EXPECT_EQ(held.get().error, "cancelled");
}

TEST(CurlTransportTest, ADeadOrSilentServerFailsInsteadOfHanging) {
    // Nothing listens on a port that was just closed.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so bind picks a free one and getsockname reads back which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    std::string dead = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/config";

    sdl::CurlTransport curl(5000, 300);
    HttpResponse refused = curl.perform({dead, HttpRequest::Type::GET, "", "", nullptr});
    EXPECT_FALSE(refused.succeeded);
    // A code of 0 means no HTTP status was received, which separates a failed connection from an
    // error reply such as the 404 above.
    EXPECT_EQ(refused.code, 0);
    EXPECT_FALSE(refused.error.empty());

    TinyServer silent({""});
    HttpResponse timed_out = curl.perform({silent.url("/config"), HttpRequest::Type::GET, "", "", nullptr});
    EXPECT_FALSE(timed_out.succeeded);
    EXPECT_EQ(timed_out.code, 0);
    EXPECT_NE(timed_out.error.find("timed out"), std::string::npos) << timed_out.error;
}

// A hostile server's 300 MB reply: dropped as a failed request once the limit is passed (or at
// once when its length is announced), so the game never holds more than the limit of it.
TEST(CurlTransportTest, AReplyPastTheLimitIsDroppedAsAFailure) {
    const size_t hostile = 300u << 20;
    // Covers both ways of noticing the size: from the announced length before the body, and by
    // counting bytes as they arrive.
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        StreamingServer server(hostile, announced);
        sdl::CurlTransport curl;
        HttpResponse response = curl.perform({server.url("/config"), HttpRequest::Type::GET, "", "", nullptr});
        EXPECT_FALSE(response.succeeded);
        EXPECT_NE(response.error.find("larger than"), std::string::npos) << response.error;
        // What had arrived before the limit is discarded, so a caller cannot mistake a cut-off
        // body for a whole one.
        EXPECT_TRUE(response.body.empty());
        // what the sockets' buffers take in before the client hangs up, no more
        EXPECT_LT(server.sent(), 32u << 20);
    }
    // A body of exactly the limit is still accepted, so the check must refuse sizes above it and
    // not the limit itself.
    StreamingServer fits(kMaxReplyBytes, false);
    HttpResponse whole = sdl::CurlTransport().perform({fits.url("/config"), HttpRequest::Type::GET, "", "", nullptr});
    EXPECT_TRUE(whole.succeeded) << whole.error;
    EXPECT_EQ(whole.body.size(), kMaxReplyBytes);
}

// waitIdle returns when the transport has done its work, but the callback is still queued for the
// director. The next step delivers it, which keeps game code on the main thread.
TEST(CurlTransportTest, ClientCompletionsArriveOnTheMainThread) {
    Director::instance().reset();
    TinyServer server({reply(200, "ok")});
    HttpClient& client = http();
    client.setTransport(std::make_shared<sdl::CurlTransport>());
    client.setBaseUrl(server.url(""));
    std::shared_ptr<HttpResponse> answer;
    bool on_main = false;
    auto request = std::make_shared<HttpRequest>();
    request->url = "/config";
    request->callback = [&](HttpClient*, std::shared_ptr<HttpResponse> response) {
        on_main = Director::instance().isMainThread();
        answer = response;
    };
    client.send(request);
    client.waitIdle();
    EXPECT_FALSE(answer) << "completions wait for the next frame";
    Director::instance().step();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(on_main);
    EXPECT_TRUE(answer->succeeded);
    EXPECT_EQ(answer->body, "ok");
    // http() is shared by the whole process, so the client is shut down and its transport and base
    // URL are cleared for the tests that follow.
    client.shutdown();
    client.setTransport(nullptr);
    client.setBaseUrl("");
}

}  // namespace

// The sound's stand-in while the device opens on a worker: nothing is lost or played twice.
TEST(OpeningAudioTest, APauseWaitsForTheDeviceAndTheFirstSoundWaitsForItToOpen) {
    std::promise<void> may_open;
    auto device = std::make_shared<headless::RecordingAudio>();
    // The opener blocks until the promise is set. begin must therefore run it on another thread,
    // or the calls before set_value would never be reached.
    sdl::OpeningAudio opening([&, device] {
        may_open.get_future().wait();
        return std::shared_ptr<AudioEngine>(device);
    });
    EXPECT_FALSE(opening.ready());
    opening.begin();
    EXPECT_FALSE(opening.ready());
    opening.pauseAll();  // the window lost focus before the device was open
    opening.setVolume(7, 0.5f);  // no handle exists yet: nothing to act on
    opening.stop(7);
    // Has to come before play2d, which waits for the device and would otherwise block for good.
    may_open.set_value();
    int id = opening.play2d("sfx/confirm.mp3", false, 0.8f);
    EXPECT_TRUE(opening.ready());
    // Two calls reached the device: the pause kept from before it opened, then the play. The
    // volume and stop for handle 7 were dropped, not saved up.
    ASSERT_EQ(device->calls.size(), 2u);
    EXPECT_EQ(device->calls[0].kind, headless::RecordingAudio::Call::Kind::PauseAll);
    EXPECT_EQ(device->calls[1].kind, headless::RecordingAudio::Call::Kind::Play);
    EXPECT_EQ(device->calls[1].file, "sfx/confirm.mp3");
    opening.setVolume(id, 0.25f);  // once open, everything goes through
    opening.resumeAll();
    ASSERT_EQ(device->calls.size(), 4u);
    EXPECT_EQ(device->calls[2].volume, 0.25f);
    EXPECT_EQ(device->calls[3].kind, headless::RecordingAudio::Call::Kind::ResumeAll);
    EXPECT_EQ(opening.take(), device);
}

// An opener that returns null must still give the game a usable engine. begin is not called here,
// so take has to do the opening itself.
TEST(OpeningAudioTest, NoDeviceLeavesASilentEngine) {
    sdl::OpeningAudio opening([] { return std::shared_ptr<AudioEngine>(); });
    auto engine = opening.take();
    ASSERT_TRUE(engine);
    EXPECT_GT(engine->play2d("sfx/confirm.mp3", false, 1), 0);  // a handle, and silence
}
