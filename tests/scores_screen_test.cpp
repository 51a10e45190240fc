// The score screen: opened from the menu or at the end of a run, its switches, its closing.
#include "engine/NativeBridge.h"
#include "engine/Platform.h"
#include "engine/ScrollView.h"
#include "meta/AdmobHelper.h"
#include "scores_fixture.h"
#include "ui/Button.h"

namespace {
constexpr Vec2f NEXT_PAGE{440, 444}, HIGH_SCORES{240, 445};
constexpr Vec2f NEXT_TABLE{440, 444}, PREVIOUS_TABLE{40, 444}, TOGGLE{240, 128}, CONTINUE{240, 48};
}  // namespace

struct ScoreScreen : ScoresFixture {
    void tap(Vec2f p) { session.tap(p.x, p.y); }
    std::string panel() const { return node->hud.panel->getTexture()->name(); }
    bool panel_is(const std::string& picture) const { return panel().find(picture) != std::string::npos; }
    int scroll_views() const {
        int count = 0;
        for (auto* n : session.nodes()) count += dynamic_cast<engine::ScrollView*>(n) != nullptr;
        return count;
    }
    void open_from_menu() {
        tap(NEXT_PAGE);
        tap(HIGH_SCORES);
        ASSERT_EQ(node->state(), STATE_SCORES);
    }
};

TEST_F(ScoreScreen, FromTheMenuItShowsTheWeeklyTableAndAsksForTheTables) {
    engine::settings().setString("scores", table_of(2, 100));
    answer_config();
    open_from_menu();
    EXPECT_TRUE(panel_is("scores-online-weekly.png"));
    EXPECT_EQ(node->buttons.size(), 4u);  // Continue, two arrows, the toggle
    EXPECT_EQ(scroll_views(), 1);
    ASSERT_TRUE(node->scores.table_label);
    EXPECT_EQ(node->scores.table_label->getParent(), node->scores.table_view->getInnerContainer());
    EXPECT_EQ(node->scores.table_label->getString(), "");  // nothing from the server yet
    EXPECT_EQ(rows(node->scores.local_text)[2], "003    ???  0000  0000000000");
    EXPECT_TRUE(printed_has("Alltime: 1 Weekly: 1 Daily: 1 Local: 1\n"));
    auto& http = *session.platform.http;
    ASSERT_TRUE(http.waitForRequests(2));
    EXPECT_EQ(http.requests()[1].request.type, engine::HttpRequest::Type::GET);
}

// A full table of 100 rows (each followed by a blank line) must start inside the view, not above it.
TEST_F(ScoreScreen, TheFirstRowOfAFullTableIsInsideTheView) {
    node->scores.scores_mode = 1;
    open_from_menu();
    ASSERT_TRUE(node->scores.table_label);
    ASSERT_EQ(rows(node->scores.table_label->getString()).size(), 100u);
    engine::Rect box = node->scores.table_label->getBoundingBox();  // in the 370 x 2400 content
    float line = static_cast<float>(node->scores.table_label->font()->line_height);
    EXPECT_LE(box.maxY(), 2400.0f);
    EXPECT_GE(box.maxY(), 2400.0f - line);
}

TEST_F(ScoreScreen, TheSwitchesPickTheTableAndAreRemembered) {
    open_from_menu();
    node->run.day = "2026-12-23";
    node->scores.weekly_text = "W\n\n";
    node->scores.alltime_text = "A\n\n";
    node->scores.daily_text = "D\n\n";
    struct Step {
        Vec2f tap;
        const char* picture;
        const char* shown;
        int mode, online, widgets;
    };
    const Step steps[] = {
        {TOGGLE, "scores-offline.png", nullptr, 1, 0, 2},
        {TOGGLE, "scores-online-weekly.png", "W\n\n", 0, 0, 4},
        {NEXT_TABLE, "scores-online-alltime.png", "A\n\n", 0, 1, 4},
        {NEXT_TABLE, "scores-online-daily.png", "D\n\n", 0, 2, 4},
        {NEXT_TABLE, "scores-online-weekly.png", "W\n\n", 0, 0, 4},
        {PREVIOUS_TABLE, "scores-online-daily.png", "D\n\n", 0, 2, 4},
        {PREVIOUS_TABLE, "scores-online-alltime.png", "A\n\n", 0, 1, 4},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        tap(step.tap);
        EXPECT_TRUE(panel_is(step.picture)) << panel();
        EXPECT_EQ(node->scores.table_label->getString(), step.shown ? step.shown : node->scores.local_text);
        EXPECT_EQ(engine::settings().getInt("scores_mode"), step.mode);
        EXPECT_EQ(engine::settings().getInt("scores_online_mode"), step.online);
        EXPECT_EQ(node->buttons.size(), static_cast<size_t>(step.widgets));
        EXPECT_EQ(scroll_views(), 1) << "one table view, redrawn";
        // the day stands above the daily table only
        EXPECT_EQ(session.labels("2026-12-23").size(), step.online == 2 && step.mode == 0 ? 1u : 0u);
    }
}

