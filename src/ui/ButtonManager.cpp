// The factory of every on-screen widget: place, size, sheet frame, group and action.
#include "ui/ButtonManager.h"

#include "app/LevelNode.h"
#include "ships/Ship.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "world/Level.h"

namespace {
// widget groups cleared together
constexpr int SET_MENU_PAGE = 1;
constexpr int SET_SHOP = 3;
constexpr int SET_SCORES = 88;
// The arrows have a group of their own, so they can be cleared while the rest of the score widgets
// stay, or the other way round.
constexpr int SET_SCORES_ARROWS = 89;
constexpr int SET_VOLUME = 99;
constexpr int SET_MIX = 98;

// These sizes serve twice: as the rectangle cut from the sheet and as the base of the touch area.
// Changing one alters both for each widget that uses it.
const Vec2f MENU_ENTRY{189, 21};
const Vec2f ARROW{24, 40};
const Vec2f SHOP_WIDE{204, 26};
const Vec2f SHOP_SMALL{114, 21};

// The entries that start, resume or close something sound brighter than a plain press.
std::shared_ptr<Button> confirming(std::shared_ptr<Button> button) {
    button->click_sound = "sfx/confirm.mp3";
    return button;
}
}  // namespace

// Must run before any factory or action, since they all go through scene. The pointer is not
// owned, and the click actions capture either it or this manager, so both must outlive the
// widgets.
void ButtonManager::init(LevelNode* scene_) { scene = scene_; }

void ButtonManager::clear_set(int set) {
    for (auto& button : scene->buttons)
        if (button->set == set) button->clear();
}

// Stores the settings but makes no sprite yet. Between this and finish a factory can change
// colours and have them count in the first drawing. The set defaults to no named group when 0 is
// passed, so clear_set on a named group leaves such a widget alone.
std::shared_ptr<Button> ButtonManager::start(Vec2f position, Vec2f frame, Vec2f size, int set, int enabled,
                                             TouchReach reach) {
    auto button = std::make_shared<Button>();
    button->quick_init(position, frame, size, enabled, true);
    button->set = set;
    button->extra_left = reach.left;
    button->extra_right = reach.right;
    button->extra_bottom = reach.bottom;
    button->extra_top = reach.top;
    return button;
}

// The action goes in before init, because the tint that init applies is skipped for a button
// without an action.
std::shared_ptr<Button> ButtonManager::finish(std::shared_ptr<Button> button, std::function<void()> action) {
    button->action = std::move(action);
    button->init(scene->level);
    return button;
}

// The usual path for widgets that need no changes between start and finish. The result is only
// returned: the caller has to put it in the scene's list, or clear_set will not find it.
std::shared_ptr<Button> ButtonManager::make(Vec2f position, Vec2f frame, Vec2f size, int set,
                                            std::function<void()> action, int enabled, TouchReach reach) {
    return finish(start(position, frame, size, set, enabled, reach), std::move(action));
}

std::shared_ptr<Button> ButtonManager::element(Vec2f position, Vec2f frame, Vec2f size) {
    // Held as Element, not as Button, because quick_init and init are not virtual; through a
    // Button pointer the base versions would run. The caption gets no action, so it neither tints
    // nor reacts to hovering.
    auto caption = std::make_shared<Element>();
    caption->quick_init(position, frame, size, 1, true);
    caption->set = SET_SHOP;
    caption->init(scene->level);
    return caption;
}

// main menu

std::shared_ptr<Button> ButtonManager::new_game_button() {
    // Shares its centre with the high scores and daily challenge entries, so only one of the three
    // can be shown at a time; their common group lets the old one be cleared before the next
    // appears.
    return confirming(make({240, 445}, {0, 272}, MENU_ENTRY, SET_MENU_PAGE, [this] { new_game(); }));
}

std::shared_ptr<Button> ButtonManager::high_scores_button() {
    return make({240, 445}, {0, 400}, {141, 21}, SET_MENU_PAGE, [this] { high_scores(); });
}

std::shared_ptr<Button> ButtonManager::daily_challenge_button() {
    return confirming(make({240, 445}, {0, 376}, {213, 21}, SET_MENU_PAGE, [this] { daily_challenge(); }));
}

std::shared_ptr<Button> ButtonManager::menu_next_button() {
    // The reach grows outwards, up and down but not towards the middle, where the menu entry lies.
    // The previous arrow mirrors this with its extra reach on the left.
    return make({440, 444}, {408, 264}, ARROW, 0, [this] { menu_next(); }, 1, {0, 100, 100, 100});
}

