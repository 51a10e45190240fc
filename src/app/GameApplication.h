#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"

namespace replay {
class Recorder;
}
class Level;
class LevelNode;
struct Catalogues;

// The application: seeds the random source, creates the one shared Level and runs the
// scene holding the game node. Keeps the Level for the life of the process.
class GameApplication : public engine::Application {
public:
    GameApplication();
    ~GameApplication() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidLoseFocus() override;
    void applicationDidGainFocus() override;

    // The pictures the first menu frame shows, in the order the game first asks for them: a
    // desktop build decodes them while its window opens.
    static std::vector<std::string> firstPictures();
    // Makes the Level and loads its catalogues, before the launch; a desktop build does it on a
    // worker while its window opens (nothing else may use the files or the game's output then).
    void prepareLevel();

    std::shared_ptr<Level> level;
    // When set, the level takes these at launch instead of parsing the data files.
    std::shared_ptr<const Catalogues> catalogues;
    // Handed to the game node when it is made: every run is then recorded.
    std::shared_ptr<replay::Recorder> recorder;
    // The kept replays' folder, when runs are kept: the local score rows then watch theirs.
    std::string replay_dir;
    // The scene's game node while its scene runs, else null.
    LevelNode* node() const { return node_.lock().get(); }

private:
    std::weak_ptr<LevelNode> node_;
};
