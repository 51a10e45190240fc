// The score screen, at the end of a run and from the main menu: the local table and the
// frame that shows it or one of the online tables.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/LevelNode.h"
#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "meta/LocalScores.h"
#include "meta/ScoreRows.h"
#include "replay/ReplayCodec.h"
#include "replay/Verifier.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

static void remove_replay_tags(LevelNode& node) {
    for (auto& tag : node.scores.local_tags) {
        if (tag.label) tag.label->removeFromParent();
        tag.label.reset();
    }
    if (node.scores.tag_message) node.scores.tag_message->removeFromParent();
    node.scores.tag_message.reset();
}

// A stop for the keyboard and gamepad cursor: no picture of its own (the tag's letters are
// its face), placed over the tag every frame.
static std::shared_ptr<Button> make_tag_widget(LevelNode& node, const ScoresState::ReplayTag& tag) {
    auto widget = std::make_shared<Button>();
    auto box = tag.label->getBoundingBox();
    widget->size = {box.width, box.height};
    widget->sprite = engine::Sprite::create();
    widget->action = [&node, file = tag.file] { node.watch_replay_tag(file); };
    return widget;
}

// The tags stand right of their rows, on the rows' own lines.
static void show_replay_tags(LevelNode& node) {
    remove_replay_tags(node);
    if (node.scores.scores_mode == 0) return;
    auto font = node.scores.table_label->font();
    float line = font ? font->line_height : 12.0f;
    for (auto& tag : node.scores.local_tags) {
        tag.label =
            engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", "REPLAY", engine::TextHAlignment::Left);
        tag.label->setAnchorPoint({0.0f, 1.0f});
        tag.label->setPosition(258, 2400 - line / 2 - 2 * line * static_cast<float>(tag.row));
        tag.label->setColor(ScoresState::kTagColour);
        node.scores.table_view->addContent(tag.label, 3);
        if (!tag.widget) tag.widget = make_tag_widget(node, tag);
    }
    node.place_replay_tags();
}

