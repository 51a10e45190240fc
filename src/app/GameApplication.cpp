/*
 * Carries the game from launch through focus and background changes to exit. Launch seeds the
 * random source, makes the Level unless prepareLevel already did, and builds the scene around it
 * before the director runs it. The later events reach the game node through a weak pointer, so
 * they do nothing to it before launch or once its scene is gone.
 */
#include "app/GameApplication.h"

#include <cstdio>

#include "app/LevelNode.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "fx/Audio.h"
#include "ships/Ship.h"
#include "world/DRandom.h"
#include "world/Level.h"

GameApplication::GameApplication() = default;

GameApplication::~GameApplication() {
    if (level) level->release();
}

bool GameApplication::applicationDidFinishLaunching() {
    engine::ads().init();
    DRandom::getInstance()->seed(static_cast<int>(engine::clockSeed()));
    // A level from prepareLevel is kept; one made here is still unloaded, and
    // LevelNode::level_init calls its init while it has no starmap.
    if (!level) level = std::make_shared<Level>();
    if (catalogues) level->take_catalogues(*catalogues);
    auto& director = engine::Director::instance();
    director.setDesignResolution(480, 800);
    director.setAnimationInterval(1.0 / 60);
    auto scene = LevelNode::createScene(level);
    if (!scene) {
        std::fprintf(stderr, "halcyra: the game scene could not be created (its layer failed to initialise)\n");
        return false;
    }
    node_ = std::dynamic_pointer_cast<LevelNode>(scene->getChildren().front());  // the scene's one node
    if (auto node = node_.lock()) {
        // The node has already opened its menu inside createScene, but no frame has run yet, so
        // the recorder is in place before play can start.
        node->recorder = recorder;
        node->scores.replay_dir = replay_dir;
    }
    director.runWithScene(scene);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    auto& director = engine::Director::instance();
    director.stopAnimation();
    LevelNode* node = this->node();
    if (!node) return;
    if (node->audio) node->audio->stopAll();
    // Any other screen counts as a run while the level has a player: paused (99) saves, the menu
    // (11) only resets the music.
    bool in_run = node->state() != STATE_GAME_OVER && node->state() != STATE_MENU && level->player;
    if (in_run || node->at_name_prompt()) {
        node->save();  // stores the run (or records a finished one) and ends the application
    } else if (node->state() == STATE_GAME_OVER || node->state() == STATE_MENU) {
        node->run.music_started = 0;  // the next wave starts the music again
    }
}

void GameApplication::applicationWillEnterForeground() { engine::Director::instance().startAnimation(); }

void GameApplication::applicationDidLoseFocus() {
    if (LevelNode* node = this->node()) node->window_lost_focus();
}

void GameApplication::applicationDidGainFocus() {
    if (LevelNode* node = this->node()) node->window_regained_focus();
}

// Loading draws nothing from the random streams, so it may come before the launch seeds them.
void GameApplication::prepareLevel() {
    level = std::make_shared<Level>();
    level->init();
}

std::vector<std::string> GameApplication::firstPictures() {
    return {"frame.png",
            "empty.png",
            "fonts/pressstart-small_0.png",
            "fonts/score_0.png",
            "fonts/pressstart2p-large_0.png",
            "health-okay.png",
            "pause-button.png",
            "sprites.png",
            "menu-blank.png",
            "fonts/pressstart2p-small_0.png"};
}
