// Waves in the running game: the end of a wave reaches the scene node, which starts the next.
#include <string>

#include "engine/Label.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "formations/PathCatalogue.h"
#include "formations/PathType.h"
#include "formations/Wave.h"
#include "game_fixture.h"
#include "ui/ButtonManager.h"

namespace {

struct WaveFlow : GameFixture {
    // The catalogue holds only the named formations of the fixture file.
    void use_only(const std::vector<std::string>& names) {
        std::vector<std::shared_ptr<PathType>> all;
        load_path_catalogue(std::string(HALCYRA_SOURCE_ROOT) + "/tests/fixtures/paths/flights.json", all);
        level->path_types.clear();
        for (auto& type : all) {
            if (std::find(names.begin(), names.end(), type->name) == names.end()) continue;
            type->index = static_cast<int>(level->path_types.size());
            level->path_types.push_back(type);
        }
        level->path_type_count = static_cast<int>(level->path_types.size());
        engine::settings().setInt("seen_tutorial", 1);  // no quick help over the first wave
    }
};

TEST_F(WaveFlow, FinishedWaveStartsTheNextOne) {
    use_only({"Through", "Finale"});
    play_with_player();
    node->nextWave(true);
    ASSERT_EQ(level->wave_id, 1);
    auto first = level->wave;
    ASSERT_NE(first->path, nullptr);

    for (int f = 0; f < 60 * 20 && level->wave == first; ++f) session.frames(1);
    EXPECT_NE(level->wave, first) << "the wave never reported its end";
    EXPECT_GT(level->wave_id, 1);
    EXPECT_EQ(node->state(), STATE_PLAYING);
}

// The message is drawn over the menu's picture, where the player sees it.
bool shown_over_the_menu(const support::Session& session, const std::string& text) {
    auto* label = session.label(text);
    if (!label || !label->isVisible() || label->getOpacity() == 0) return false;
    int panel = -1, message = -1, i = 0;
    engine::DrawList frame = session.drawList();
    for (auto& command : frame.commands()) {
        if (auto* sprite = dynamic_cast<const engine::Sprite*>(command.node);
            sprite && sprite->getTexture()->name().find("menu-blank.png") != std::string::npos)
            panel = i;
        if (command.node == label) message = i;
        ++i;
    }
    return panel >= 0 && message > panel;
}

// A broken or missing formation catalogue: the run ends to the menu with a message, the empty
// wave pays nothing, and what is stored (a saved run, the score table) stays as it was.
TEST_F(WaveFlow, AWaveWithoutAFormationEndsTheRunToTheMenuAndPaysNothing) {
    auto& settings = engine::settings();
    settings.setString("save", R"({"wave_id": 7})");
    settings.setInt("can_continue", 1);
    settings.setString("scores", R"([{"name": "ACE", "score": 900, "level": 12}])");

    use_only({"Late"});  // nothing a first stage may fly
    session.tap(240, 445);  // NEW GAME
    session.frames(2);
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_TRUE(shown_over_the_menu(session, "No formation for wave 1"));
    EXPECT_TRUE(session.logged("No formation for wave 1 (kind 0)"));
    EXPECT_EQ(level->score, 0);
    EXPECT_EQ(level->cash, 0);
    EXPECT_FALSE(level->player) << "the run is over";
    EXPECT_FALSE(node->run.can_continue) << "no broken run is offered";

    use_only({"Finale"});  // a later wave: ordinary formations are missing
    auto player = play_with_player(100);
    player->hp = 50;  // hurt, slow and with survivors: no bonus
    node->run.wave_start_hp = 100;
    level->wave_id = 2;
    level->spawned = 3;
    level->score = 500;
    level->cash = 70;
    node->run.wave_time = 30;
    node->nextWave(true);
    session.frames(1);
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_TRUE(shown_over_the_menu(session, "No formation for wave 3"));
    EXPECT_EQ(level->wave_id, 2);
    EXPECT_EQ(level->score, 500);
    EXPECT_EQ(level->cash, 70);

    session.frames(60);
    EXPECT_EQ(node->state(), STATE_MENU) << "and it stays there";
    EXPECT_EQ(settings.getString("save"), R"({"wave_id": 7})");
    EXPECT_EQ(settings.getInt("can_continue"), 1);
    EXPECT_EQ(settings.getString("scores"), R"([{"name": "ACE", "score": 900, "level": 12}])");
    for (auto& seen : session.platform.http->requests())
        EXPECT_EQ(seen.request.url.find("/allscores"), std::string::npos) << "a score was sent";
}

// The daily challenge builds its ship after the first wave is set up: with no formation it must not
// build one over the menu, where leaving the game would store it as a run to continue.
TEST_F(WaveFlow, ADailyChallengeWithoutAFormationLeavesNoShipBehind) {
    engine::settings().setString("save", "{}");
    use_only({});
    node->run.daily_available = true;
    node->run.day = "2024-03-15";
    node->button_manager->daily_challenge();
    session.frames(2);
    EXPECT_EQ(node->state(), STATE_MENU);
    EXPECT_TRUE(shown_over_the_menu(session, "No formation for wave 1000"));
    EXPECT_FALSE(level->player);
    node->save();
    EXPECT_EQ(engine::settings().getString("save"), "{}");
}

}  // namespace
