// The main menu and the overlays.
#include "app/LevelNode.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

void LevelNode::show_menu() {
    state = STATE_MENU;
    panel->setTexture("menu-blank.png");
    message_label->setString(message);
    panel->setPosition(240, 400);
    auto version = engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", get_version());
    version->setAnchorPoint({1, 0});
    version->setPosition(480, 0);
    addChild(version, 101);
    screen_nodes.push_back(version);
    hide();
}

void LevelNode::hide() {
    for (auto& label : {score_label, wave_label, waves_left_label, table_label})
        if (label) label->setOpacity(0);
}

void LevelNode::show() {
    for (auto& label : {score_label, wave_label, waves_left_label, table_label})
        if (label) label->setOpacity(255);
}
