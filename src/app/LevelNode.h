#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/GameState.h"
#include "app/HudState.h"
#include "app/InputState.h"
#include "app/MenuState.h"
#include "app/OverlayState.h"
#include "app/RunState.h"
#include "app/ScoresState.h"
#include "app/ShopState.h"
#include "engine/Ads.h"
#include "engine/Events.h"
#include "engine/Http.h"
#include "engine/Scene.h"
#include "world/Vec2f.h"

namespace engine {
class Node;
}

namespace replay {
class Recorder;
}

class Audio;
class Button;
class ButtonManager;
class Level;
class Ship;

// The one game node: it holds the screens' parts and runs the frame, input and the flow of a
// run with the names the game has always used. The world itself lives in the shared Level.
class LevelNode : public engine::Layer, public engine::AdsListener {
public:
    // world and services
    std::shared_ptr<Level> level;
    std::shared_ptr<Audio> audio;
    static constexpr uint64_t kShotSoundGap = 5;  // frames between two of the player's shot sounds
    uint64_t last_shot_sound = 0;  // frame of the player's last shot heard: several guns, one chirp
    std::unique_ptr<ButtonManager> button_manager;
    std::vector<std::shared_ptr<Button>> buttons;
    std::vector<std::shared_ptr<engine::Node>> screen_nodes;  // removed by clear()

    // the screens' parts
    HudState hud;
    MenuState menu;
    OverlayState overlays;
    ShopState shop;
    ScoresState scores;
    RunState run;
    InputState input;
    float state_timer = 0;  // seconds in the current timed screen
    // Records every run while it is played, when set (the desktop game and the simulation do).
    std::shared_ptr<replay::Recorder> recorder;

    LevelNode();
    ~LevelNode() override;

    static std::shared_ptr<engine::Scene> createScene(const std::shared_ptr<Level>& level);
    bool init() override;
    void level_init();
    static std::string get_version();

    // The screen code, and the one way it changes: the world hears at once what it needs of
    // the new screen (whether the player is held in the field, the shop's preview window).
    int state() const { return state_; }
    void change_state(int code);
    // Puts the pictures the screen shown cannot lead to soon on standby, and the others off it;
    // change_state does it, and so does a watched replay's end (its own screens had changed them).
    void hold_pictures();

    // frame loop and flow
    void update(float dt) override;
    void nextWave(bool advance);
    void finish();
    void abandon_run(int wave_number);
    void update_wave();
    void restart_level();
    void clear(bool keep_widgets);
    void quit();

