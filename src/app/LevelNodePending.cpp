// Screens that are not built yet: the score screens. Until they exist the run stops on the
// "GAME OVER" message, and these say so in the log.
#include "app/LevelNode.h"
#include "engine/Log.h"

void LevelNode::show_gameover() {
    engine::log("The game-over screen is not available yet: the run stops here");
}

void LevelNode::hide_gameover() {
    engine::log("The game-over screen is not available yet");
}

void LevelNode::show_scores() {
    engine::log("The score screen is not available yet");
}
