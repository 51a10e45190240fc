// halcyra-sim: the real game on the headless backend, played by a small bot.
// For balancing, soak runs and benchmarks: no rendering, no sleeping.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/headless/Headless.h"
#include "formations/Path.h"
#include "formations/PathType.h"
#include "formations/Wave.h"
#include "main/SimBot.h"
#include "main/SimTally.h"
#include "replay/Recorder.h"
#include "replay/ReplayStore.h"
#include "replay/Verifier.h"
#include "ships/Hardpoint.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "ships/WeaponType.h"
#include "world/Level.h"

namespace {

struct Options {
    int runs = 1;
    long long seed = 1;
    long long frames = 60LL * 60 * 30;  // half an hour of play per run
    int max_waves = 0;  // 0: no limit
    int total_waves = 0;  // 0: play `runs` runs; else runs until this many waves were flown
    int report_memory = 0;  // 0: never; else resident memory every this many runs
    int player_weapon = -1;  // -1: the ship's own weapons; else this weapon on every mount
    bool wave_lines = false;
    bool quiet = false;
    std::string record_dir;  // every run's replay is written here
    std::vector<std::string> verify;  // replay files to verify instead of playing
};

struct Summary {
    int wave = 0, score = 0, cash = 0, deaths = 0;
    int flown = 0;  // waves actually started (wave numbers skipped by bonuses are not flown)
    int kills = 0;  // the game's own kill counter over the run
    SimTally tally;
    long long frames = 0;
    double seconds = 0;
    const char* end = "";
};

// What one flown wave cost the bot: the figures for balancing formations.
struct WaveRecord {
    const Wave* wave = nullptr;
    int wave_id = 0;
    std::string formation;
    long long first_frame = 0, last_frame = 0;
    int kills = 0, spawned = 0, hp_start = 0, hp_lowest = 0, max_hp = 0;
    int score_start = 0, cash_start = 0, score = 0, cash = 0;
    int lives_used = 0;  // at the start: a revive (the spare life) raises it and the wave goes on
    bool revived = false;
    bool died = false;