std::shared_ptr<Button> ButtonManager::menu_previous_button() {
    return make({40, 444}, {440, 264}, ARROW, 0, [this] { menu_previous(); }, 1, {100, 0, 100, 100});
}

std::shared_ptr<Button> ButtonManager::menu_continue_button() {
    LevelNode* s = scene;
    // Whether the button is enabled is settled here, when it is made; a later change of
    // can_continue does not reach a button that already exists.
    return confirming(make(
        {240, 512}, {0, 248}, MENU_ENTRY, 0, [s] { s->do_menu_continue(); }, s->run.can_continue ? 1 : 0));
}

std::shared_ptr<Button> ButtonManager::menu_about_button() {
    LevelNode* s = scene;
    return make({240, 208}, {192, 320}, {117, 21}, 0, [s] { s->show_about(); });
}

std::shared_ptr<Button> ButtonManager::menu_settings_button() {
    LevelNode* s = scene;
    return make({240, 278}, {0, 320}, MENU_ENTRY, 0, [s] { s->show_settings(); });
}

std::shared_ptr<Button> ButtonManager::menu_help_button() {
    LevelNode* s = scene;
    return make({240, 356}, {0, 296}, {93, 21}, 0, [s] { s->show_help(); });
}

std::shared_ptr<Button> ButtonManager::menu_exit_button() {
    LevelNode* s = scene;
    return make({240, 86}, {96, 296}, {95, 21}, 0, [s] { s->save(); });
}

std::shared_ptr<Button> ButtonManager::volume_button() {
    LevelNode* s = scene;
    // The pictures lie 40 pixels apart, from x 224 for level 3 to x 304 for level 1; any other
    // level keeps this one. The picture is chosen once, so a new level needs a new button.
    Vec2f frame{344, 280};  // muted
    if (s->overlays.volume == 3)
        frame = {224, 280};
    else if (s->overlays.volume == 2)
        frame = {264, 280};
    else if (s->overlays.volume == 1)
        frame = {304, 280};
    return make({64, 64}, frame, {40, 40}, SET_VOLUME, [s] { s->click_volume(); });
}

std::shared_ptr<Button> ButtonManager::mix_button(bool music, int step, Vec2f position) {
    LevelNode* s = scene;
    // Only the sign of step picks the arrow, while the action passes the step on unchanged, so its
    // size still matters to change_mix.
    Vec2f frame = step < 0 ? Vec2f{440, 264} : Vec2f{408, 264};
    return make(position, frame, ARROW, SET_MIX, [s, music, step] { s->change_mix(music, step); });
}

std::shared_ptr<Button> ButtonManager::integer_scale_button(bool on, Vec2f position) {
    LevelNode* s = scene;
    Vec2f frame = on ? Vec2f{408, 264} : Vec2f{440, 264};
    return make(position, frame, ARROW, SET_MIX, [s, on] { s->set_integer_scale(on); });
}

// overlays, score screens, advertisements

std::shared_ptr<Button> ButtonManager::watch_ad_button(int enabled) {
    // a greyed offer has no action at all, so it never tints or reacts
    std::function<void()> action;
    if (enabled) action = [this] { watch_ad(); };
    return make({235, 550}, {144, 112}, {101, 23}, 0, std::move(action), enabled);
}

std::shared_ptr<Button> ButtonManager::ads_button() {
    // The caption follows show_ads as it is at this moment; after a toggle the button must be made
    // again to show the other one.
    Vec2f frame = scene->overlays.show_ads ? Vec2f{0, 488} : Vec2f{0, 512};
    return make({240, 256}, frame, {232, 21}, 0, [this] { toggle_ads(); });
}

std::shared_ptr<Button> ButtonManager::continue_button(int y) {
    return confirming(make({240, static_cast<float>(y)}, {0, 248}, MENU_ENTRY, 0, [this] { handle_continue(); }));
}

std::shared_ptr<Button> ButtonManager::scores_next_button() {
    return make({440, 444}, {408, 264}, ARROW, SET_SCORES_ARROWS, [this] { scores_next(); }, 1, {0, 100, 100, 100});
}

