// Replay verification through the score server, figures side by side in one run:
//  1. ten minutes of recorded play (bot runs to their game over) verified one after another by
//     one of the server's verifier processes, its CPU time (its start included) against the same
//     runs verified in this process; and the longest of the runs alone in a fresh process. With
//     --baseline, another build's halcyra-server verifies the same runs the same ways beside it.
//  2. a server on 127.0.0.1 with its worker pool, sent N runs and their replays at once: the time
//     until every one is verified, and a client's /config and table-read latency while the pool
//     is busy, as a ratio of the same client's with the pool idle.
//   halcyra_replay_load [--replays 200] [--workers 4] [--clients 16] [--baseline EXE]
//                       [--long-search N]   (N more bot runs, to find a longer single run)
#include <httplib.h>
#include <json/json.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/headless/Headless.h"
#include "main/SimBot.h"
#include "meta/MD5.h"
#include "replay/Recorder.h"
#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"
#include "server/ReplayCheck.h"
#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "server/Submission.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kTenMinutes = 60 * 60 * 10;
// Recording, the verifier processes and the in-process check all get these same directories, so
// they play from the same data.
const std::vector<std::string> kGameData = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A bot run from `clock` to its game over (nothing when it outlives `limit` frames).
std::optional<replay::Replay> record_run(int64_t clock, long long limit) {
    std::optional<replay::Replay> kept;
    long long frame = 0;
    // Time is derived from the frame counter, captured by reference; the clock therefore has to be
    // unset before this function returns.
    engine::setWallClock([&frame, clock] { return clock + frame / 60; });
    {
        engine::headless::HeadlessPlatform platform(kGameData);
        std::ostringstream ignored;
        engine::setOutStream(&ignored);
        engine::setLogSink([](const std::string&) {});
        platform.settings->setString("name", "BOT");
        GameApplication app;
        app.recorder = std::make_shared<replay::Recorder>([&kept](const replay::Replay& r) {
            // Only a run that reached its game over is kept. One stopped by `limit` is finished as
            // Quit further down, fails this test and leaves the result empty.
            if (!kept && r.result.reason == replay::EndReason::GameOver) kept = r;
            return std::string();
        });
        if (platform.launch(app)) {
            SimBot bot(*app.node());
            for (; frame < limit && !kept; ++frame) {
                bot.act();
                platform.step();
            }
            bot.release();
            app.recorder->finish(*app.node(), replay::EndReason::Quit);
        }
        engine::setOutStream(nullptr);
        engine::setLogSink(nullptr);
    }
    engine::setWallClock(nullptr);
    return kept;
}

// User plus system time of the child processes that have ended and been waited for, summed since
// this process began. A child still running adds nothing, so callers take the difference of two
// readings, the second after the child is reaped.
double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

server::ReplayClaim claimOf(const replay::Replay& run);

// One verifier process's bill for a list of runs; `verified` is to be compared with the length of
// that list.
struct Cost {
    int verified = 0;
    double cpu = 0, wall = 0;  // seconds: the verifier process's user + system time, and elapsed
};

// `runs` verified one after another by one verifier process of `program`, started for them.
Cost verifyInChild(const std::string& program, const std::vector<const replay::Replay*>& runs) {
    server::VerifyProcess process{program, kGameData, 30};
    Cost cost;
    double cpu_before = childCpuSeconds();
    auto start = Clock::now();
    {
        server::VerifierChild child(process);  // one process for all of them, as a worker keeps it
        for (const replay::Replay* run : runs)
            cost.verified += server::checkReplay(replay::encode(*run), claimOf(*run), child).verified;
    }  // reaped here, so its time is counted
    // Read after the child is gone, so the elapsed time covers its start and its end as well as
    // the checks.
    cost.wall = since(start);
    cost.cpu = childCpuSeconds() - cpu_before;
    return cost;
}

