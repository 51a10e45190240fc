/*
 * Gives each screen a distinct int, which LevelNode::change_state uses for layering and
 * GameApplication to choose between saving and idling.
 */
#pragma once

// The scene node's screen codes (LevelNode::state).
enum GameState {
    STATE_PLAYING = 0,
    STATE_GAME_OVER = 2,
    STATE_SHOP = 3,
    STATE_GAME_OVER_DELAY = 4,
    STATE_STAGE_CLEAR = 5,
    STATE_MENU = 11,
    STATE_SCORES = 42,
    STATE_ABOUT = 66,
    STATE_HELP = 77,
    STATE_CONFIG = 88,
    STATE_PAUSED = 99,
    STATE_DEATH_END = 996,
    STATE_DEATH_FADE = 997,
    STATE_REVIVE_END = 998,
    STATE_REVIVE = 999,
};