std::shared_ptr<Button> ButtonManager::scores_previous_button() {
    return make({40, 444}, {440, 264}, ARROW, SET_SCORES_ARROWS, [this] { scores_previous(); }, 1, {100, 0, 100, 100});
}

std::shared_ptr<Button> ButtonManager::scores_toggle_button() {
    bool local = scene->scores.scores_mode != 0;
    // Size and frame have to be chosen together: the two captions differ in width, 233 against
    // 249, and the first covers sheet rows 424 to 439, just above the second at 441.
    Vec2f size = local ? Vec2f{233, 16} : Vec2f{249, 16};
    Vec2f frame = local ? Vec2f{0, 424} : Vec2f{0, 441};
    return make({240, 128}, frame, size, SET_SCORES, [this] { scores_mode(); });
}

std::shared_ptr<Button> ButtonManager::pause_settings_button() {
    return make({240, 278}, {0, 320}, MENU_ENTRY, 0, [this] { pause_settings(); });
}

std::shared_ptr<Button> ButtonManager::pause_menu_button() {
    return make({240, 400}, {312, 320}, {93, 21}, SET_SCORES, [this] { pause_menu(); });
}

// shop

std::shared_ptr<Button> ButtonManager::shop_frame_button(int i) {
    // the fourth frame sits one pixel left of the others' spacing
    Vec2f position = i == 3 ? Vec2f{401, 626} : Vec2f{81.0f + 107.0f * static_cast<float>(i), 626};
    bool selected = i == scene->shop.selected_offer;
    // The selected picture is one pixel larger on every side: 99 by 93 from (126, 151) against 97
    // by 91 from (127, 152). With the same centre, the frame grows evenly instead of shifting.
    Vec2f frame = selected ? Vec2f{126, 151} : Vec2f{127, 152};
    Vec2f size = selected ? Vec2f{99, 93} : Vec2f{97, 91};
    // Uses start and finish instead of make, since the colours below must be in place before init
    // paints the sprite.
    auto button = start(position, frame, size, SET_SHOP);
    if (selected) {
        // The selected frame rests in the red tint and turns white on hover; the others do the
        // opposite, so hovering is visible in both cases.
        button->normal_colour = {180, 76, 76};
        button->hover_colour = {255, 255, 255};
    } else {
        button->hover_colour = {180, 76, 76};
    }
    return finish(button, [this, i] { click_placeholder(i); });
}

std::shared_ptr<Button> ButtonManager::shop_refresh_button() {
    return for_price(make({399, 550}, {0, 176}, {101, 23}, SET_SHOP, [this] { refresh_tradeins(); }),
                     ShopState::kNewOffersPrice);
}

std::shared_ptr<Button> ButtonManager::shop_buy_button() {
    auto button = make({348, 151}, {272, 200}, SHOP_WIDE, SET_SHOP, [this] { buy_ship(); });
    auto& shown = scene->shop.shown_ship;
    // With no ship on show there is no price to compare, so the button comes back enabled.
    return shown ? for_price(button, scene->ship_price(*shown)) : button;
}

std::shared_ptr<Button> ButtonManager::shop_weapon_button(int i) {
    // Two columns, with rows 42 apart going down. Slot 3 is odd, so x is 377, and 3 / 2 gives row
    // 1, so y is 334 - 42 = 292.
    Vec2f position{i % 2 == 0 ? 237.0f : 377.0f, 334.0f - 42.0f * static_cast<float>(i / 2)};
    // A selected_slot of -1, which handle_continue sets on leaving the shop, equals no index, so
    // no slot is drawn as selected.
    Vec2f frame = i == scene->shop.selected_slot ? Vec2f{264, 464} : Vec2f{264, 416};
    return make(position, frame, {138, 39}, SET_SHOP, [this, i] { click_weapon(i); });
}

std::shared_ptr<Button> ButtonManager::shop_upgrade_button() {
    // Upgrade, unlock and trade share this place and size, so the shop can show only one of them
    // at a time.
    return make({362, 379}, {0, 152}, SHOP_SMALL, SET_SHOP, [this] { upgrade_weapon(); });
}

std::shared_ptr<Button> ButtonManager::shop_unlock_button() {
    return make({362, 379}, {0, 200}, SHOP_SMALL, SET_SHOP, [this] { unlock_slot(); });
}

std::shared_ptr<Button> ButtonManager::shop_trade_button(bool enabled) {
    return make(
        {362, 379}, {0, 224}, SHOP_SMALL, SET_SHOP, [this] { trade_weapon(); }, enabled ? 1 : 0);
}

