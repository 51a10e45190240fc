/*
 * Runs the whole game for a fuzz input, either played by a bot or fed a network reply. The
 * constructor sets the C random state and the process-wide clock before it launches the game, so
 * the launch already sees both, and the destructor takes that clock away again. Two helpers cut an
 * input into parts and give the process a folder for its files.
 */
#include "FuzzGame.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "main/SimBot.h"
#include "world/Level.h"

namespace {

std::vector<std::string> searchPaths(const std::string& first_dir) {
    std::vector<std::string> paths;
    if (!first_dir.empty()) paths = {first_dir, first_dir + "/assets"};
    paths.push_back(HALCYRA_SOURCE_ROOT "/assets");
    paths.push_back(HALCYRA_SOURCE_ROOT);
    return paths;
}

}  // namespace

FuzzGame::FuzzGame(std::shared_ptr<engine::Settings> settings, const std::string& first_dir)
    : platform(searchPaths(first_dir), std::move(settings)) {
    std::srand(1);  // the powerup shuffles draw from the C generator
    // Time moves in whole seconds, one per 60 frames: frame 59 still reads the start value, frame
    // 60 one more.
    engine::setWallClock([] { return int64_t{1767000000} + int64_t(engine::Director::instance().frames() / 60); });
    platform.settings->setInt("seen_tutorial", 1);
    launched_ = platform.launch(app);
}

FuzzGame::~FuzzGame() {
    if (app.level) app.level->release();
    engine::setWallClock(nullptr);
}

LevelNode& FuzzGame::node() const { return *app.node(); }

void FuzzGame::play(int frames) {
    if (!launched_) return;

    SimBot bot(*app.node());
    for (int i = 0; i < frames && !engine::Director::instance().hasEnded(); ++i) {
        bot.act();
        platform.step();
        platform.clearOutput();  // nothing reads it; a long run would pile it up
    }
    bot.release();
}

bool FuzzGame::answer(size_t nth, const std::string& body, const std::function<bool()>& arrived) {
    if (!platform.http->waitForRequests(nth)) return false;
    platform.http->answer(200, body);
    // the worker parses the reply, then its completion runs between two frames
    for (int i = 0; i < 2000; ++i) {
        platform.step();
        if (arrived()) return true;
        // Frames run faster than real time, so the pause gives the worker thread a chance to
        // finish within the 2000 tries.
        usleep(1000);
    }
    return false;
}

// At most count - 1 cuts are made, so the last part keeps any further separators, and missing
// parts come back empty. With count 3, a single record gives itself and two empty strings.
std::vector<std::string> splitRecords(const std::string& input, size_t count) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < count) {
        size_t end = input.find('\x1e', start);
        if (end == std::string::npos) break;
        parts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(input.substr(std::min(start, input.size())));
    parts.resize(count);
    return parts;
}

const std::string& scratchFolder() {
    struct Folder {
        std::string path =
            (std::filesystem::temp_directory_path() / ("halcyra-fuzz-" + std::to_string(::getpid()))).string();
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            // With an error code remove_all reports a failure instead of throwing, which in a
            // destructor would end the process.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}
