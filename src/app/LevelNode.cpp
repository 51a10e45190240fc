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
#include "ui/ButtonManager.h"
#include "world/Level.h"

LevelNode::LevelNode() = default;

LevelNode::~LevelNode() {
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    if (key_listener) dispatcher.removeEventListener(key_listener);
    if (touch_listener) dispatcher.removeEventListener(touch_listener);
    if (tilt_listener) dispatcher.removeEventListener(tilt_listener);
    if (engine::platform().ads) engine::ads().setListener(nullptr);
    if (level && level->node == this) level->node = nullptr;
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
    seed = 1;
    engine::out() << "Seed: " << seed << std::endl;
    if (!engine::Layer::init()) return false;
    dispatcher.setAccelerometerEnabled(true);
    engine::out() << "Retrieving config" << std::endl;
    send_config_request();
    config_received = false;
    return true;
}

std::string LevelNode::get_version() { return "v1.6.0"; }

void LevelNode::level_init() {
    scheduleUpdate();
    if (!flash_overlay) {
        flash_overlay = engine::Sprite::create("frame.png");
        flash_overlay->setPosition(240, 400);
        flash_overlay->setOpacity(0);
        flash_overlay->setColor({170, 20, 20});
        addChild(flash_overlay, 1000);
    }
    if (!panel) {
        panel = engine::Sprite::create("empty.png");
        if (auto texture = panel->getTexture()) texture->setAliasTexParameters();
        panel->setPosition(240, 400);
        addChild(panel, 9);
    }
    read_settings();
    register_input();
    add_labels();
    add_sprites();
    level->node = this;
    // decoded on a worker while the catalogues load: opening a screen then costs no decoding
    engine::TextureCache::instance().preload(
        {"shop-base.png", "scores-offline.png", "scores-online-weekly.png", "scores-online-alltime.png",
         "scores-online-daily.png", "scrollbg.png", "pause.png", "about.png", "help.png", "quickhelp.png",
         "dailychallenge.png", "setname.png", "config.png", "health.png", "health-bad.png", "health-verybad.png"});
    level->init();
    audio = std::make_shared<Audio>();
    audio->init(level);
    audio->volume(volume_levels[volume]);
    show_menu();
}

void LevelNode::read_settings() {
    auto& settings = engine::settings();
    name = settings.getString("name", "???");
    volume = settings.getInt("volume", 1);
    // a hand-edited settings file must not index outside the volume table
    if (volume < 0 || volume >= static_cast<int>(volume_levels.size())) volume = 1;
    show_ads = settings.getInt("show_ads", 1) != 0;
    can_continue = settings.getInt("can_continue", 0) != 0;
    scores_mode = settings.getInt("scores_mode", 0);
    scores_online_mode = settings.getInt("scores_online_mode", 0);
}

void LevelNode::register_input() {
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    key_listener = engine::EventListenerKeyboard::create();
    key_listener->onKeyPressed = [this](engine::KeyCode code) { onKeyPressed(code); };
    key_listener->onKeyReleased = [this](engine::KeyCode code) { onKeyReleased(code); };
    dispatcher.addEventListenerWithFixedPriority(key_listener, 1);

    touch_listener = engine::EventListenerTouchOneByOne::create();
    touch_listener->onTouchBegan = [this](engine::Touch* touch) { return onTouchBegan(touch); };
    touch_listener->onTouchMoved = [this](engine::Touch* touch) { onTouchMoved(touch); };
    touch_listener->onTouchEnded = [this](engine::Touch* touch) { onTouchEnded(touch); };
    touch_listener->onTouchCancelled = [this](engine::Touch* touch) { onTouchCancelled(touch); };
    dispatcher.addEventListenerWithSceneGraphPriority(touch_listener, this);

    tilt_listener = engine::EventListenerAcceleration::create(
        [this](const engine::Acceleration& acceleration) { onAcceleration(acceleration); });
    dispatcher.addEventListenerWithFixedPriority(tilt_listener, 1);
}

static std::shared_ptr<engine::Label> make_label(const char* font, const char* text, float x, float y,
                                                 float width = 0) {
    auto label = engine::Label::createWithBMFont(font, text, engine::TextHAlignment::Left, static_cast<int>(width));
    label->setPosition(x, y);
    return label;
}

void LevelNode::add_labels() {
    message_label = make_label("fonts/pressstart-small.fnt", "", 240, 760, 460);
    addChild(message_label, 101);
    score_label = make_label("fonts/score.fnt", "0000000000\n$000000000", 130, 770);
    addChild(score_label, 90);
    waves_left_label = make_label("fonts/score.fnt", "000", 422, 758);
    addChild(waves_left_label, 90);
    wave_label = make_label("fonts/score.fnt", "0000", 410, 782);
    addChild(wave_label, 90);
    status_label = make_label("fonts/pressstart2p-large.fnt", " ", 240, 400);
    addChild(status_label, -90);
}

static std::shared_ptr<engine::Sprite> make_crisp_sprite(std::shared_ptr<engine::Sprite> sprite, float x, float y) {
    if (auto texture = sprite->getTexture()) texture->setAliasTexParameters();
    sprite->setPosition(x, y);
    return sprite;
}

void LevelNode::add_sprites() {
    health_icon = make_crisp_sprite(engine::Sprite::create("health-okay.png"), 472, 400);
    addChild(health_icon, -90);
    pause_icon = make_crisp_sprite(engine::Sprite::create("pause-button.png"), 372, 759);
    addChild(pause_icon, -90);
    life_icon = make_crisp_sprite(engine::Sprite::create("sprites.png", engine::Rect{144, 64, 22, 20}), -999, -999);
    addChild(life_icon, 90);
}

void LevelNode::send_config_request() {
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = "/config";
    request->type = engine::HttpRequest::Type::GET;
    request->callback = [this](engine::HttpClient* client, std::shared_ptr<engine::HttpResponse> response) {
        onConfigReceived(client, response);
    };
    engine::HttpClient::instance().send(request);
}

void LevelNode::onAdAction(const std::string& ad_id, const std::string& placement, engine::AdActionType action) {
    engine::log("   ADS: '%s' '%s' '%s'", ad_id.c_str(), placement.c_str(), engine::AdsPlugin::actionName(action));
}

void LevelNode::onRewardAction(const std::string& ad_id, const std::string& placement, float amount, bool succeeded) {
    engine::log("   REWARDS: '%s' '%s' %f '%s'", ad_id.c_str(), placement.c_str(), amount,
                succeeded ? "Success" : "fail");
}

void LevelNode::quit() { engine::Director::instance().end(); }