TEST_F(ScoreScreen, TheLocalTableShowsTheRunAtOnceAndScrollsToTheMarkedRow) {
    end_run("ACE", 3, 1500);
    node->scores.scores_mode = 1;
    node->change_state(STATE_GAME_OVER);
    node->show_gameover();
    EXPECT_EQ(rows(node->scores.table_label->getString())[0], "***    ACE  0003  0000001500");
    node->scores.local_scroll = 0.63f;
    node->draw_scores();
    EXPECT_FLOAT_EQ(node->scores.table_view->getScrolledPercentVertical(), 0.0f);  // from the top
    session.frames(40);
    EXPECT_NEAR(node->scores.table_view->getScrolledPercentVertical(), 37.0f, 0.01f);
}

// Only the end of a run takes the menu's Continue away; tables looked at from the menu leave it.
TEST_F(ScoreScreen, ContinueClosesItForTheMenuAndMayShowTheAdvert) {
    node->run.can_continue = true;
    node->menu.display_advertising = true;
    printf("page %d state %d\n", node->menu.menu_page, node->state());
    open_from_menu();
    session.frames(10);  // the waiting ring has particles up
    tap(CONTINUE);
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_EQ(scroll_views(), 0);
    EXPECT_FALSE(node->scores.table_label);
    EXPECT_TRUE(node->run.can_continue);
    EXPECT_EQ(node->buttons[1]->enabled, 1);  // the menu's Continue
    EXPECT_TRUE(level->particles.empty());
    EXPECT_TRUE(node->run.ad_shown);
    EXPECT_TRUE(printed_has("Showing an ad, yay\n"));

    session.platform.clearOutput();
    node->overlays.show_ads = false;  // the player's switch wins
    open_from_menu();
    tap(CONTINUE);
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_FALSE(printed_has("Showing an ad"));

    end_run("ACE", 3, 1500);
    node->run.time_played = 2.5f;
    node->change_state(STATE_GAME_OVER);
    node->show_gameover();
    tap(CONTINUE);
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_FALSE(node->run.can_continue);
    EXPECT_EQ(node->buttons[1]->enabled, 0);
    EXPECT_EQ(node->run.time_played, 0.0f);
}

TEST_F(ScoreScreen, ThePlayerIsAskedForANameOncePerAppRun) {
    play_with_player();
    end_run("???", 3, 1500);
    node->change_state(STATE_GAME_OVER);
    node->show_gameover();
    EXPECT_EQ(node->state(), STATE_CONFIG);
    EXPECT_TRUE(panel_is("setname.png"));
    EXPECT_EQ(scroll_views(), 0);
    tap({240, 128});  // leaves the field empty
    EXPECT_EQ(node->state(), STATE_GAME_OVER);
    EXPECT_EQ(node->overlays.name, "???");
    EXPECT_EQ(scroll_views(), 1);
    EXPECT_EQ(rows(node->scores.local_text)[0], "***    ???  0003  0000001500");

    tap(CONTINUE);
    node->change_state(STATE_GAME_OVER);  // the next run of this app run ends
    node->show_gameover();
    EXPECT_EQ(node->state(), STATE_GAME_OVER);
    EXPECT_EQ(scroll_views(), 1);
}

// With the player's switch at its default (on), the host's advertisement is asked for only once
// the server allows it: not before any configuration came, not when the reply leaves it out.
TEST_F(ScoreScreen, TheRegularAdvertWaitsForTheServersPermission) {
    int host_calls = 0;
    engine::bridge().registerStaticMethod(AdmobHelper::activity_class, "showAd", "()V", [&] { ++host_calls; });
    ASSERT_TRUE(node->overlays.show_ads);
    auto view_and_close = [&] {
        tap(HIGH_SCORES);  // the menu comes back on its high-scores page
        ASSERT_EQ(node->state(), STATE_SCORES);
        tap(CONTINUE);
        ASSERT_EQ(node->state(), STATE_MENU);
    };
    tap(NEXT_PAGE);
    view_and_close();
    EXPECT_EQ(host_calls, 0) << "no configuration yet";

    answer_config(R"({"message": "hi"})");
    EXPECT_FALSE(node->menu.display_advertising);
    view_and_close();
    EXPECT_EQ(host_calls, 0) << "the reply did not allow it";

    node->menu.display_advertising = true;
    view_and_close();
    EXPECT_EQ(host_calls, 1);
}
