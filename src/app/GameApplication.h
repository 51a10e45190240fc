#pragma once
#include <memory>

#include "engine/Application.h"

class Level;

// The application: seeds the random source, creates the one shared Level and runs the
// scene holding the game node. Keeps the Level for the life of the process.
class GameApplication : public engine::Application {
public:
    GameApplication();
    ~GameApplication() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    std::shared_ptr<Level> level;
};
