// The per-frame handler: the one loop of the game.
#include <algorithm>

#include "app/LevelNode.h"
#include "app/StringFormat.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "fx/Particle.h"
#include "replay/Recorder.h"
#include "ships/Ship.h"
#include "world/Level.h"

static bool world_runs(int code) {
    return code == STATE_PLAYING || code == STATE_GAME_OVER || code == STATE_SCORES || code == STATE_SHOP ||
           code == STATE_GAME_OVER_DELAY || code == STATE_STAGE_CLEAR;
}

static void destroy_active_enemies(Level& level) {
    for (auto& ship : level.ships)
        if (ship->active) ship->die(true);
}

// The frame, in its fixed order: timers, the screen's own step, the score screens' waiting
// ring, the world, then the finger, the score and the health bar follow what happened.
void LevelNode::update(float dt) {
    shake(dt);
    state_timer += dt;
    run.wave_time += dt;
    update_status(dt);
    step_screen(dt);
    turn_waiting_ring();
    step_world(dt);
    follow_finger();
    show_score();
    update_health();
    follow_device();
    poll_replay_uploads();
    if (recorder) recorder->after_frame(*level);
}

void LevelNode::step_screen(float dt) {
    switch (state()) {
    case STATE_PLAYING:
        step_play(dt);
        break;
    case STATE_SHOP:
        // the examined ship fires in the large view; the world ticks the player's own, this an offer
        if (shop.shown_ship && shop.shown_ship != level->player) shop.shown_ship->tick(dt);
        if (shop.shown_ship) shop.shown_ship->fire();
        break;
    case STATE_GAME_OVER_DELAY:
        if (state_timer > 2.5f) open_gameover();
        break;
    case STATE_STAGE_CLEAR:
        if (state_timer > 2.5f) {
            shop.video_offer = run.watches < 20;
            change_state(STATE_SHOP);
            show_shop();
        }
        break;
    default:
        flash_step();
        break;
    }
}

void LevelNode::step_play(float dt) {
    run.time_played += dt / 60;
    auto& player = level->player;
    if (input.window_away) {
        toggle_pause();  // play that resumed while the player is in another window stops again
    } else if (player && !player->active) {
        finish();
    } else if (player) {
        steer_with_keys();
        player->fire();
    }
}

// The enemies still in play go down with the run; the wrecks were counted when they fell.
void LevelNode::open_gameover() {
    for (auto& ship : level->ships) {
        if (!ship->active) continue;
        ship->hp = -1;
        ship->die(true);
    }
    change_state(STATE_GAME_OVER);
    if (recorder) {
        scores.last_replay = recorder->finish(*this, replay::EndReason::GameOver);
        const replay::Replay* run_replay = recorder->finished();
        scores.run_replay = run_replay ? std::make_shared<const replay::Replay>(*run_replay) : nullptr;
    }
    show_gameover();
}

// A score screen waiting for the server's reply turns a ring of particles.
void LevelNode::turn_waiting_ring() {
    bool waiting = (state() == STATE_GAME_OVER || state() == STATE_SCORES) && !scores.scores_received;
    if (!waiting || scores.scores_mode != 0) return;
    if (scores.animation_frame % 4 == 1)
        Particle::generate_animation(level, {240, 400}, 32, 64 - (scores.animation_frame % 64), 0.5f, 1.0f,
                                     {200, 200, 200}, {150, 150, 150});
    scores.animation_frame += 1;
}

// The world stands still in the menu and the overlays, and frozen during the red flashes.
void LevelNode::step_world(float dt) {
    if (world_runs(state())) {
        tick_world(dt, false);
        int opacity = hud.flash_overlay->getOpacity();
        if (opacity > 0) hud.flash_overlay->setOpacity(static_cast<uint8_t>(std::max(0, opacity - 2)));
    } else if (state() == STATE_REVIVE || state() == STATE_DEATH_FADE) {
        tick_world(dt, true);
    }
}

void LevelNode::show_score() {
    if (level->score == hud.shown_score) return;
    hud.shown_score = level->score;
    hud.score_label->setString(string_format("%010d\n$%09d", level->score, level->cash));
}

// The world's frame, with the next wave started between its two halves when the last one is over.
// A wave that ends as the player's ship is destroyed is counted only once the ship flies again
// (the wave raises the flag every frame while it is over): a revive then goes on with the next
// wave, and a run that ends pays nothing for it.
void LevelNode::tick_world(float dt, bool frozen) {
    level->step(dt, frozen);
    if (level->scene.wave_finished) {
        level->scene.wave_finished = false;
        if (level->player && level->player->active) nextWave(true);
    }
    level->settle(dt, frozen);
}

// The red flash of a death or a revive: it rises, fills, and play goes on or the run ends.
void LevelNode::flash_step() {
    int opacity = hud.flash_overlay->getOpacity();
    switch (state()) {
    case STATE_REVIVE:
        for (auto& ship : level->ships)
            if (ship->active) {
                ship->die(true);  // one enemy a frame while the flash rises
                break;
            }
        if (opacity + 4 < 91) {
            hud.flash_overlay->setOpacity(static_cast<uint8_t>(opacity + 4));
        } else {
            change_state(STATE_REVIVE_END);
            hud.flash_overlay->setOpacity(90);
            level->bullets.clear();
            destroy_active_enemies(*level);
        }
        break;
    case STATE_REVIVE_END:
        hud.flash_overlay->setOpacity(0);
        change_state(STATE_PLAYING);
        break;
    case STATE_DEATH_FADE:
        if (opacity + 8 < 91) {
            hud.flash_overlay->setOpacity(static_cast<uint8_t>(opacity + 8));
        } else {
            change_state(STATE_DEATH_END);
            level->bullets.clear();
            destroy_active_enemies(*level);
        }
        break;
    case STATE_DEATH_END:
        hud.flash_overlay->setOpacity(0);
        finish();
        break;
    default:
        break;
    }
}
