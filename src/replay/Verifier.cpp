/*
 * Re-simulates a recorded run in a headless game and reports the first point where it parts from
 * the recording. verify() decodes the bytes, launches the game with the recorded settings and
 * start time, and attaches a Recorder, so the re-simulation is itself recorded. Run feeds in the
 * inputs frame by frame and compares digest samples as the recorder takes them; judge() then
 * compares the two end results. The engine-wide clock, caches, output stream and log sink are
 * swapped during the call and must be handed back in order before its locals go.
 */
#include "replay/Verifier.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/BMFont.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Texture.h"
#include "engine/headless/Headless.h"
#include "replay/CatalogueDigest.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayPlayer.h"
#include "world/Level.h"

namespace replay {

namespace {

// Discards whatever is written. No put area is set, so characters arrive at overflow(), and
// returning the character instead of eof keeps the stream from going bad.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// The kind stays at its default, Unreadable; only the reason has to be filled in.
Verdict unreadable(std::string reason) {
    Verdict verdict;
    verdict.reason = std::move(reason);
    return verdict;
}

// Folded fields print as unsigned hex padded to four digits, so 171 becomes 00ab; the others print
// as signed decimal.
std::string field_text(int field, int64_t value) {
    char buffer[32];
    if (folded(field))
        std::snprintf(buffer, sizeof buffer, "%04" PRIx64, static_cast<uint64_t>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return buffer;
}

// The first field in which `got` differs from `expected`; false when none does.
bool differ(const WorldDigest& expected, const WorldDigest& got, uint32_t frame, Verdict* verdict) {
    for (int field = 0; field < WorldDigest::FieldCount; ++field) {
        if (expected.values[field] == got.values[field]) continue;
        verdict->kind = Verdict::Kind::Diverged;
        verdict->frame = frame;
        // The wave comes from the recording's digest, so the place reported is the recorded one
        // even when the wave id is the field that differs.
        verdict->wave = static_cast<int>(expected.values[WorldDigest::WaveId]);
        verdict->field = WorldDigest::name(field);
        verdict->expected = field_text(field, expected.values[field]);
        verdict->got = field_text(field, got.values[field]);
        return true;
    }
    return false;
}

// Reports a difference outside the digests. These are found only once play is over, so the frame
// and wave are those of the recorded end.
bool differ_in(const char* field, const std::string& expected, const std::string& got, const Replay& replay,
               Verdict* verdict) {
    if (expected == got) return false;
    verdict->kind = Verdict::Kind::Diverged;
    verdict->frame = replay.result.end_frame;
    verdict->wave = replay.result.wave_id;
    verdict->field = field;
    verdict->expected = expected;
    verdict->got = got;
    return true;
}

}  // namespace

// Checks run in order and the first failure is the one reported. The frame budget is inclusive:
// with a budget of 648000, a run ending at 648000 is played and one ending at 648001 is refused.
std::string why_refused(const Replay& replay, uint64_t max_frames) {
    auto& start = replay.start;
    if (start.game_version != LevelNode::get_version())
        return "made with game " + start.game_version + ", this is " + LevelNode::get_version();
    if (replay.result.end_frame > max_frames)
        return "the run is " + std::to_string(replay.result.end_frame) + " frames long, the budget is " +
               std::to_string(max_frames);
    auto here = catalogue_digests();
    for (size_t i = 0; i < here.size(); ++i)
        if (here[i] != start.catalogues[i])
            return std::string("made with other data catalogues: ") + kCatalogues[i] + " has SHA-256 " +
                   hex(start.catalogues[i]) + " in the replay, " + hex(here[i]) + " here";
    return "";
}

namespace {

// Sound effects never end on their own in the headless backend; end them so nothing piles up.
void settle_audio(engine::headless::RecordingAudio& audio) {
    for (auto& call : audio.calls)
        if (call.kind == engine::headless::RecordingAudio::Call::Kind::Play && call.file.rfind("sfx/", 0) == 0)
            audio.finish(call.id);
    // Emptied after every frame, so the list does not grow with the length of the run and the next
    // pass sees new calls only.
    audio.calls.clear();
}

// Runs the replay in the launched game; the node's recorder records the re-simulation.
class Run {
public:
    Run(const Replay& replay, LevelNode& node, Recorder& recorder, Verdict& verdict,
        engine::headless::HeadlessPlatform& platform)
        : replay_(replay), node_(node), recorder_(recorder), verdict_(verdict), player_(replay), platform_(platform) {}