    void start(const Level& level, long long frame) {
        *this = WaveRecord();
        wave = level.wave.get();
        wave_id = level.wave_id;
        const Path* path = level.wave->path.get();
        formation = path && path->path_type ? path->path_type->name : "(no formation)";
        if (path && path->path_type && path->path_ships.size() > path->path_type->ships.size())
            formation += " + merged";
        first_frame = last_frame = frame;
        score_start = score = level.score;
        cash_start = cash = level.cash;
        hp_start = hp_lowest = level.player ? level.player->hp : 0;
        max_hp = level.player ? level.player->max_hp : 0;
        lives_used = level.lives_used;
    }
    // Kills and releases are counted per wave and cleared as the next begins: keep the highest.
    // After the last life the game-over sweep destroys every ship on the list, and counts
    // each as a kill: the figures stop where the bot died.
    void follow(const Level& level, int state, long long frame) {
        if (died) return;
        died = state == STATE_DEATH_FADE || state == STATE_DEATH_END || state == STATE_GAME_OVER_DELAY ||
               state == STATE_GAME_OVER;
        last_frame = frame;
        kills = std::max(kills, level.kills);
        spawned = std::max(spawned, level.spawned);
        score = level.score;
        cash = level.cash;
        if (level.player) {
            hp_lowest = std::min(hp_lowest, level.player->hp);
            revived = revived || level.lives_used > lives_used;
        }
    }
    void print() const {
        if (!wave) return;
        std::printf("  wave %d: %s, %.1f s, %d of %d killed, hp %d of %d, lowest %d, score +%d, cash +%d%s\n", wave_id,
                    formation.c_str(), static_cast<double>(last_frame - first_frame + 1) / 60.0, kills, spawned,
                    hp_start, max_hp, hp_lowest, score - score_start, cash - cash_start,
                    died ? ", died" : (revived ? ", revived" : ""));
    }
};

// The ship the run starts with: its weapons decide much of what the bot can do.
void print_ship(const Level& level) {
    if (!level.player) return;
    std::string weapons;
    for (auto& mount : level.player->hardpoints) {
        if (!mount->weapon || !mount->weapon->type) continue;
        weapons += (weapons.empty() ? "" : ", ") + mount->weapon->type->name + " " +
                   std::to_string(mount->weapon->upgrade_level + 1);
    }
    std::printf("  ship: hp %d, weapons: %s\n", level.player->max_hp, weapons.c_str());
}

// Swallows the game's debug output: a long run would otherwise pile it up in memory.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

const char* usage =
    "usage: halcyra-sim [--runs N] [--seed S] [--frames N] [--max-waves N] [--total-waves N]\n"
    "                   [--report-memory K] [--player-weapon ID] [--wave-lines] [--quiet]\n"
    "                   [--record DIR]\n"
    "       halcyra-sim --verify FILE | --verify-dir DIR\n"
    "Plays N runs of the game headless with a bot and prints one summary line per run.\n"
    "--total-waves N keeps starting runs until N waves have been flown in all; --report-memory K\n"
    "prints the resident memory every K runs; --player-weapon ID fits catalogue weapon ID to every\n"
    "mount of the player's ship at the level it had; --wave-lines adds a line per flown wave\n"
    "(formation, time, kills, hit points lost); --quiet leaves out the lines of single runs;\n"
    "--record DIR writes every run's replay into DIR.\n"
    "Each run line sets the game's kill counter beside the enemy deaths the bot counted itself,\n"
    "and, with an aiming weapon, how often it was turned on a wreck dead for over 20 frames.\n"
    "--verify re-simulates a replay and prints \"verified: waves W score S\" or where it diverged;\n"
    "--verify-dir does so for every .hcr file in DIR. Exit 0 all verified, 1 one diverged, 2 one\n"
    "unreadable.\n";

// The replays in `dir`, in name order; false when it is no folder.
bool add_dir(const std::string& dir, std::vector<std::string>* files) {
    std::error_code error;
    std::vector<std::string> found;
    for (auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.path().extension() == ".hcr") found.push_back(entry.path().string());
    if (error) {
        std::fprintf(stderr, "halcyra-sim: cannot read %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    std::sort(found.begin(), found.end());
    files->insert(files->end(), found.begin(), found.end());
    return true;
}

bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](long long* out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            *out = std::strtoll(argv[++i], &end, 10);
            return *end == '\0';
        };
        long long v = 0;
        if (arg == "--runs" && value(&v) && v > 0)
            options->runs = static_cast<int>(v);
        else if (arg == "--seed" && value(&v))
            options->seed = v;
        else if (arg == "--frames" && value(&v) && v > 0)
            options->frames = v;
        else if (arg == "--max-waves" && value(&v) && v >= 0)
            options->max_waves = static_cast<int>(v);
        else if (arg == "--total-waves" && value(&v) && v > 0)
            options->total_waves = static_cast<int>(v);
        else if (arg == "--report-memory" && value(&v) && v > 0)
            options->report_memory = static_cast<int>(v);
        else if (arg == "--player-weapon" && value(&v) && v >= 0)
            options->player_weapon = static_cast<int>(v);
        else if (arg == "--wave-lines")
            options->wave_lines = true;
        else if (arg == "--quiet")
            options->quiet = true;
        else if (arg == "--record" && i + 1 < argc)
            options->record_dir = argv[++i];
        else if (arg == "--verify" && i + 1 < argc)
            options->verify.push_back(argv[++i]);
        else if (arg == "--verify-dir" && i + 1 < argc) {
            if (!add_dir(argv[++i], &options->verify)) return false;
        } else
            return false;
    }
    return true;
}

// Sound effects never end on their own in the headless backend; end them so nothing piles up.
void settle_audio(engine::headless::RecordingAudio& audio) {
    for (auto& call : audio.calls)
        if (call.kind == engine::headless::RecordingAudio::Call::Kind::Play && call.file.rfind("sfx/", 0) == 0)
            audio.finish(call.id);
    audio.calls.clear();
}

