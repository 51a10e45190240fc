#include "app/LevelNode.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "fx/Audio.h"
#include "fx/Starmap.h"
#include "ships/Weapon.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

LevelNode::LevelNode() = default;

LevelNode::~LevelNode() {
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    if (input.key_listener) dispatcher.removeEventListener(input.key_listener);
    if (input.touch_listener) dispatcher.removeEventListener(input.touch_listener);
    if (input.tilt_listener) dispatcher.removeEventListener(input.tilt_listener);
    if (input.mouse_listener) dispatcher.removeEventListener(input.mouse_listener);
    if (input.pad_listener) dispatcher.removeEventListener(input.pad_listener);
    engine::ads().setListener(nullptr);
    if (level && level->scene.layer == this) level->scene = SceneLink{};
}

std::shared_ptr<engine::Scene> LevelNode::createScene(const std::shared_ptr<Level>& level) {
    auto scene = engine::Scene::create();
    auto node = std::make_shared<LevelNode>();
    if (!node->init()) return nullptr;
    node->level = level;
    engine::log("before level init");
    node->level_init();
    engine::log("after level init");
    if (level->starmap) level->starmap->init(level);
    scene->addChild(node);
    return scene;
}

bool LevelNode::init() {
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    engine::ads().setListener(this);
    dispatcher.setAccelerometerEnabled(true);
    button_manager = std::make_unique<ButtonManager>();
    button_manager->init(this);
    run.seed = 1;
    engine::out() << "Seed: " << run.seed << std::endl;
    if (!engine::Layer::init()) return false;
    dispatcher.setAccelerometerEnabled(true);
    engine::out() << "Retrieving config" << std::endl;
    send_config_request();
    menu.config_received = false;
    return true;
}

std::string LevelNode::get_version() { return "v1.6.0"; }

void LevelNode::level_init() {
    scheduleUpdate();
    if (!hud.flash_overlay) {
        hud.flash_overlay = engine::Sprite::create("frame.png");
        hud.flash_overlay->setPosition(240, 400);
        hud.flash_overlay->setOpacity(0);
        hud.flash_overlay->setColor({170, 20, 20});
        addChild(hud.flash_overlay, 1000);
    }
    if (!hud.panel) {
        hud.panel = engine::Sprite::create("empty.png");
        if (auto texture = hud.panel->getTexture()) texture->setAliasTexParameters();
        hud.panel->setPosition(240, 400);
        addChild(hud.panel, draw_order::kPanel);
    }
    if (!hud.veil) {
        hud.veil = engine::Sprite::create("frame.png");
        hud.veil->setPosition(240, 400);
        hud.veil->setColor({0, 0, 0});
        hud.veil->setOpacity(150);
        hud.veil->setVisible(false);
        addChild(hud.veil, draw_order::kVeil);
    }
    read_settings();
    register_input();
    add_labels();
    add_sprites();
    link_world();
    // decoded on a worker while the catalogues load (and uploaded while the menu idles, where the
    // backend uploads), so no screen of a run waits for its picture (the menu's own screens open
    // from a still menu and decode when first opened)
    engine::textures().preload({"shop-base.png", "fonts/pressstart2p-extrasmall_0.png", "scores-offline.png",
                                "scores-online-weekly.png", "scores-online-alltime.png", "scores-online-daily.png",
                                "setname.png", "scrollbg.png", "pause.png", "quickhelp.png", "dailychallenge.png",
                                "health.png", "health-bad.png", "health-verybad.png"});
    if (!level->starmap) level->init();  // unless it was loaded before the launch (prepareLevel)
    audio = std::make_shared<Audio>();
    audio->init(level);
    audio->volume(overlays.volume_levels[overlays.volume]);
    apply_mix();
    show_menu();
}

// The world draws on this node, plays its sounds through the scene's player and shakes the screen.
void LevelNode::link_world() {
    level->scene.layer = this;
    level->scene.play_sound = [this](const std::string& file, float loudness) {
        if (!audio) return;
        if (file == kShotSound) {
            uint64_t frame = engine::Director::instance().frames();
            if (last_shot_sound != 0 && frame - last_shot_sound < kShotSoundGap) return;
            last_shot_sound = frame;
        }
        audio->play(file, loudness);
    };
    level->scene.shake = [this](float seconds) { hud.shake_time += seconds; };
}