// The claim is copied from the replay's own start and result, so it agrees with what the recording
// says of itself.
server::ReplayClaim claimOf(const replay::Replay& run) {
    server::ReplayClaim claim;
    claim.name = run.start.player_name;
    claim.level = run.result.wave_id;
    claim.score = run.result.score;
    claim.time_played = run.result.time_played;
    return claim;
}

// The body of a score submission for this run. The time is printed once with %f, and that same
// text goes into both the hash and the time_played field; formatting it twice in different ways
// would make the two disagree.
std::string form(const replay::Replay& run) {
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%f", run.result.time_played);
    std::string name = run.start.player_name, level = std::to_string(run.result.wave_id),
                score = std::to_string(run.result.score);
    std::string hash = md5(server::checkText(name, level, score, "v1.6.0", minutes, ""));
    return "name=" + name + "&level=" + level + "&score=" + score + "&version=v1.6.0&hash=" + hash +
           "&time_played=" + minutes + "&ship={\"player\":{}}\n";
}

// Response times of one probe. percentile() sorts the samples in place, so their order of arrival
// is lost after the first call.
struct Latency {
    std::vector<double> ms;
    double percentile(double p) {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        // With 200 samples, p = 0.99 picks index 198; p = 1 would give 200, one past the end, and
        // is held to 199.
        return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
    }
};

// One client asking for `path` in a closed loop until `stop`, as a player's game would.
Latency probe(int port, const char* path, const std::atomic<bool>& stop) {
    Latency latency;
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    // The flag is looked at between requests, so a probe ends only after its current request and
    // pause are over.
    while (!stop) {
        auto start = Clock::now();
        auto res = client.Get(path);
        // Failed requests and other statuses leave no sample; the request count in the report is
        // of 200 answers alone.
        if (res && res->status == 200) latency.ms.push_back(since(start) * 1000);
        // The pause keeps a probe below 200 requests a second, so it samples the server rather
        // than loading it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return latency;
}

}  // namespace

