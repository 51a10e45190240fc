// The main menu and the overlays drawn over the game: pause, about, help and settings.
#include "app/LevelNode.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextField.h"
#include "fx/Audio.h"
#include "replay/Recorder.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"

// Opening the menu only adds to the buttons and screen nodes; hide_menu is its counterpart. The
// message shown is the last one stored in menu.message, and a configuration reply that arrives
// while the menu is open rewrites the label directly.
void LevelNode::show_menu() {
    change_state(STATE_MENU);
    hud.panel->setTexture("menu-blank.png");
    hud.message_label->setString(menu.message);
    update_menu();
    hud.panel->setPosition(240, 400);
    auto version = engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", get_version());
    version->setAnchorPoint({1, 0});
    version->setPosition(480, 0);
    addChild(version, draw_order::kOverlayText);
    screen_nodes.push_back(version);
    auto& manager = *button_manager;
    for (auto& button : {manager.menu_continue_button(), manager.menu_next_button(), manager.menu_previous_button(),
                         manager.menu_about_button(), manager.menu_settings_button(), manager.menu_help_button(),
                         manager.menu_exit_button(), manager.volume_button()})
        buttons.push_back(button);
    // The menu covers the playfield, so the score, wave and table labels are made transparent
    // here; show() in hide_menu brings them back.
    hide();
}

// Appends the one button that depends on the page: 1 gives high scores, 2 the daily challenge, and
// any other value, 0 included, a new game. Nothing is removed here, so a button from another page
// has to be gone before the call.
void LevelNode::update_menu() {
    auto& manager = *button_manager;
    if (menu.menu_page == 1)
        buttons.push_back(manager.high_scores_button());
    else if (menu.menu_page == 2)
        buttons.push_back(manager.daily_challenge_button());
    else
        buttons.push_back(manager.new_game_button());
}

// The label and the panel are emptied, not destroyed, so an overlay opened from the menu can put
// its own picture on the same panel straight after this call.
void LevelNode::hide_menu() {
    clear(false);
    hud.message_label->setString("");
    if (hud.panel) hud.panel->setTexture("empty.png");
    // the configuration is fetched again each time the menu is left after a reply arrived
    if (menu.config_received) {
        send_config_request();
        // The flag stays down until onConfigReceived has read a JSON reply, so leaving the menu
        // again in the meantime sends no second request.
        menu.config_received = false;
    }
    show();
}

void LevelNode::do_menu_continue() {
    if (!run.can_continue) return;
    // The recorder has to start while needs_load is still set and before load() changes the run.
    if (recorder && run.needs_load) recorder->begin(*this, replay::RunMode::Continued);
    overlays.previous_state = STATE_PLAYING;
    change_state(STATE_PLAYING);
    menu.menu_page = 0;
    // the menu goes first: a run saved in the shop reopens the shop, which must stay drawn
    hide_menu();
    if (run.needs_load) {
        // Cleared before loading, so a later continue resumes the run in memory. The stored
        // document is consumed by load() and could not be read a second time.
        run.needs_load = false;
        load();
    }
}

// hide_pause returns to overlays.previous_state, which this method does not assign itself;
// do_menu_continue, for one, leaves STATE_PLAYING there.
void LevelNode::show_pause() {
    hud.pause_icon->setTexture("empty.png");
    change_state(STATE_PAUSED);
    auto& manager = *button_manager;
    for (auto& button : {manager.continue_button(128), manager.pause_settings_button(), manager.pause_menu_button(),
                         manager.volume_button()})
        buttons.push_back(button);
    hud.panel->setTexture("pause.png");
    hud.panel->setPosition(240, 400);
    hide();
}

void LevelNode::hide_pause() {
    hud.pause_icon->setTexture("pause-button.png");
    change_state(overlays.previous_state);
    clear(false);
    hud.panel->setTexture("empty.png");
    show();
}

void LevelNode::show_about() {
    // The menu has to go first: hide_menu empties the panel and makes the labels visible again,
    // which would undo the picture and the hide() below if it ran later.
    hide_menu();
    // Read before change_state, otherwise closing the screen would lead back to STATE_ABOUT.
    overlays.previous_state = state();
    change_state(STATE_ABOUT);
    hud.panel->setTexture("about.png");
    buttons.push_back(button_manager->continue_button(48));
    hud.panel->setPosition(240, 400);
    hide();
}

