// halcyra_startup: how long the game takes from being started to its first menu frame on the
// screen, against a bare SDL program that opens the same window and presents one frame on the
// same renderer. The two are started in turn (ABAB..., the order swapped every pair), each reports
// the moment of its first present, and the tool prints every pair, the medians and the median
// of the pairs' ratios.
//   halcyra_startup [--runs N] GAME BARE [-- game options]
// e.g. halcyra_startup --runs 20 build/src/main/halcyra build/bench/halcyra_bare_window
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts `args`, reads what it writes to standard error and, when `log_file` is given, that
// file after it ends (the game logs to a file, not the terminal), and returns the milliseconds
// from the start to the first present it reports; a negative number when it reported none.
double first_frame_ms(const std::vector<std::string>& args, const std::string& log_file = "") {
    int err[2];
    if (pipe(err) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    auto started = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (rc != 0) {
        close(err[0]);
        return -1;
    }
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(err[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    waitpid(pid, nullptr, 0);
    if (!log_file.empty()) {
        std::ifstream log(log_file);
        output.append(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        log.close();
        std::remove(log_file.c_str());  // the next run's line is the only one in it
    }
    const char* key = "first frame presented at ";
    size_t at = output.find(key);
    if (at == std::string::npos) return -1;
    long long ns = std::atoll(output.c_str() + at + std::strlen(key));
    long long start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    return static_cast<double>(ns - start_ns) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    std::vector<std::string> programs, game_options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--") {
            game_options.assign(argv + i + 1, argv + argc);
            break;
        } else {
            programs.push_back(arg);
        }
    }
    if (programs.size() != 2 || runs < 1) {
        std::fputs("usage: halcyra_startup [--runs N] GAME BARE [-- game options]\n", stderr);
        return 2;
    }
    std::string save_dir = "/tmp/halcyra-startup-" + std::to_string(getpid());
    // the game's log goes to a folder of this run, read after each start (and the player's log is untouched)
    setenv("XDG_STATE_HOME", save_dir.c_str(), 1);
    const std::string log_file = save_dir + "/halcyra/halcyra.log";
    std::vector<std::string> game{programs[0], "--size", "480x800", "--frames", "1", "--save-dir", save_dir};
    game.insert(game.end(), game_options.begin(), game_options.end());
    std::vector<std::string> bare{programs[1], "--size", "480x800"};
    first_frame_ms(game, log_file);  // warm-up: the files are in the page cache for every counted run
    first_frame_ms(bare);
    std::vector<double> games, bares, ratios;
    for (int i = 0; i < runs; ++i) {
        double g, b;
        if (i % 2 == 0) {
            g = first_frame_ms(game, log_file);
            b = first_frame_ms(bare);
        } else {
            b = first_frame_ms(bare);
            g = first_frame_ms(game, log_file);
        }
        if (g < 0 || b < 0) {
            std::fprintf(stderr, "run %d: a program reported no first frame (game %.1f, bare %.1f)\n", i + 1, g, b);
            return 1;
        }
        std::printf("run %d: game %.1f ms, bare %.1f ms, ratio %.2f\n", i + 1, g, b, g / b);
        games.push_back(g);
        bares.push_back(b);
        ratios.push_back(g / b);
    }
    std::printf("median: game %.1f ms, bare %.1f ms; median ratio %.2f (min %.2f, max %.2f)\n", median(games),
                median(bares), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::error_code error;
    std::filesystem::remove_all(save_dir, error);
    return error ? 1 : 0;
}