// Resident memory of this process in kB, from the kernel's own account; -1 where there is none.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// Every mount of the ship gets catalogue weapon `id` at the level its weapon had.
void fit_weapon(Ship& ship, int id) {
    for (auto& mount : ship.hardpoints) {
        int upgrade = mount->weapon ? mount->weapon->upgrade_level : 0;
        mount->load(id);
        mount->weapon->hardpoint = mount;
        mount->weapon->load(id, upgrade);
    }
    ship.update_value();
}

// A run goes on through the shops until it is over or reaches a limit.
const char* end_reason(const LevelNode& node, int wave_id, const Options& options) {
    if (node.state() == STATE_GAME_OVER) return "game over";
    if (options.max_waves > 0 && wave_id >= options.max_waves) return "wave limit";
    return "frame limit";
}

Summary run_once(const Options& options, long long seed) {
    NullBuffer null_buffer;
    std::ostream null_stream(&null_buffer);
    engine::headless::HeadlessPlatform platform({HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT});
    engine::setOutStream(&null_stream);
    engine::setLogSink([](const std::string&) {});
    long long frame = 0;
    // one simulated second per 60 frames, so every wave gets its own seed and runs replay exactly
    engine::setWallClock([&frame, seed] { return static_cast<int64_t>(seed + frame / 60); });
    platform.settings->setString("name", "BOT");

    Summary summary;
    GameApplication app;
    if (!platform.launch(app)) return summary;
    Level& level = *app.level;
    LevelNode& node = *app.node();
    if (!options.record_dir.empty()) {
        auto store = std::make_shared<replay::ReplayStore>(options.record_dir, 0, 0);
        node.recorder = std::make_shared<replay::Recorder>([store](const replay::Replay& r) { return store->keep(r); });
    }
    SimBot bot(node);
    bool played = false;
    WaveRecord record;
    const Ship* fitted = nullptr;
    for (frame = 0; frame < options.frames; ++frame) {
        bot.act();
        platform.step();
        settle_audio(*platform.audio);
        if (options.player_weapon >= 0 && level.player && level.player.get() != fitted) {
            fit_weapon(*level.player, options.player_weapon);
            fitted = level.player.get();
        }
        summary.tally.follow(level, frame);
        if (level.wave && level.wave.get() != record.wave) {
            if (options.wave_lines && summary.flown == 0) print_ship(level);
            if (options.wave_lines) record.print();
            record.start(level, frame);
            summary.flown += 1;
        }
        if (record.wave) record.follow(level, node.state(), frame);
        played = played || node.state() == STATE_PLAYING;
        if (played && node.state() == STATE_GAME_OVER) break;
        if (options.max_waves > 0 && level.wave_id >= options.max_waves) break;
    }
    if (options.wave_lines) record.print();
    summary.frames = frame;
    summary.wave = level.wave_id;
    summary.score = level.score;
    summary.cash = level.cash;
    summary.kills = level.kills_in_run;
    summary.deaths = level.lives_used + (node.state() == STATE_GAME_OVER ? 1 : 0);
    summary.end = end_reason(node, level.wave_id, options);
    bot.release();
    // a run cut by a limit is kept as far as it went
    if (node.recorder) node.recorder->finish(node, replay::EndReason::Quit);
    node.recorder.reset();
    engine::setWallClock(nullptr);
    return summary;
}

// The game's kill counter beside the enemy deaths the bot saw, and the aim at wrecks.
void print_tally(int kills, int enemy_deaths, long long wreck_frames, long long aiming_frames) {
    std::printf("  kills %d, enemy deaths %d", kills, enemy_deaths);
    if (aiming_frames > 0)
        std::printf(", aimed at a wreck in %lld of %lld frames with a live enemy (%.1f %%)", wreck_frames,
                    aiming_frames, 100.0 * static_cast<double>(wreck_frames) / static_cast<double>(aiming_frames));
    std::printf("\n");
}

