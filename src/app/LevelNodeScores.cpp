// The score screen, at the end of a run and from the main menu: the local table and the
// frame that shows it or one of the online tables.
#include <algorithm>

#include "app/LevelNode.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "meta/LocalScores.h"
#include "meta/ScoreRows.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

void LevelNode::handle_local_scores(bool submit) {
    if (daily_mode) submit = false;  // daily runs are neither recorded nor marked
    local_scroll = 1.0f;
    auto& settings = engine::settings();
    std::vector<Score> entries = local_scores::read(settings.getString("scores", ""));
    Score run{name, level->score, level->wave_id};
    if (!daily_mode) entries.push_back(run);
    std::stable_sort(entries.begin(), entries.end(), compareByScore);
    // at the end of a run the last row always shows the run, however it ranks
    bool tail = !scores_from_menu && !daily_mode;
    std::string text;
    for (size_t j = 0; j < entries.size(); ++j) {
        bool marked = submit && entries[j].score == run.score;
        if (marked) local_scroll = score_rows::scroll_to(static_cast<int>(j));
        if (j == 99 && tail) {
            text += score_rows::row(score_rows::kMarked, run);
            local_scroll = 0.0f;
        } else {
            text +=
                score_rows::row(marked ? score_rows::kMarked : score_rows::rank(static_cast<int>(j) + 1), entries[j]);
        }
    }
    for (int rank = static_cast<int>(entries.size()) + 1; rank <= 100; ++rank) text += score_rows::empty(rank);
    if (submit) {
        settings.setString("scores", local_scores::write(entries));
        settings.flushInBackground();  // the disk sync stays off the frame
    }
    local_text = text;
}

// Both ways into the screen start from a still world without the play-time widgets.
static void quiet_world(LevelNode& node) {
    node.pause_icon->setTexture("empty.png");
    node.level->particles.clear();
    node.level->bullets.clear();
}

void LevelNode::show_gameover() {
    quiet_world(*this);
    scores_from_menu = false;
    if (name == "???" && !name_asked) {
        // asked once per app run; closing the name entry comes back here
        name_asked = true;
        previous_state = STATE_GAME_OVER;
        show_config(true);
        state = STATE_CONFIG;
        return;
    }
    weekly_text.clear();
    alltime_text.clear();
    daily_text.clear();
    panel->setTexture("frame.png");
    panel->setPosition(240, 400);
    // the local table is rebuilt before the screen draws it, so it shows this run at once
    retrieve_scores(true);
    update_gameover();
}

void LevelNode::show_scores() {
    quiet_world(*this);
    scores_from_menu = true;
    weekly_text.clear();
    alltime_text.clear();
    daily_text.clear();
    retrieve_scores(false);
    panel->setTexture("frame.png");
    panel->setPosition(240, 400);
    update_gameover();
}

static const char* online_picture(int table) {
    switch (table) {
    case 0:
        return "scores-online-weekly.png";
    case 1:
        return "scores-online-alltime.png";
    case 2:
        return "scores-online-daily.png";
    default:
        return nullptr;
    }
}

void LevelNode::update_gameover() {
    clear(false);
    auto& manager = *button_manager;
    buttons.push_back(manager.continue_button(48));
    if (panel) {
        if (scores_mode != 0) {
            panel->setTexture("scores-offline.png");
        } else {
            if (const char* picture = online_picture(scores_online_mode)) panel->setTexture(picture);
            buttons.push_back(manager.scores_next_button());
            buttons.push_back(manager.scores_previous_button());
        }
    }
    buttons.push_back(manager.scores_toggle_button());
    draw_scores();
}

static void create_table_view(LevelNode& node) {
    auto& table_view = node.table_view;
    table_view = engine::ScrollView::create({370, 300});
    table_view->setPosition(55, 300);
    table_view->setInnerContainerSize({370, 2400});
    table_view->setTouchEnabled(true);
    table_view->setBackGroundColorOpacity(0);
    auto background = engine::Sprite::create("scrollbg.png");
    background->setPosition(200, 1200);
    table_view->addContent(background, 1);
    node.addChild(table_view, 1);
}

// The day of the daily table, above the frame; it goes with the screen's other nodes.
static void add_day_title(LevelNode& node) {
    auto title =
        engine::Label::createWithBMFont("fonts/pressstart2p-large.fnt", node.day, engine::TextHAlignment::Center, 400);
    title->setPosition(240, 650);
    node.addChild(title, 11);
    node.screen_nodes.push_back(title);
}

void LevelNode::draw_scores() {
    if (state != STATE_GAME_OVER && state != STATE_SCORES) return;
    if (!table_view) create_table_view(*this);
    table_view->jumpToPercentVertical(0);
    engine::out() << "Alltime: " << alltime_scroll << " Weekly: " << weekly_scroll << " Daily: " << daily_scroll
                  << " Local: " << local_scroll << std::endl;
    if (!table_label) {
        table_label = engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", "", engine::TextHAlignment::Left);
        table_view->addContent(table_label, 2);
        table_label->setWidth(370);
        // hung from the top of the content, half a line down so each row sits in its band: the rows
        // end with a blank line, so a centred label of 100 rows would clip the first one
        table_label->setAnchorPoint({0.5f, 1.0f});
        float half_line = table_label->font() ? table_label->font()->line_height / 2.0f : 0.0f;
        table_label->setPosition(190, 2400 - half_line);
    }
    const std::string* text = &weekly_text;
    float scroll = weekly_scroll;
    if (scores_mode != 0) {
        text = &local_text;
        scroll = local_scroll;
    } else if (scores_online_mode == 1) {
        text = &alltime_text;
        scroll = alltime_scroll;
    } else if (scores_online_mode == 2) {
        if (!day.empty()) add_day_title(*this);
        text = &daily_text;
        scroll = daily_scroll;
    }
    table_label->setString(*text);
    table_view->scrollToPercentVertical(100.0f - 100.0f * scroll, 0.5f, false);
    table_label->setWidth(380);
}

void LevelNode::hide_gameover() {
    level->particles.clear();
    level->bullets.clear();
    time_played = 0;
    panel->setTexture("empty.png");
    if (table_label) table_label->removeFromParent();
    if (table_view) table_view->removeFromParent();
    table_label.reset();
    table_view.reset();
    // after a finished run or a visit to the tables the menu no longer offers Continue
    can_continue = false;
    ad_shown = true;
    if (display_advertising && show_ads) do_regular_ad();
}