void LevelNode::handle_local_scores(bool submit) {
    if (run.daily_mode) submit = false;  // daily runs are neither recorded nor marked
    scores.local_scroll = 1.0f;
    auto& settings = engine::settings();
    std::vector<Score> entries = local_scores::read(settings.getString("scores", ""));
    Score entry{overlays.name, level->score, level->wave_id, submit ? scores.last_replay : ""};
    if (!run.daily_mode) entries.push_back(entry);
    remove_replay_tags(*this);
    scores.local_tags.clear();
    std::stable_sort(entries.begin(), entries.end(), compareByScore);
    // at the end of a run the last row always shows the run, however it ranks
    bool tail = !scores.scores_from_menu && !run.daily_mode;
    std::string text;
    for (size_t j = 0; j < entries.size(); ++j) {
        bool marked = submit && entries[j].score == entry.score;
        if (marked) scores.local_scroll = score_rows::scroll_to(static_cast<int>(j));
        const Score& shown = j == 99 && tail ? entry : entries[j];
        // a pruned replay keeps its name in the table, but its row loses the tag
        if (!scores.replay_dir.empty() && local_scores::safe_replay_name(shown.replay)) {
            std::string path = scores.replay_dir + "/" + shown.replay;
            std::error_code error;
            if (std::filesystem::is_regular_file(path, error))
                scores.local_tags.push_back({static_cast<int>(j), path, nullptr, nullptr});
        }
        if (j == 99 && tail) {
            text += score_rows::row(score_rows::kMarked, entry);
            scores.local_scroll = 0.0f;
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
    scores.local_text = text;
}

// Both ways into the screen start from a still world without the play-time widgets.
static void quiet_world(LevelNode& node) {
    node.hud.pause_icon->setTexture("empty.png");
    node.level->particles.clear();
    node.level->bullets.clear();
}

void LevelNode::show_gameover() {
    quiet_world(*this);
    scores.scores_from_menu = false;
    if (overlays.name == "???" && !overlays.name_asked) {
        // asked once per app run; closing the name entry comes back here
        overlays.name_asked = true;
        overlays.previous_state = STATE_GAME_OVER;
        show_config(true);
        change_state(STATE_CONFIG);
        return;
    }
    scores.weekly_text.clear();
    scores.alltime_text.clear();
    scores.daily_text.clear();
    hud.panel->setTexture("frame.png");
    hud.panel->setPosition(240, 400);
    // the local table is rebuilt before the screen draws it, so it shows this run at once
    retrieve_scores(true);
    update_gameover();
}

void LevelNode::show_scores() {
    quiet_world(*this);
    scores.scores_from_menu = true;
    scores.weekly_text.clear();
    scores.alltime_text.clear();
    scores.daily_text.clear();
    retrieve_scores(false);
    hud.panel->setTexture("frame.png");
    hud.panel->setPosition(240, 400);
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
    if (hud.panel) {
        if (scores.scores_mode != 0) {
            hud.panel->setTexture("scores-offline.png");
        } else {
            if (const char* picture = online_picture(scores.scores_online_mode)) hud.panel->setTexture(picture);
            buttons.push_back(manager.scores_next_button());
            buttons.push_back(manager.scores_previous_button());
        }
    }
    buttons.push_back(manager.scores_toggle_button());
    draw_scores();
}

static void create_table_view(LevelNode& node) {
    auto& view = node.scores.table_view;
    view = engine::ScrollView::create({370, 300});
    view->setPosition(55, 300);
    view->setInnerContainerSize({370, 2400});
    view->setTouchEnabled(true);
    view->onTap = [&node](Vec2f point) { node.press_replay_tag(point); };
    view->setBackGroundColorOpacity(0);
    auto background = engine::Sprite::create("scrollbg.png");
    background->setPosition(200, 1200);
    view->addContent(background, 1);
    node.addChild(view, 1);
}

// The day of the daily table, above the frame; it goes with the screen's other nodes.
static void add_day_title(LevelNode& node) {
    auto title = engine::Label::createWithBMFont("fonts/pressstart2p-large.fnt", node.run.day,
                                                 engine::TextHAlignment::Center, 400);
    title->setPosition(240, 650);
    node.addChild(title, 11);
    node.screen_nodes.push_back(title);
}

void LevelNode::watch_replay_tag(const std::string& file) {
    std::string bytes, error;
    std::optional<replay::Replay> recorded;
    if (engine::readFile(file, &bytes)) recorded = replay::decode(bytes, &error);
    if (recorded) error = replay::why_refused(*recorded, UINT64_MAX);
    if (recorded && error.empty()) {
        scores.watch_request = file;
        return;
    }
    engine::out() << "Cannot watch " << file << ": " << (recorded ? error : "unreadable") << std::endl;
    if (!scores.tag_message) {
        scores.tag_message =
            engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", "", engine::TextHAlignment::Center, 400);
        scores.tag_message->setPosition(240, 280);
        addChild(scores.tag_message, 11);
    }
    scores.tag_message->setString("THIS REPLAY CANNOT BE PLAYED");
}

void LevelNode::draw_scores() {
    if (state() != STATE_GAME_OVER && state() != STATE_SCORES) return;
    if (!scores.table_view) create_table_view(*this);
    scores.table_view->jumpToPercentVertical(0);
    engine::out() << "Alltime: " << scores.alltime_scroll << " Weekly: " << scores.weekly_scroll
                  << " Daily: " << scores.daily_scroll << " Local: " << scores.local_scroll << std::endl;
    if (!scores.table_label) {
        scores.table_label =
            engine::Label::createWithBMFont("fonts/pressstart2p-small.fnt", "", engine::TextHAlignment::Left);
        scores.table_view->addContent(scores.table_label, 2);
        scores.table_label->setWidth(370);
        // hung from the top of the content, half a line down so each row sits in its band: the rows
        // end with a blank line, so a centred label of 100 rows would clip the first one
        scores.table_label->setAnchorPoint({0.5f, 1.0f});
        float half_line = scores.table_label->font() ? scores.table_label->font()->line_height / 2.0f : 0.0f;
        scores.table_label->setPosition(190, 2400 - half_line);
    }
    const std::string* text = &scores.weekly_text;
    float scroll = scores.weekly_scroll;
    if (scores.scores_mode != 0) {
        text = &scores.local_text;
        scroll = scores.local_scroll;
    } else if (scores.scores_online_mode == 1) {
        text = &scores.alltime_text;
        scroll = scores.alltime_scroll;
    } else if (scores.scores_online_mode == 2) {
        if (!run.day.empty()) add_day_title(*this);
        text = &scores.daily_text;
        scroll = scores.daily_scroll;
    }
    scores.table_label->setString(*text);
    show_replay_tags(*this);
    scores.table_view->scrollToPercentVertical(100.0f - 100.0f * scroll, 0.5f, false);
    scores.table_label->setWidth(380);
}

void LevelNode::hide_gameover() {
    level->particles.clear();
    level->bullets.clear();
    // only the end of a run finishes it: tables looked at from the menu leave a run held in
    // memory, or one saved, to be continued
    bool run_ended = !scores.scores_from_menu;
    if (run_ended) run.time_played = 0;
    hud.panel->setTexture("empty.png");
    remove_replay_tags(*this);
    if (scores.table_label) scores.table_label->removeFromParent();
    if (scores.table_view) scores.table_view->removeFromParent();
    scores.table_label.reset();
    scores.table_view.reset();
    if (run_ended) run.can_continue = false;
    run.ad_shown = true;
    if (menu.display_advertising && overlays.show_ads) do_regular_ad();
}