void LevelNode::hide_about() {
    change_state(overlays.previous_state);
    hud.panel->setTexture("empty.png");
    show();
}

void LevelNode::show_help() {
    hide_menu();
    overlays.previous_state = state();
    change_state(STATE_HELP);
    show_controls("help");
    buttons.push_back(button_manager->continue_button(48));
    hud.panel->setPosition(240, 400);
    hide();
}

void LevelNode::hide_help() {
    overlays.help_page.clear();
    clear(false);
    change_state(overlays.previous_state);
    show();
    hud.panel->setTexture("empty.png");
    // In daily mode, closing the help also announces the start of the challenge, after the
    // previous state is back.
    if (run.daily_mode) {
        // the next score screen shows the daily online table
        scores.scores_mode = 0;
        scores.scores_online_mode = 2;
        status_message("CHALLENGE START", 2.0f, 0.5f, 0.5f);
    }
}

void LevelNode::show_settings() {
    hide_menu();
    // Fixed to the menu, so hide_config takes its show_menu branch when the settings are closed.
    overlays.previous_state = STATE_MENU;
    show_config(false);
}

// A caption, a lower and a higher arrow and the value between them.
void LevelNode::draw_arrow_row(const char* caption, float y, std::shared_ptr<engine::Label>* value,
                               std::shared_ptr<Button> lower, std::shared_ptr<Button> higher) {
    auto name = engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", caption);
    // Anchored at its left edge, so captions of different lengths all start at x 70.
    name->setAnchorPoint({0, 0.5f});
    name->setPosition(70, y);
    addChild(name, draw_order::kOverlayText);
    screen_nodes.push_back(name);
    *value = engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", "");
    (*value)->setPosition(350, y);
    // The value label is created empty and handed back through the pointer; the caller has to fill
    // it, as apply_mix and set_integer_scale do.
    addChild(*value, draw_order::kOverlayText);
    screen_nodes.push_back(*value);
    buttons.push_back(std::move(lower));
    buttons.push_back(std::move(higher));
}

// The two arrows carry the same music flag and the steps of -1 and +1 that change_mix works with.
void LevelNode::draw_mix_row(const char* caption, float y, bool music, std::shared_ptr<engine::Label>* value) {
    draw_arrow_row(caption, y, value, button_manager->mix_button(music, -1, {300, y}),
                   button_manager->mix_button(music, +1, {400, y}));
}

// The caller sets overlays.previous_state beforehand, since hide_config uses it to choose the
// screen to return to. With name_only the screen holds just the name field and the continue
// button.
void LevelNode::show_config(bool name_only) {
    change_state(STATE_CONFIG);
    hud.panel->setTexture(name_only ? "setname.png" : "config.png");
    hud.panel->setPosition(240, 400);
    draw_config(name_only);
}

void LevelNode::draw_config(bool name_only) {
    clear(false);
    buttons.push_back(button_manager->continue_button(128));
    // Dropped first because the name-only screen builds no rows: apply_mix and set_integer_scale
    // skip null labels, but would write to old ones.
    overlays.music_label.reset();
    overlays.effects_label.reset();
    overlays.scale_label.reset();
    if (!name_only) {
        buttons.push_back(button_manager->ads_button());
        draw_mix_row("MUSIC", 462, true, &overlays.music_label);
        draw_mix_row("EFFECTS", 402, false, &overlays.effects_label);
        // Runs after both rows exist, since it writes the current levels into their empty labels.
        apply_mix();
        // under the advertisements' switch, clear of the text the picture holds above it
        constexpr float scale_row = 192;
        draw_arrow_row("INTEGER SCALE", scale_row, &overlays.scale_label,
                       button_manager->integer_scale_button(false, {300, scale_row}),
                       button_manager->integer_scale_button(true, {400, scale_row}));
        // Hands the director its own current setting, so only the text of the new label changes,
        // to ON or OFF.
        set_integer_scale(engine::Director::instance().integerScale());
    }
    // A redraw replaces the field, and the new one starts from overlays.name, so text typed but
    // not yet stored is lost.
    if (overlays.name_field) overlays.name_field->removeFromParent();
    overlays.name_field = engine::TextField::create(overlays.name, "fonts/PressStart2P.ttf", 18);
    overlays.name_field->setMaxLength(5);
    overlays.name_field->setMaxLengthEnabled(true);
    overlays.name_field->setTextColor({255, 255, 255, 255});
    overlays.name_field->setTouchSize({160, 30});
    overlays.name_field->setPosition(240, 565);
    // the first key typed on this screen starts the name; Enter keeps it and closes the screen
    overlays.name_field->setOpensOnTyping(true);
    overlays.name_field->onReturn = [this] { button_manager->handle_continue(); };
    addChild(overlays.name_field, draw_order::kOverlayText);
}

