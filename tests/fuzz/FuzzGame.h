#pragma once
// The whole game on the headless backend for one fuzz input: the shipped assets (behind
// `first_dir`, when given, whose files take their place), a fixed clock and a fresh C random
// state, so that an input that fails here fails the same way when it is run again alone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/Settings.h"
#include "engine/headless/Headless.h"

class LevelNode;

class FuzzGame {
public:
    explicit FuzzGame(std::shared_ptr<engine::Settings> settings, const std::string& first_dir = "");
    ~FuzzGame();

    bool launched() const { return launched_; }
    LevelNode& node() const;
    // The simulation's bot plays `frames` frames: it taps through the menus and flies the ship.
    void play(int frames);
    // Answers the game's `nth` request (counted from 1) with `body`, then steps frames until
    // `arrived` holds (at most about two seconds); false when the request or the reply never came.
    bool answer(size_t nth, const std::string& body, const std::function<bool()>& arrived);

    engine::headless::HeadlessPlatform platform;
    GameApplication app;

private:
    bool launched_ = false;
};

// `input` cut at each ASCII record separator (0x1e): the seeds hold several files that way.
std::vector<std::string> splitRecords(const std::string& input, size_t count);

// A folder of its own for this process, removed at exit.
const std::string& scratchFolder();