// The menu and the overlays stop the world and cover it; the other screens show it.
static bool covers_world(int code) {
    return code == STATE_MENU || code == STATE_PAUSED || code == STATE_ABOUT || code == STATE_HELP ||
           code == STATE_CONFIG;
}

// The screens of a run being played, from which the menu's and the game over's pictures are at
// least a pause or the 2.5 s wait before the game over away: the desktop lets go of those
// pictures' uploads meanwhile (a screen's is 1.5 MB on its driver) and has them back ahead (one
// a frame while the pause, that wait or the menu is shown). A ship killed in a stage clear's
// wait goes from the shop's door to the game over at once: the one picture it shows then goes
// up in that frame.
static bool run_in_play(int code) {
    return code == STATE_PLAYING || code == STATE_SHOP || code == STATE_STAGE_CLEAR || code == STATE_REVIVE ||
           code == STATE_REVIVE_END || code == STATE_DEATH_FADE || code == STATE_DEATH_END;
}

static const std::vector<std::string>& resting_pictures() {
    static const std::vector<std::string> pictures = {"menu-blank.png",
                                                      "dailychallenge.png",
                                                      "about.png",
                                                      "config.png",
                                                      "help.png",
                                                      "help-keys.png",
                                                      "help-mouse.png",
                                                      "help-pad.png",
                                                      "scores-offline.png",
                                                      "scores-online-weekly.png",
                                                      "scores-online-alltime.png",
                                                      "scores-online-daily.png",
                                                      "setname.png"};
    return pictures;
}

void LevelNode::hold_pictures() {
    // the help a run opens at its start (its previous screen is play) leads back to play
    const int leads_to = state_ == STATE_HELP ? overlays.previous_state : state_;
    engine::textures().setStandby(resting_pictures(), run_in_play(leads_to));
    // the quick help opens a player's first run only
    const bool tutorial_seen = engine::settings().getInt("seen_tutorial", 0) != 0;
    engine::textures().setStandby({"quickhelp.png"}, run_in_play(leads_to) || tutorial_seen);
}

void LevelNode::change_state(int code) {
    state_ = code;
    hold_pictures();
    // when play stops the ship stays where the drag left it, free for the screen that follows
    if (code != STATE_PLAYING) input.dragging = false;
    if (hud.panel) hud.panel->setLocalZOrder(covers_world(code) ? draw_order::kOverlayPanel : draw_order::kPanel);
    if (hud.veil) hud.veil->setVisible(covers_world(code));
    if (!level) return;
    level->scene.hold_player_in_field = code == STATE_PLAYING;
    // the shop's preview ship fires inside its window only
    if (code == STATE_SHOP)
        level->scene.bullet_window = engine::Rect{33, 245, 128, 251};
    else
        level->scene.bullet_window.reset();
}

void LevelNode::read_settings() {
    auto& settings = engine::settings();
    overlays.name = settings.getString("name", "???");
    overlays.volume = settings.getInt("volume", 1);
    // a hand-edited settings file must not index outside the volume table
    if (overlays.volume < 0 || overlays.volume >= static_cast<int>(overlays.volume_levels.size())) overlays.volume = 1;
    // files from before the two levels existed have neither key and play as they did
    overlays.music_level =
        std::clamp(settings.getInt("music_level", OverlayState::kMixSteps), 0, OverlayState::kMixSteps);
    overlays.effects_level =
        std::clamp(settings.getInt("effects_level", OverlayState::kMixSteps), 0, OverlayState::kMixSteps);
    overlays.show_ads = settings.getInt("show_ads", 1) != 0;
    run.can_continue = settings.getInt("can_continue", 0) != 0;
    scores.scores_mode = settings.getInt("scores_mode", 0);
    scores.scores_online_mode = settings.getInt("scores_online_mode", 0);
}

