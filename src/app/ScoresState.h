#pragma once
// The score screen: the four tables' rows and scroll places, the table on show, its scroll view,
// and the waiting ring while a reply is due.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class Label;
class ScrollView;
}  // namespace engine
namespace replay {
struct Replay;
}
class Button;
class ReplayUpload;

struct ScoresState {
    std::string weekly_text, alltime_text, daily_text, local_text;
    float weekly_scroll = 1.0f, alltime_scroll = 1.0f, daily_scroll = 1.0f, local_scroll = 1.0f;
    int scores_mode = 0;  // 0 online tables, else the local one
    int scores_online_mode = 0;  // weekly, all-time, daily
    bool scores_from_menu = false;
    std::string last_replay;  // the file the finished run's replay was kept in, if any
    // the finished run's replay, sent once the server names where it goes (packed only then)
    std::shared_ptr<const replay::Replay> run_replay;
    std::vector<std::shared_ptr<ReplayUpload>> replay_uploads;  // sent, or waiting to be again
    bool scores_received = false;
    int animation_frame = 0;
    std::shared_ptr<engine::ScrollView> table_view;
    std::shared_ptr<engine::Label> table_label;

    // The local rows whose replay is still kept show a REPLAY tag that watches it.
    std::string replay_dir;  // the kept replays' folder; "" keeps no tags
    static constexpr engine::Color3B kTagColour{255, 220, 40}, kTagLit{255, 255, 255};  // lit: under the pointer
    struct ReplayTag {
        int row;  // 0-based row of the local table
        std::string file;  // its path in replay_dir
        std::shared_ptr<engine::Label> label;  // while the local table is on show
        std::shared_ptr<Button> widget;  // the cursor's stop on the tag; Enter or A watches
    };
    std::vector<ReplayTag> local_tags;
    std::string watch_request;  // a pressed tag's replay, taken by whoever watches replays
    std::shared_ptr<engine::Label> tag_message;  // why a pressed tag could not be watched
};