// One line per file; the worst outcome is the exit code (diverged 1, unreadable 2).
int verify_files(const std::vector<std::string>& files) {
    replay::VerifyOptions options;
    options.asset_dirs = {HALCYRA_SOURCE_ROOT "/assets", HALCYRA_SOURCE_ROOT};
    int worst = 0, verified = 0;
    for (auto& file : files) {
        std::string bytes;
        replay::Verdict verdict;
        if (!engine::readFile(file, &bytes)) {
            verdict.reason = "cannot read the file";
        } else {
            auto start = std::chrono::steady_clock::now();
            verdict = replay::verify(bytes, options);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (files.size() > 1 || verdict.kind == replay::Verdict::Kind::Verified)
                std::fprintf(stderr, "%s: %llu frames in %.3f s, %.0fx real time\n", file.c_str(),
                             static_cast<unsigned long long>(verdict.frames_played), seconds,
                             seconds > 0 ? static_cast<double>(verdict.frames_played) / 60.0 / seconds : 0.0);
        }
        std::printf("%s%s\n", files.size() > 1 ? (file + ": ").c_str() : "", verdict.text().c_str());
        std::fflush(stdout);
        worst = std::max(worst, verdict.exit_code());
        verified += verdict.kind == replay::Verdict::Kind::Verified;
    }
    if (files.size() > 1) std::printf("%d of %zu verified\n", verified, files.size());
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!parse(argc, argv, &options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!options.verify.empty()) return verify_files(options.verify);
    double total_seconds = 0;
    long long total_frames = 0, total_flown = 0, aiming_frames = 0, wreck_frames = 0;
    int runs = 0, deaths = 0, kills = 0, enemy_deaths = 0;
    auto more = [&] { return options.total_waves > 0 ? total_flown < options.total_waves : runs < options.runs; };
    for (; more(); ++runs) {
        // the speed line counts the whole run: its launch and tear-down cost as much as frames do
        auto start = std::chrono::steady_clock::now();
        Summary s = run_once(options, options.seed + runs * 100000LL);
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total_seconds += s.seconds;
        total_frames += s.frames;
        total_flown += s.flown;
        deaths += s.deaths;
        kills += s.kills;
        enemy_deaths += s.tally.enemy_deaths;
        aiming_frames += s.tally.frames_with_enemies;
        wreck_frames += s.tally.frames_aiming_at_wrecks;
        double per_frame_us = s.frames ? s.seconds * 1e6 / static_cast<double>(s.frames) : 0;
        if (!options.quiet)
            std::printf(
                "run %d: waves %d (%d flown), score %d, cash %d, deaths %d, frames %lld, %.1f us/frame, "
                "%.0fx real time, %s\n",
                runs + 1, s.wave, s.flown, s.score, s.cash, s.deaths, s.frames, per_frame_us,
                per_frame_us > 0 ? (1e6 / 60) / per_frame_us : 0.0, s.end);
        if (!options.quiet)
            print_tally(s.kills, s.tally.enemy_deaths, s.tally.frames_aiming_at_wrecks, s.tally.frames_with_enemies);
        if (options.report_memory > 0 && (runs + 1) % options.report_memory == 0)
            std::printf("memory after run %d (%lld waves flown): VmRSS %ld kB\n", runs + 1, total_flown, resident_kb());
        std::fflush(stdout);
    }
    if (runs > 1 && total_frames > 0) {
        double per_frame_us = total_seconds * 1e6 / static_cast<double>(total_frames);
        std::printf("all: %d runs, %lld waves flown, %d deaths, %lld frames, %.1f us/frame, %.0fx real time\n", runs,
                    total_flown, deaths, total_frames, per_frame_us, (1e6 / 60) / per_frame_us);
        print_tally(kills, enemy_deaths, wreck_frames, aiming_frames);
    }
    return 0;
}
