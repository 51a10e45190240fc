#pragma once
#include <memory>

#include "engine/Application.h"

class Level;
class LevelNode;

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
    // The scene's game node while its scene runs, else null.
    LevelNode* node() const { return node_.lock().get(); }

private:
    std::weak_ptr<LevelNode> node_;
};
