// Actions of the main menu, the pause overlay, the score screens' switches and the
// advertisement widgets.
#include "app/LevelNode.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "ui/ButtonManager.h"

void ButtonManager::high_scores() {
    scene->hide_menu();
    scene->change_state(STATE_SCORES);
    scene->show_scores();
}

// The run stays in memory; the menu's Continue returns to it.
void ButtonManager::pause_menu() {
    scene->hide_pause();
    scene->clear(false);
    scene->show_menu();
}

// hide_pause has put the play state back while previous_state still holds it,
// so closing the settings returns straight to play.
void ButtonManager::pause_settings() {
    scene->hide_pause();
    scene->clear(false);
    scene->show_config(false);
}

void ButtonManager::update_menu() {
    clear_set(1);
    scene->update_menu();
}

// Opening the tables ends a run held in memory, so that page is skipped while there is one.
static bool run_in_memory(const LevelNode& scene) { return scene.run.can_continue && !scene.run.needs_load; }

void ButtonManager::menu_next() {
    scene->menu.menu_page = (scene->menu.menu_page + 1) % 3;
    if (scene->menu.menu_page == 1 && run_in_memory(*scene)) scene->menu.menu_page = 2;
    update_menu();
}

void ButtonManager::menu_previous() {
    scene->menu.menu_page -= 1;
    if (scene->menu.menu_page < 0) scene->menu.menu_page = 2;
    if (scene->menu.menu_page == 1 && run_in_memory(*scene)) scene->menu.menu_page = 0;
    update_menu();
}

// The score screen's switches keep the chosen table across app runs and redraw the screen.
void ButtonManager::scores_mode() {
    engine::out() << "click mode" << std::endl;
    scene->scores.scores_mode = scene->scores.scores_mode != 1 ? 1 : 0;
    engine::settings().setInt("scores_mode", scene->scores.scores_mode);
    scene->update_gameover();
}

void ButtonManager::scores_next() {
    engine::out() << "click next" << std::endl;
    scene->scores.scores_online_mode = (scene->scores.scores_online_mode + 1) % 3;
    engine::settings().setInt("scores_online_mode", scene->scores.scores_online_mode);
    scene->update_gameover();
}

void ButtonManager::scores_previous() {
    engine::out() << "click prev" << std::endl;
    scene->scores.scores_online_mode -= 1;
    if (scene->scores.scores_online_mode < 0) scene->scores.scores_online_mode = 2;
    engine::settings().setInt("scores_online_mode", scene->scores.scores_online_mode);
    scene->update_gameover();
}

void ButtonManager::watch_ad() { scene->do_video_ad(); }

// Closing the settings also stores the name; the reopened screen shows the switch's new value.
void ButtonManager::toggle_ads() {
    scene->hide_config();
    scene->overlays.show_ads = !scene->overlays.show_ads;
    auto& settings = engine::settings();
    settings.setInt("show_ads", scene->overlays.show_ads ? 1 : 0);
    settings.flush();
    scene->show_config(false);
}