// Runs in a fixed order: record the runs, time the verifier processes and the in-process check,
// start a server, probe it idle, submit the scores, then send the replays while probing again. The
// idle figures have to be taken before the uploads give the pool work.
int main(int argc, char** argv) {
    int replays = 200, workers = 4, clients = 16, long_search = 0;
    std::string baseline;
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--replays")) replays = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--workers")) workers = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--clients")) clients = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--baseline")) baseline = argv[i + 1];
        if (!std::strcmp(argv[i], "--long-search")) long_search = std::atoi(argv[i + 1]);
    }

    std::vector<replay::Replay> runs;
    long long frames = 0;
    // A run that comes back empty adds neither frames nor an entry; the loop just goes on to the
    // next clock.
    for (int64_t clock = 1700000000; frames < kTenMinutes; clock += 100000)
        if (auto run = record_run(clock, kTenMinutes)) {
            frames += run->result.end_frame;
            runs.push_back(*run);
        }
    std::printf("== %zu bot runs to their game over, %.1f minutes of play\n", runs.size(), frames / 3600.0);

    // The longest single run: of those, or of --long-search more.
    replay::Replay longest = *std::max_element(
        runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.result.end_frame < b.result.end_frame; });
    // These runs start from a later range of clocks and may last 216000 frames, an hour of play.
    // They can only replace `longest`, which is a copy; `runs` and its frame total stay as they
    // are.
    for (int i = 0; i < long_search; ++i)
        if (auto run = record_run(1800000000 + 100000LL * i, 60 * 60 * 60))
            if (run->result.end_frame > longest.result.end_frame) longest = *run;

    // Pointers into `runs`, so that vector must not grow from here on.
    std::vector<const replay::Replay*> all;
    for (const replay::Replay& run : runs) all.push_back(&run);
    // Scales a cost to 36000 frames: 0.5 s spent on 45000 frames becomes 0.4 s.
    auto per_ten = [&](double seconds) { return seconds * kTenMinutes / static_cast<double>(frames); };
    auto per_ten_long = [&](double seconds) {
        return seconds * kTenMinutes / static_cast<double>(longest.result.end_frame);
    };
    // This build has to come first: the ratios printed below take index 0 as this build and index
    // 1 as the baseline.
    std::vector<std::pair<std::string, std::string>> builds = {{"this build", HALCYRA_SERVER_EXE}};
    if (!baseline.empty()) builds.push_back({"baseline", baseline});
    std::vector<Cost> ten, alone;
    for (const auto& [label, program] : builds) {
        // Each call starts a process of its own, so the longest run alone carries a whole process
        // start, while the full list spreads one start over all its runs.
        ten.push_back(verifyInChild(program, all));
        alone.push_back(verifyInChild(program, {&longest}));
    }
    replay::VerifyOptions options;
    options.asset_dirs = kGameData;
    auto start = Clock::now();
    for (const replay::Replay& run : runs) replay::verify(replay::encode(run), options);
    // Elapsed time, with the encoding of each run included; the ratio printed below sets the
    // child's CPU seconds against it.
    double in_process = since(start);
    for (size_t b = 0; b < builds.size(); ++b)
        std::printf(
            "verifier process, %-10s: %d/%zu verified, %.3f s of one core (%.3f s wall) for ten minutes "
            "of play; the longest run (%.1f minutes) alone in a fresh process: %.3f s of one core, "
            "%.3f s per ten minutes\n",
            builds[b].first.c_str(), ten[b].verified, runs.size(), per_ten(ten[b].cpu), per_ten(ten[b].wall),
            longest.result.end_frame / 3600.0, alone[b].cpu, per_ten_long(alone[b].cpu));
    if (builds.size() > 1)
        std::printf("baseline / this build: %.2f for the ten minutes, %.2f for the longest run alone\n",
                    ten[1].cpu / ten[0].cpu, alone[1].cpu / alone[0].cpu);
    std::printf("in this process:    %.3f s for ten minutes of play; process / in-process = %.2f\n",
                per_ten(in_process), ten[0].cpu / in_process);
    server::VerifyProcess process{HALCYRA_SERVER_EXE, kGameData, 30};

    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir_template[] = "/tmp/halcyra-replay-load.XXXXXX";
    std::string dir = mkdtemp(dir_template);
    std::string error;
    auto store = server::ScoreStore::open(dir + "/scores.sqlite", &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    server::ServerSettings settings;
    settings.log_requests = false;
    settings.submit_rate = settings.read_rate = 0;
    settings.verify = process;
    settings.verify_workers = workers;
    // One place in the queue per replay, so the whole burst can wait there at once.
    settings.verify_queue = static_cast<size_t>(replays);
    server::ScoreServer score_server(*store, settings);
    // Port 0 lets the system pick a free port; the clients use the number that bind returns.
    int port = score_server.bind("127.0.0.1", 0);
    // run() gets a thread of its own so that this one can act as the clients; it is joined after
    // stop() at the end.
    std::thread serving([&] { score_server.run(); });

    std::atomic<bool> stop{false};
    auto idle_probe = std::async(std::launch::async, [&] { return probe(port, "/config", stop); });
    auto idle_table_probe = std::async(std::launch::async, [&] { return probe(port, "/allscores", stop); });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Must be set before the get() calls, which wait for probes that end only on this flag.
    stop = true;
    Latency idle = idle_probe.get(), idle_table = idle_table_probe.get();

    // Every copy has a name of its own, so each is a recording of its own (the name is not played).
    std::vector<std::pair<std::string, std::string>> uploads(static_cast<size_t>(replays));
    {
        httplib::Client client("127.0.0.1", port);
        for (int i = 0; i < replays; ++i) {
            // The runs are reused in turn: with three of them, copy 4 is run 1 again.
            replay::Replay copy = runs[static_cast<size_t>(i) % runs.size()];
            copy.start.player_name = "P" + std::to_string(i);
            // The score goes in first, because its reply holds the id and key that make up the
            // replay's upload path. This is done one by one before the clock starts, so the timed
            // part sends replays only.
            auto res = client.Post("/allscores", form(copy), "application/x-www-form-urlencoded");
            Json::Value reply;
            std::istringstream in(res ? res->body : "");
            Json::CharReaderBuilder reader;
            if (!res || !Json::parseFromStream(reader, in, &reply, nullptr)) return 1;
            // An id of 12 with key abc gives /replays/12?key=abc. The bytes are encoded here too,
            // which keeps that work out of the timing.
            uploads[static_cast<size_t>(i)] = {"/replays/" + std::to_string(reply["replay"]["id"].asInt64()) +
                                                   "?key=" + reply["replay"]["key"].asString(),
                                               replay::encode(copy)};
        }
    }
    // Cleared before the new probes start; left true, they would return at once with no samples.
    stop = false;
    auto busy_probe = std::async(std::launch::async, [&] { return probe(port, "/config", stop); });
    auto busy_table_probe = std::async(std::launch::async, [&] { return probe(port, "/allscores", stop); });
    start = Clock::now();
    // Shared by all senders: `next` deals out the uploads, `accepted` counts those the server
    // took.
    std::atomic<int> next{0}, accepted{0};
    std::vector<std::thread> senders;
    for (int c = 0; c < clients; ++c)
        senders.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            // `i` takes the value from before the increment, so no two clients send the same
            // upload. Each client stops at its first index past the end: with 200 replays and 16
            // clients `next` finishes at 216.
            for (int i; (i = next++) < replays;) {
                auto& [path, bytes] = uploads[static_cast<size_t>(i)];
                auto res = client.Post(path, bytes, "application/octet-stream");
                // Adds 1 for a 202 and 0 for any other status or a failed request.
                accepted += res && res->status == 202;
            }
        });
    // After the joins `accepted` no longer changes, so the wait below has a fixed target.
    for (auto& sender : senders) sender.join();
    double sent = since(start);
    // Verified and rejected replays both count as checked. The wait gives up 600 s after the
    // sending began, and as it polls every 20 ms the time taken can be late by about that much.
    while (score_server.metrics().replays(true) + score_server.metrics().replays(false) < accepted &&
           since(start) < 600)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double all_done = since(start);
    // The busy probes run until the last check is seen, so they cover the sending and the emptying
    // of the queue.
    stop = true;
    Latency busy = busy_probe.get(), busy_table = busy_table_probe.get();

    std::printf("== %d replays sent at once by %d clients to a pool of %d workers\n", replays, clients, workers);
    // The rate divides by the time since the first upload, sending included: 200 accepted and
    // checked in 8 s print as 25.0 replays/s.
    std::printf("accepted %d in %.3f s; verified %lld, rejected %lld, all checked after %.2f s (%.1f replays/s)\n",
                accepted.load(), sent, static_cast<long long>(score_server.metrics().replays(true)),
                static_cast<long long>(score_server.metrics().replays(false)), all_done, accepted / all_done);
    auto report = [](const char* path, Latency idle, Latency busy) {
        std::printf("%s idle pool: p50 %.2f ms p99 %.2f ms (%zu requests)\n", path, idle.percentile(0.5),
                    idle.percentile(0.99), idle.ms.size());
        // The idle p99 is 0 when no request succeeded; the floor of 1e-6 keeps the division from
        // being by zero.
        std::printf("%s busy pool: p50 %.2f ms p99 %.2f ms (%zu requests); busy / idle p99 = %.2f\n", path,
                    busy.percentile(0.5), busy.percentile(0.99), busy.ms.size(),
                    busy.percentile(0.99) / std::max(idle.percentile(0.99), 1e-6));
    };
    report("/config", idle, busy);
    report("GET /allscores", idle_table, busy_table);
    // The order matters: stop() lets run() return, join() waits for that, and only then is the
    // directory with the server's database removed.
    score_server.stop();
    serving.join();
    std::filesystem::remove_all(dir);
    return 0;
}