    void play() {
        // Hooked up before start(), so that no sample taken from the first frame on can slip past
        // the comparison.
        recorder_.on_sample = [this](const DigestSample& sample) { compare(sample); };
        if (std::string error = player_.start(node_); !error.empty()) {
            verdict_ = unreadable(error);
            return;
        }
        auto& director = engine::Director::instance();
        // Play stops when the re-simulation closes its own recording or at the first differing
        // digest, since later differences would only follow from that one.
        auto ended = [this] { return !recorder_.recording() || diverged_; };
        while (!ended()) {
            player_.deliver(node_, ended);
            // Delivering input can itself end the run, so this is tested again before another
            // frame is stepped.
            if (ended()) break;
            if (player_.finished()) {
                end_at_last_frame(director);
                break;
            }
            step(director);
        }
    }

private:
    // Pairs samples by frame number with a cursor that only moves forward, which needs the
    // recorded samples in ascending frame order. With recorded frames 60 and 120, a sample at 120
    // skips past 60 and is compared with the second; a sample at 90 has no partner and is ignored.
    void compare(const DigestSample& sample) {
        if (diverged_) return;
        auto& samples = replay_.digests;
        while (next_sample_ < samples.size() && samples[next_sample_].frame < sample.frame) ++next_sample_;
        if (next_sample_ < samples.size() && samples[next_sample_].frame == sample.frame)
            diverged_ = differ(samples[next_sample_].digest, sample.digest, sample.frame, &verdict_);
    }

    // A game over ends inside the frame; a save or a quit from outside ends after its input.
    void end_at_last_frame(engine::Director& director) {
        if (replay_.result.reason == EndReason::GameOver) {
            // One more frame lets the game reach its own game over. If it does not, the recorder
            // is still recording and judge() reports "still playing".
            step(director);
            return;
        }
        // Nothing inside the game would end such a run, so the recorder is closed here with the
        // recorded reason.
        recorder_.finish(node_, replay_.result.reason);
    }

    void step(engine::Director& director) {
        director.step();
        settle_audio(*platform_.audio);
        player_.advance();
    }

