#pragma once
// Headless backend: no window, no sound device. Frames are stepped by hand, input is injected
// in design units, and everything the game plays, stores, logs, prints and requests is recorded.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Ads.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Events.h"
#include "engine/Http.h"
#include "engine/Settings.h"

namespace engine::headless {

// Records every call; never plays anything. finish() reports a sound as ended.
class RecordingAudio : public AudioEngine {
public:
    struct Call {
        enum class Kind { Play, SetVolume, Stop, StopAll, PauseAll, ResumeAll };
        Kind kind;
        int id = 0;
        std::string file;
        float volume = 0;
        bool loop = false;
        uint64_t frame = 0;  // Director frame count when the call was made
    };
    int play2d(const std::string& file, bool loop, float volume) override;
    void setFinishCallback(int id, FinishCallback callback) override;
    void setVolume(int id, float volume) override;
    void stop(int id) override;
    void stopAll() override;
    void pauseAll() override;
    void resumeAll() override;

    // Simulates the end of sound `id`: its finish callback is posted to the main thread.
    void finish(int id);
    std::vector<Call> calls;
    std::vector<Call> plays() const;  // just the Play calls
    bool isPlaying(int id) const;

private:
    struct Playing {
        int id;
        std::string file;
        FinishCallback callback;
    };
    std::vector<Playing> playing_;
    int next_id_ = 1;
};

// An HTTP transport that a test answers. perform() waits (on the client's worker) until the
// test calls answer() for that request, or until close().
class ScriptedHttp : public HttpTransport {
public:
    HttpResponse perform(const HttpRequest& request) override;
    // Requests seen so far, in order, and whether each has been answered.
    struct Seen {
        HttpRequest request;
        bool answered = false;
    };
    std::vector<Seen> requests() const;
    // Blocks until at least `count` requests arrived (or 5 s passed); true when they did.
    bool waitForRequests(size_t count);
    // Answers the oldest unanswered request.
    void answer(HttpResponse response);
    void answer(long code, const std::string& body);
    void fail(const std::string& error);
    // Unblocks every waiting perform() with a failed response.
    void close();
    void cancel() override { close(); }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    std::deque<HttpResponse> answers_;
    bool closed_ = false;
};

// Collects the ad plug-in's calls; tests fire notifications through the listener.
class RecordingAds : public AdsPlugin {
public:
    void init() override { initialised = true; }
    void setListener(AdsListener* l) override { listener = l; }
    void show(const std::string& placement) override { shown.push_back(placement); }
    bool initialised = false;
    AdsListener* listener = nullptr;
    std::vector<std::string> shown;
};

// Installs the headless services and drives the frames.
class HeadlessPlatform {
public:
    // Resets the director and the platform's services (a replaced clock stays), installs its
    // own (in-memory settings unless `settings` is given), sets the file search paths to
    // `asset_dirs`, and starts recording log and standard output. Its end resets them again.
    explicit HeadlessPlatform(std::vector<std::string> asset_dirs, std::shared_ptr<Settings> settings = nullptr);
    ~HeadlessPlatform();

    // Launches the application (applicationDidFinishLaunching); false when it failed.
    bool launch(Application& app);
    void step(int frames = 1);

    // Input in design units.
    void touchBegan(Vec2f p);
    void touchMoved(Vec2f p);
    void touchEnded(Vec2f p);
    void tap(Vec2f p);  // began + ended at the same point
    void keyPressed(KeyCode code);
    void keyReleased(KeyCode code);
    void key(KeyCode code);  // pressed + released

    std::shared_ptr<RecordingAudio> audio;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<ScriptedHttp> http;
    std::shared_ptr<RecordingAds> ads;

    // Everything logged / printed since construction (or the last clearOutput()).
    std::vector<std::string> logLines() const;
    std::string printed() const;
    void clearOutput();

private:
    void install();
    static void keep_clock_reset();

    mutable std::mutex log_mutex_;
    std::vector<std::string> log_lines_;
    std::ostringstream printed_;
};

}  // namespace engine::headless