std::shared_ptr<Button> ButtonManager::shop_mode_button() {
    // Ownership is tested by pointer, so another Ship object with equal values does not count as
    // the player's. With no ship shown, the button takes the unstaggered picture and is disabled.
    auto& shown = scene->shop.shown_ship;
    Vec2f frame = shown && shown->stagger ? Vec2f{360, 384} : Vec2f{360, 352};
    // the firing pattern can be switched only on the player's own ship
    int own = shown && shown == scene->level->player ? 1 : 0;
    return make(
        {97, 198}, frame, {130, 30}, SET_SHOP, [this] { shop_mode(); }, own);
}

std::shared_ptr<Button> ButtonManager::shop_next_button() {
    return make({438, 422}, {272, 0}, {17, 127}, SET_SHOP, [this] { shop_next(); }, 1, {0, 24, 0, 0});
}

std::shared_ptr<Button> ButtonManager::shop_previous_button() {
    return make({178, 422}, {248, 0}, {17, 127}, SET_SHOP, [this] { shop_previous(); }, 1, {24, 24, 0, 0});
}

std::shared_ptr<Button> ButtonManager::shop_upgradeall_button(int enabled) {
    // Upgrade-all, powerup and buy occupy the same spot; the caller must choose which one to make.
    return make(
        {348, 151}, {272, 168}, SHOP_WIDE, SET_SHOP, [this] { click_upgradeall(); }, enabled);
}

std::shared_ptr<Button> ButtonManager::shop_powerup_button(int enabled) {
    return make(
        {348, 151}, {272, 136}, SHOP_WIDE, SET_SHOP, [this] { click_powerup(); }, enabled);
}

std::shared_ptr<Button> ButtonManager::shop_life_button(int enabled) {
    return make(
        {348, 111}, {272, 232}, SHOP_WIDE, SET_SHOP, [this] { click_life(); }, enabled);
}

std::shared_ptr<Button> ButtonManager::shop_def_button(int count, int enabled) {
    // A count of 1 gives the upper button and any other count the lower one, 34 pixels below. The
    // picture does not depend on the exact number, but def_upgrade receives it.
    bool single = count == 1;
    Vec2f position = single ? Vec2f{412, 455} : Vec2f{412, 421};
    Vec2f frame = single ? Vec2f{72, 80} : Vec2f{72, 112};
    return make(
        position, frame, {67, 29}, SET_SHOP, [this, count] { def_upgrade(count); }, enabled);
}

std::shared_ptr<Button> ButtonManager::shop_back_button() {
    return make({52, 150}, {0, 0}, {40, 40}, SET_SHOP, [this] { shop_back(); });
}

std::shared_ptr<Button> ButtonManager::shop_hp_button(int amount, int enabled) {
    auto& shown = scene->shop.shown_ship;
    // The missing health must reach a whole point. At 100 of 100 the button is disabled even if
    // the caller passes 1; at 99 of 100 the caller's value decides.
    bool damaged = shown && shown->max_hp - shown->hp >= 1;
    return make(
        {348, 111}, {0, 344}, SHOP_WIDE, SET_SHOP, [this, amount] { hp_restore(amount); }, damaged ? enabled : 0);
}

// Works on a finished button and changes it in place. Cash equal to the price is enough: 500
// covers 500, 499 does not. The comparison happens once, so the button has to be made again when
// cash changes.
std::shared_ptr<Button> ButtonManager::for_price(std::shared_ptr<Button> button, int price) {
    if (scene->level->cash >= price) return button;
    button->enabled = 0;
    button->refused = [this] { scene->refuse_purchase(); };
    // init has already painted the enabled tint, so the button must be repainted after enabled is
    // cleared. This works only because the action is still set.
    button->update_color();
    return button;
}

std::shared_ptr<Button> ButtonManager::shop_defence_label() { return element({405, 482}, {144, 32}, {75, 9}); }

std::shared_ptr<Button> ButtonManager::shop_atk_label() { return element({223, 461}, {144, 0}, {29, 9}); }

std::shared_ptr<Button> ButtonManager::shop_def_label() { return element({223, 437}, {144, 16}, {29, 9}); }

std::shared_ptr<Button> ButtonManager::shop_slots_label() { return element({233, 412}, {176, 16}, {49, 9}); }
