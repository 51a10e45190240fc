#pragma once
#include <functional>
#include <memory>

#include "world/Vec2f.h"

class Button;
class LevelNode;

// Extra touch reach of a widget beyond its picture, per side.
struct TouchReach {
    int left = 0, right = 0, bottom = 0, top = 0;
};

// Makes every on-screen widget and holds their click actions.
class ButtonManager {
public:
    LevelNode* scene = nullptr;

    void init(LevelNode* scene);
    // Hides every widget of one group; they stay in the scene's list until it is emptied.
    void clear_set(int set);

    // the ways a run begins and the shared continue action
    void new_game();
    void daily_challenge();
    void handle_continue();

    // main menu and pause overlay
    void high_scores();
    void pause_menu();
    void pause_settings();
    void update_menu();
    void menu_next();
    void menu_previous();

    // score screens
    void scores_mode();
    void scores_next();
    void scores_previous();

    // advertisements
    void watch_ad();
    void toggle_ads();

    // shop
    void click_placeholder(int offer);
    void buy_ship();
    void refresh_tradeins();
    void shop_mode();
    void click_weapon(int slot);
    void shop_back();
    void shop_next();
    void shop_previous();
    void trade_weapon();
    void unlock_slot();
    void upgrade_weapon();
    void click_upgradeall();
    void def_upgrade(int count);
    void hp_restore(int amount);
    void click_life();
    void click_powerup();

    // widget factories: main menu
    std::shared_ptr<Button> new_game_button();
    std::shared_ptr<Button> high_scores_button();
    std::shared_ptr<Button> daily_challenge_button();
    std::shared_ptr<Button> menu_next_button();
    std::shared_ptr<Button> menu_previous_button();
    std::shared_ptr<Button> menu_continue_button();
    std::shared_ptr<Button> menu_about_button();
    std::shared_ptr<Button> menu_settings_button();
    std::shared_ptr<Button> menu_help_button();
    std::shared_ptr<Button> menu_exit_button();
    std::shared_ptr<Button> volume_button();
    // An arrow of the settings screen that lowers (step -1) or raises the music or effects level.
    std::shared_ptr<Button> mix_button(bool music, int step, Vec2f position);
    // The settings screen's arrow that turns whole-number scaling off (the left one) or on.
    std::shared_ptr<Button> integer_scale_button(bool on, Vec2f position);
    // overlays, score screens, advertisements
    std::shared_ptr<Button> watch_ad_button(int enabled);
    std::shared_ptr<Button> ads_button();
    std::shared_ptr<Button> continue_button(int y);
    std::shared_ptr<Button> scores_next_button();
    std::shared_ptr<Button> scores_previous_button();
    std::shared_ptr<Button> scores_toggle_button();
    std::shared_ptr<Button> pause_settings_button();
    std::shared_ptr<Button> pause_menu_button();
    // shop
    std::shared_ptr<Button> shop_frame_button(int i);
    std::shared_ptr<Button> shop_refresh_button();
    std::shared_ptr<Button> shop_buy_button();
    std::shared_ptr<Button> shop_weapon_button(int i);
    std::shared_ptr<Button> shop_upgrade_button();
    std::shared_ptr<Button> shop_unlock_button();
    std::shared_ptr<Button> shop_trade_button(bool enabled);
    std::shared_ptr<Button> shop_mode_button();
    std::shared_ptr<Button> shop_next_button();
    std::shared_ptr<Button> shop_previous_button();
    std::shared_ptr<Button> shop_upgradeall_button(int enabled);
    std::shared_ptr<Button> shop_powerup_button(int enabled);
    std::shared_ptr<Button> shop_life_button(int enabled);
    std::shared_ptr<Button> shop_def_button(int count, int enabled);
    std::shared_ptr<Button> shop_back_button();
    std::shared_ptr<Button> shop_hp_button(int amount, int enabled);
    std::shared_ptr<Button> shop_defence_label();
    std::shared_ptr<Button> shop_atk_label();
    std::shared_ptr<Button> shop_def_label();
    std::shared_ptr<Button> shop_slots_label();
    // A purchase the cash does not cover: disabled to look at, and a press on it is refused aloud.
    std::shared_ptr<Button> for_price(std::shared_ptr<Button> button, int price);

private:
    // The steps every factory shares: before the widget's own tweaks, and after them.
    std::shared_ptr<Button> start(Vec2f position, Vec2f frame, Vec2f size, int set, int enabled = 1,
                                  TouchReach reach = {});
    std::shared_ptr<Button> finish(std::shared_ptr<Button> button, std::function<void()> action);
    std::shared_ptr<Button> make(Vec2f position, Vec2f frame, Vec2f size, int set, std::function<void()> action,
                                 int enabled = 1, TouchReach reach = {});
    std::shared_ptr<Button> element(Vec2f position, Vec2f frame, Vec2f size);
};