// Also called by record_finished_run, so a name still being typed when the game is left reaches
// the submitted score. Without a field it simply writes the current name again.
void LevelNode::store_name() {
    if (overlays.name_field) {
        // an empty field keeps the old name
        if (!overlays.name_field->getString().empty()) overlays.name = overlays.name_field->getString();
        overlays.name_field->removeFromParent();
        overlays.name_field.reset();
    }
    auto& settings = engine::settings();
    settings.setString("name", overlays.name);
    settings.flush();
}

void LevelNode::hide_config() {
    // The state is restored first because the branches at the end use it to pick the screen to
    // reopen; in a state other than the menu or game over, nothing is reopened.
    change_state(overlays.previous_state);
    engine::out() << state() << " mode" << std::endl;
    store_name();
    // Must come before show_menu, which adds its own buttons and nodes.
    clear(false);
    overlays.music_label.reset();
    overlays.effects_label.reset();
    overlays.scale_label.reset();
    hud.panel->setTexture("empty.png");
    if (state() == STATE_MENU)
        show_menu();
    else if (state() == STATE_GAME_OVER)
        show_gameover();
}

void LevelNode::click_volume() {
    button_manager->clear_set(99);
    int old_volume = overlays.volume;
    // Steps to the next level and wraps round: with four levels, index 3 gives (3 + 1) % 4 = 0,
    // which is silence. The list must not be empty, or the remainder would divide by zero.
    overlays.volume = (overlays.volume + 1) % static_cast<int>(overlays.volume_levels.size());
    buttons.push_back(button_manager->volume_button());
    audio->volume(overlays.volume_levels[overlays.volume]);
    if (overlays.volume == 0)
        audio->stopAll();
    else if (old_volume == 0) {
        // Music is started only when coming from silence; between two audible levels the current
        // track plays on.
        audio->playBgm(true);
        run.music_started = 1;  // the next wave must not start a second track
    }
    auto& settings = engine::settings();
    settings.setInt("volume", overlays.volume);
    settings.flush();
}

void LevelNode::change_mix(bool music, int step) {
    // A reference, so the clamped value lands in the overlay state that apply_mix reads next.
    int& level = music ? overlays.music_level : overlays.effects_level;
    // At either end a further step changes nothing: level 0 with step -1 clamps back to 0.
    level = std::clamp(level + step, 0, OverlayState::kMixSteps);
    apply_mix();
    auto& settings = engine::settings();
    settings.setInt(music ? "music_level" : "effects_level", level);
    settings.flush();
}

void LevelNode::apply_mix() {
    // Held as a float so that the divisions below keep their fraction; with integers, each level
    // below the top would become 0.
    constexpr float steps = OverlayState::kMixSteps;
    if (audio) audio->mix(overlays.music_level / steps, overlays.effects_level / steps);
    if (overlays.music_label) overlays.music_label->setString(std::to_string(overlays.music_level));
    if (overlays.effects_label) overlays.effects_label->setString(std::to_string(overlays.effects_level));
}

// Applies the choice at once but stores nothing in the settings here; the label exists only while
// the full settings screen is open.
void LevelNode::set_integer_scale(bool on) {
    engine::Director::instance().setIntegerScale(on);
    if (overlays.scale_label) overlays.scale_label->setString(on ? "ON" : "OFF");
}

// Only the opacity changes, so the labels keep their text and place. Whichever of hide() and
// show() ran last wins, which is why the overlays call hide() at their end.
void LevelNode::hide() {
    for (auto& label : {hud.score_label, hud.wave_label, hud.waves_left_label, scores.table_label})
        if (label) label->setOpacity(0);
}

// Sets full opacity whatever the labels had before; those not created yet are skipped.
void LevelNode::show() {
    for (auto& label : {hud.score_label, hud.wave_label, hud.waves_left_label, scores.table_label})
        if (label) label->setOpacity(255);
}
