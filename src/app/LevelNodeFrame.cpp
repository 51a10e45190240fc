// The per-frame handler.
#include <algorithm>

#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "world/Level.h"

static bool world_runs(int state) {
    return state == STATE_PLAYING || state == STATE_GAME_OVER || state == STATE_SCORES || state == STATE_SHOP ||
           state == STATE_GAME_OVER_DELAY || state == STATE_STAGE_CLEAR;
}

void LevelNode::update(float dt) {
    shake(dt);
    state_timer += dt;
    wave_time += dt;
    update_status(dt);
    if (world_runs(state)) {
        level->tick(dt, false);
        int opacity = flash_overlay->getOpacity();
        if (opacity > 0) flash_overlay->setOpacity(static_cast<uint8_t>(std::max(0, opacity - 2)));
    } else if (state == STATE_REVIVE || state == STATE_DEATH_FADE) {
        level->tick(dt, true);
    }
    if (level->score != shown_score) {
        shown_score = level->score;
        score_label->setString(string_format("%010d\n$%09d", level->score, level->cash));
    }
    update_health();
}
