// A screen that is not built yet: the shop. Until it exists the run stops on the
// "STAGE CLEAR" message, and these say so in the log.
#include "app/LevelNode.h"
#include "engine/Log.h"

void LevelNode::show_shop() {
    engine::log("The shop is not available yet: the run stops here");
}

void LevelNode::hide_shop() {
    engine::log("The shop is not available yet");
}