void LevelNode::register_input() {
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    input.key_listener = engine::EventListenerKeyboard::create();
    input.key_listener->onKeyPressed = [this](engine::KeyCode code) { onKeyPressed(code); };
    input.key_listener->onKeyReleased = [this](engine::KeyCode code) { onKeyReleased(code); };
    dispatcher.addEventListenerWithFixedPriority(input.key_listener, 1);

    input.touch_listener = engine::EventListenerTouchOneByOne::create();
    input.touch_listener->onTouchBegan = [this](engine::Touch* touch) { return onTouchBegan(touch); };
    input.touch_listener->onTouchMoved = [this](engine::Touch* touch) { onTouchMoved(touch); };
    input.touch_listener->onTouchEnded = [this](engine::Touch* touch) { onTouchEnded(touch); };
    input.touch_listener->onTouchCancelled = [this](engine::Touch* touch) { onTouchCancelled(touch); };
    dispatcher.addEventListenerWithSceneGraphPriority(input.touch_listener, this);

    input.tilt_listener = engine::EventListenerAcceleration::create(
        [this](const engine::Acceleration& acceleration) { onAcceleration(acceleration); });
    dispatcher.addEventListenerWithFixedPriority(input.tilt_listener, 1);

    input.mouse_listener = engine::EventListenerMouse::create();
    input.mouse_listener->onMouseMoved = [this](Vec2f p) { onMouseMoved(p); };
    dispatcher.addEventListenerWithFixedPriority(input.mouse_listener, 1);

    input.pad_listener = engine::EventListenerGamepad::create();
    input.pad_listener->onButtonPressed = [this](engine::GamepadButton b) { onGamepadPressed(b); };
    input.pad_listener->onButtonReleased = [this](engine::GamepadButton b) { onGamepadReleased(b); };
    input.pad_listener->onStick = [this](Vec2f stick) { onGamepadStick(stick); };
    dispatcher.addEventListenerWithFixedPriority(input.pad_listener, 1);
    input.focus.attach(this);
}

static std::shared_ptr<engine::Label> make_label(const char* font, const char* text, float x, float y,
                                                 float width = 0) {
    auto label = engine::Label::createWithBMFont(font, text, engine::TextHAlignment::Left, static_cast<int>(width));
    label->setPosition(x, y);
    return label;
}

void LevelNode::add_labels() {
    hud.message_label = make_label("fonts/pressstart-small.fnt", "", 240, 760, 460);
    addChild(hud.message_label, draw_order::kOverlayText);  // the menu's, over its picture
    hud.score_label = make_label("fonts/score.fnt", "0000000000\n$000000000", 130, 770);
    addChild(hud.score_label, 90);
    hud.waves_left_label = make_label("fonts/score.fnt", "000", 422, 758);
    addChild(hud.waves_left_label, 90);
    hud.wave_label = make_label("fonts/score.fnt", "0000", 410, 782);
    addChild(hud.wave_label, 90);
    hud.status_label = make_label("fonts/pressstart2p-large.fnt", " ", 240, 400);
    addChild(hud.status_label, -90);
    // over the shop's widgets and texts, outlined to read on any of them
    hud.notice_label = make_label("fonts/score.fnt", " ", 240, 400);
    hud.notice_label->setColor({255, 110, 90});
    addChild(hud.notice_label, 1000010);
}

static std::shared_ptr<engine::Sprite> make_crisp_sprite(std::shared_ptr<engine::Sprite> sprite, float x, float y) {
    if (auto texture = sprite->getTexture()) texture->setAliasTexParameters();
    sprite->setPosition(x, y);
    return sprite;
}

void LevelNode::add_sprites() {
    hud.health_icon = make_crisp_sprite(engine::Sprite::create("health-okay.png"), 472, 400);
    addChild(hud.health_icon, -90);
    hud.pause_icon = make_crisp_sprite(engine::Sprite::create("pause-button.png"), 372, 759);
    addChild(hud.pause_icon, -90);
    hud.life_icon = make_crisp_sprite(engine::Sprite::create("sprites.png", engine::Rect{144, 64, 22, 20}), -999, -999);
    addChild(hud.life_icon, 90);
}

void LevelNode::send_config_request() {
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = "/config";
    request->type = engine::HttpRequest::Type::GET;
    request->json = true;
    request->callback = [this](engine::HttpClient* client, std::shared_ptr<engine::HttpResponse> response) {
        onConfigReceived(client, response);
    };
    engine::http().send(request);
}

void LevelNode::onAdAction(const std::string& ad_id, const std::string& placement, engine::AdActionType action) {
    engine::log("   ADS: '%s' '%s' '%s'", ad_id.c_str(), placement.c_str(), engine::AdsPlugin::actionName(action));
}

void LevelNode::quit() { engine::Director::instance().end(); }