    // input
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);
    void onTouchCancelled(engine::Touch* touch);
    void onKeyPressed(engine::KeyCode code);
    void onKeyReleased(engine::KeyCode code);
    void onAcceleration(const engine::Acceleration& acceleration);
    bool isPressed(engine::KeyCode code) const;
    // desktop input: the mouse hovering, a gamepad, the window losing and regaining focus
    void onMouseMoved(Vec2f point);
    void onGamepadPressed(engine::GamepadButton button);
    void onGamepadReleased(engine::GamepadButton button);
    void onGamepadStick(Vec2f stick);
    void window_lost_focus();
    void window_regained_focus();

    // heads-up display
    void status_message(const std::string& text, float time, float on, float off);
    void update_status(float dt);
    void notice(const std::string& text, float time);
    void update_health();
    void shake(float dt);

    // menus and overlays
    void show_menu();
    void update_menu();
    void hide_menu();
    void do_menu_continue();
    void show_pause();
    void hide_pause();
    void show_about();
    void hide_about();
    void show_help();
    void hide_help();
    void show_settings();
    void show_config(bool name_only);
    void draw_config(bool name_only);
    void draw_mix_row(const char* caption, float y, bool music, std::shared_ptr<engine::Label>* value);
    void draw_arrow_row(const char* caption, float y, std::shared_ptr<engine::Label>* value,
                        std::shared_ptr<Button> lower, std::shared_ptr<Button> higher);
    void hide_config();
    void store_name();  // the name typed into the open field, if any, becomes the player's
    bool at_name_prompt() const { return state_ == STATE_CONFIG && overlays.previous_state == STATE_GAME_OVER; }
    void click_volume();
    // Moves the music or the effects level by `step`, held to 0..kMixSteps; applied and stored.
    void change_mix(bool music, int step);
    void apply_mix();
    // Whole-number scaling of the picture on or off: applied at once, kept by the platform.
    void set_integer_scale(bool on);
    void hide();
    void show();
    // A help page ("help", "quickhelp") with the controls of the device in use.
    void show_controls(const std::string& page);

    // menus and overlays (widgets)
    void do_video_ad();  // the shop's rewarded-video offer
    void do_regular_ad();  // after a score screen, when the server and the player allow it

    // remote configuration and scores
    void send_config_request();
    void onConfigReceived(engine::HttpClient* client, const std::shared_ptr<engine::HttpResponse>& response);

    // screens of the shop and the scores
    void show_shop();
    void hide_shop();
    void show_gameover();
    void hide_gameover();
    void show_scores();

    // scores
    void handle_local_scores(bool submit);
    void update_gameover();
    void draw_scores();
    // A touch on a local row's REPLAY tag: asks for the watch, or says why it cannot be.
    bool press_replay_tag(Vec2f point);
    void hover_replay_tags(Vec2f point);  // the tag under the pointer lights as a button does
    // Asks for the watch of a tag's replay, or says on the screen why it cannot be watched.
    void watch_replay_tag(const std::string& file);
    // What the keyboard and gamepad cursor reaches: the screen's widgets, then the REPLAY tags
    // of the local table on show.
    std::vector<std::shared_ptr<Button>> focus_targets() const;
    void place_replay_tags();  // the tags' stops follow the table as it scrolls
    void retrieve_scores(bool submit);
    void onScoresReceived(engine::HttpClient* client, const std::shared_ptr<engine::HttpResponse>& response);

    // shop
    void draw_shop();
    void update_shop();
    void initPreview();
    void draw_ship(const std::shared_ptr<Ship>& ship, int place);
    void draw_weapons();
    void draw_prices();
    void draw_upgrade_button(int show);
    void draw_weapon_view();
    void draw_weapon_description();
    void generate_ships();
    bool doUpgrade(int slot, bool single);
    void refuse_purchase();  // a press on what the cash does not cover
    int new_life_cost();
    int powerup_cost();
    int slot_price();
    int repair_points();  // the missing hit points the cash pays for now
    int repair_price();  // what those points cost, or the whole repair when the cash pays for none
    int def_score(const std::shared_ptr<Ship>& ship);
    int def_upgrade_price(int k);
    int max_upgrade_price();
    int ship_price(const Ship& offer);  // negative when the trade pays the player
    int ad_reward();  // the cash shown beside the shop's rewarded-video offer
    std::string sponsor_card_text() const;  // the day's challenge when there is one, else a tip

    // save and continue
    void save();
    void record_finished_run();  // the app ends at the name prompt: the run still reaches the tables
    void load();

    // advertisements
    void onAdAction(const std::string& ad_id, const std::string& placement, engine::AdActionType action) override;
    void onRewardAction(const std::string& ad_id, const std::string& placement, float amount, bool succeeded) override;

private:
    int state_ = STATE_MENU;

    void link_world();
    // the frame's steps
    void step_screen(float dt);
    void step_play(float dt);
    void open_gameover();
    void turn_waiting_ring();
    void step_world(float dt);
    void tick_world(float dt, bool frozen);
    void follow_finger();
    void show_score();
    void start_run_duties();
    void reseed_for_wave();
    void pay_wave_rewards();
    void steer_with_keys();
    void steer_with_stick();
    void teleport_to(Vec2f lands_at);
    // the widgets by keyboard and gamepad
    void go_back();
    void toggle_pause();
    void navigate(FocusRing::Direction direction);
    void step_focus(int delta);  // Tab, Shift+Tab and the pad's shoulders
    void activate_focused();
    void scroll_to_focused_tag();  // the local table scrolls to the REPLAY tag the cursor is on
    void click_widget(const std::shared_ptr<Button>& button);
    void follow_device();
    void poll_replay_uploads();
    void flash_step();
    void add_labels();
    void add_sprites();
    void read_settings();
    void register_input();
};