    const Replay& replay_;
    LevelNode& node_;
    Recorder& recorder_;
    Verdict& verdict_;
    ReplayPlayer player_;
    engine::headless::HeadlessPlatform& platform_;
    size_t next_sample_ = 0;
    bool diverged_ = false;

public:
    bool diverged() const { return diverged_; }
    bool clock_overrun() const { return player_.clock_overrun(); }
    uint64_t frames() const { return player_.frame(); }
};

// Compares the end of both runs, stopping at the first difference, so the order of the checks
// decides which field is named. Verified is set only after every comparison has come out equal.
void judge(const Replay& replay, const Replay& again, bool still_recording, bool clock_overrun, Verdict* verdict) {
    auto& want = replay.result;
    // The re-simulation asked for more clock readings than were recorded. The text "more" never
    // equals a number, so this always yields a divergence.
    if (clock_overrun &&
        differ_in("clock_readings", std::to_string(replay.start.clock_readings.size()), "more", replay, verdict))
        return;
    // The recorder hands over its replay only when it finishes, so `again` holds no result to
    // compare yet.
    if (still_recording) {
        differ_in("end", end_name(want.reason), "still playing", replay, verdict);
        return;
    }
    auto& got = again.result;
    if (differ_in("end", end_name(want.reason), end_name(got.reason), replay, verdict) ||
        differ_in("end_frame", std::to_string(want.end_frame), std::to_string(got.end_frame), replay, verdict) ||
        differ(want.final_digest, got.final_digest, want.end_frame, verdict) ||
        differ_in("time_played", std::to_string(want.time_played), std::to_string(got.time_played), replay, verdict) ||
        differ_in("lives_used", std::to_string(want.lives_used), std::to_string(got.lives_used), replay, verdict))
        return;
    verdict->kind = Verdict::Kind::Verified;
    verdict->waves = got.wave_id;
    verdict->score = got.score;
}

}  // namespace

std::string Verdict::text() const {
    switch (kind) {
    case Kind::Verified:
        return "verified: waves " + std::to_string(waves) + " score " + std::to_string(score);
    case Kind::Diverged:
        return "diverged at frame " + std::to_string(frame) + " (wave " + std::to_string(wave) + "): " + field +
               " expected " + expected + " got " + got;
    default:
        return "unreadable: " + reason;
    }
}

Verdict verify(std::string_view bytes, const VerifyOptions& options) {
    std::string error;
    auto replay = decode(bytes, &error);
    if (!replay) return unreadable(error);

    // Used only for the settings the platform is built with; Run plays the inputs through a player
    // of its own.
    ReplayPlayer settings_source(*replay);
    auto outer_clock = engine::platform().clock;
    engine::platform().clock = [at = replay->start.started_at] { return at; };  // the launch draws from it
    Verdict verdict;
    {
        engine::headless::HeadlessPlatform platform(options.asset_dirs, settings_source.settings());
        // Nothing is drawn: the game needs its pictures' sizes, never their pixels, and a process
        // that verifies many runs reads each header once (the cache is keyed by resolved path, and
        // verification runs on the engine's one thread).
        static engine::TextureCache sized;
        static engine::FontCache fonts;
        engine::textures().setPixelsWanted(false);
        engine::textures().adopt(sized);
        engine::fonts().adopt(fonts);
        NullBuffer null_buffer;
        std::ostream null_stream(&null_buffer);
        engine::setOutStream(&null_stream);
        engine::setLogSink([](const std::string&) {});
        // Refusals are settled before the game object is built, so a refused run costs no launch.
        if (std::string refused = why_refused(*replay, options.max_frames); !refused.empty()) {
            verdict = unreadable(refused);
        } else {
            GameApplication app;
            // The catalogues are parsed once for all the runs verified against the same files
            // (the replay's digests are those of the files here: why_refused() compared them).
            static std::array<Sha256, 3> parsed_from{};
            static std::shared_ptr<const Catalogues> parsed;
            const std::array<Sha256, 3>& files = replay->start.catalogues;
            // `parsed` is tested first because `parsed_from` means nothing until a launch has
            // filled it. The catalogues must be set before launch() to be used by it.
            if (parsed && parsed_from == files) app.catalogues = parsed;
            if (!platform.launch(app) || !app.node()) {
                verdict = unreadable("the game does not start here");
            } else {
                // Still empty means this launch parsed the files itself; the result is kept
                // together with the digests it belongs to, replacing any earlier set.
                if (!app.catalogues) {
                    parsed = std::make_shared<const Catalogues>(app.level->catalogues());
                    parsed_from = files;
                }
                // Declared before the recorder, whose callback writes to it by reference.
                Replay again;
                auto recorder = std::make_shared<Recorder>(
                    [&again](const Replay& r) {
                        // The finished recording is kept in memory; the empty string stands where
                        // a file name would be, as nothing is written.
                        again = r;
                        return std::string();
                    },
                    replay->digest_interval);
                app.node()->recorder = recorder;
                Run run(*replay, *app.node(), *recorder, verdict, platform);
                run.play();
                // Set for diverged runs too, after play() because that may replace the whole
                // verdict.
                verdict.frames_played = run.frames();
                // Unreadable with an empty reason is the untouched initial verdict: the player
                // started and no digest differed, so the end results decide.
                if (verdict.kind == Verdict::Kind::Unreadable && verdict.reason.empty() && !run.diverged())
                    judge(*replay, again, recorder->recording(), run.clock_overrun(), &verdict);
                app.node()->recorder.reset();
            }
        }
        // The caches go back to the statics, so the next call starts with what this one loaded.
        sized.adopt(engine::textures());
        fonts.adopt(engine::fonts());
        // The stream is a local of this block, so the engine has to let go of it before the block
        // ends.
        engine::setOutStream(nullptr);
        engine::setLogSink(nullptr);
    }
    // Restored only after the block has closed, so the headless platform is torn down under the
    // replay's clock.
    engine::platform().clock = std::move(outer_clock);
    return verdict;
}

}  // namespace replay
