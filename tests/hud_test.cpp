/*
 * Changes the state behind the in-game display of a launched headless game and reads back its
 * sprites, labels and scene position. The health and life tests call update_health themselves
 * after each change, and the shake test calls shake directly. The message test instead lets whole
 * frames pass.
 */
#include <cmath>

#include "engine/Label.h"
#include "game_fixture.h"

using Hud = GameFixture;

TEST_F(Hud, HealthPictureAndBarFollowTheHitPoints) {
    auto player = play_with_player(100);
    struct Case {
        int hp;
        const char* picture;
    };
    // 76 and 75 straddle the first boundary, so 75 already shows the worse picture. Ending on 100
    // checks that the picture recovers.
    for (auto c : {Case{76, "health-okay.png"}, Case{75, "health.png"}, Case{25, "health-bad.png"},
                   Case{10, "health-verybad.png"}, Case{100, "health-okay.png"}}) {
        player->hp = c.hp;
        node->update_health();
        EXPECT_NE(node->hud.health_icon->getTexture()->name().find(c.picture), std::string::npos) << c.hp;
    }
    player->hp = 50;
    node->update_health();
    // The y of 200 is half the cut height of 400, which keeps the foot of a centre-anchored bar at
    // 0.
    EXPECT_EQ(node->hud.health_icon->getTextureRect(), (engine::Rect{0, 0, 16, 400}));
    EXPECT_EQ(node->hud.health_icon->getPosition(), Vec2f(472, 200));
}

TEST_F(Hud, LifeIconShowsASpareLifeOnTheNextRefresh) {
    play_with_player();
    level->lives = 1;
    node->update_health();
    EXPECT_EQ(node->hud.life_icon->getPosition(), Vec2f(20, 730));
    level->lives = 0;
    node->update_health();
    EXPECT_EQ(node->hud.life_icon->getPosition(), Vec2f(-999, -999));
}

TEST_F(Hud, StatusMessageBlinksAndClears) {
    node->status_message("GO", 2.0f, 0.5f, 0.5f);
    struct Moment {
        int frame;
        bool shown;
        const char* text;
    };
    int at = 0;
    // At 60 frames a second, 15 is 0.25 s (hidden) and 45 is 0.75 s (shown), each mid-phase. At
    // 135 the two seconds are over but the text remains; by 156 it is a single space, not an empty
    // string.
    for (auto m : {Moment{15, false, "GO"}, Moment{45, true, "GO"}, Moment{75, false, "GO"}, Moment{105, true, "GO"},
                   Moment{135, false, "GO"}, Moment{156, false, " "}}) {
        session.frames(m.frame - at);
        at = m.frame;
        EXPECT_EQ(node->hud.status_label->getOpacity() != 0, m.shown) << m.frame;
        EXPECT_EQ(node->hud.status_label->getString(), m.text) << m.frame;
    }
}

TEST_F(Hud, EvenAHundredthOfASecondOfShakeMovesTheScene) {
    bool moved = false;
    for (int i = 0; i < 40; ++i) {
        // One shake may land on zero, so a single move in forty tries is enough; each try starts
        // from the same time.
        node->hud.shake_time = 0.01f;
        node->shake(0.001f);
        Vec2f p = node->getPosition();
        EXPECT_LE(std::abs(p.x), 1.0f);
        EXPECT_LE(std::abs(p.y), 1.0f);
        moved = moved || p.x != 0 || p.y != 0;
    }
    EXPECT_TRUE(moved);
    node->hud.shake_time = 0;
    node->shake(0.001f);
    EXPECT_EQ(node->getPosition(), Vec2f(0, 0));
}
