/*
 * Checks powerups inside a running headless game: how they fall and expire, what each kind does to
 * the player or the level, how contact collects them, and which kinds are offered. Some tests tick
 * or apply a powerup directly to isolate one rule, while others run a whole session frame so that
 * movement and contact work together.
 */
#include <algorithm>
#include <set>

#include "engine/Sprite.h"
#include "fx/Powerup.h"
#include "game_fixture.h"

using Powerups = GameFixture;

TEST_F(Powerups, FallTwoPixelsAFrameAndVanishAfterTenSeconds) {
    auto powerup = Powerup::generate(level, {240, 700}, Bounty);
    EXPECT_EQ(powerup->sprite->getTextureRect(), (engine::Rect{328, 0, 32, 32}));
    EXPECT_EQ(powerup->sprite->getLocalZOrder(), 10);
    powerup->tick(1.0f / 60);
    EXPECT_EQ(powerup->position.y, 698);
    // A tick twice as long moves it 5 points, from 698 to 693, and not twice 2. The distance is
    // worked out per tick, so it depends on how the time is divided.
    powerup->tick(1.0f / 30);
    EXPECT_EQ(powerup->position.y, 693);

    auto lasting = Powerup::generate(level, {240, 700}, Shield);
    int ticks = 0;
    // The limit of 1000 ends the loop even if the powerup never expires.
    while (lasting->active && ticks < 1000) {
        lasting->tick(1.0f / 60);
        ++ticks;
    }
    EXPECT_GE(ticks, 600);  // the first tick whose age exceeds 10 s, give or take float rounding
    EXPECT_LE(ticks, 601);
}

TEST_F(Powerups, EffectsOnThePlayer) {
    auto player = play_with_player(1000);
    // Applies the effect at once, without any falling or contact.
    auto apply = [&](int kind) {
        auto powerup = Powerup::generate(level, {0, 0}, kind);
        powerup->do_powerup();
    };
    // Only 50 points are missing, so the repair stops at the maximum of 1000.
    player->hp = 950;
    apply(Repair);
    EXPECT_EQ(player->hp, 1000);
    player->hp = 500;
    apply(Repair);
    EXPECT_EQ(player->hp, 650);  // a fifth is 200, capped at 150

    // The first Reinforce adds 30 and reaches the ceiling of 2940; the second changes nothing.
    player->max_hp = 2910;
    apply(Reinforce);
    EXPECT_EQ(player->max_hp, 2940);
    apply(Reinforce);
    EXPECT_EQ(player->max_hp, 2940);

    level->wave_id = 120;
    int cash = level->cash;
    apply(Bounty);
    EXPECT_EQ(level->cash - cash, 850);

    // With a life already held, the extra one turns into 50000 points.
    level->lives = 1;
    int score = level->score;
    size_t particles = level->particles.size();
    apply(ExtraLife);
    EXPECT_EQ(level->score - score, 50000);
    EXPECT_EQ(level->particles.size(), particles);  // no ring while a life is held

    apply(Shield);
    EXPECT_FLOAT_EQ(player->shield_timer, 5.0f);
    apply(Salvo);
    EXPECT_EQ(player->salvo_count, 10);
}

TEST_F(Powerups, PickedUpOnContactWithThePowerupSound) {
    auto player = play_with_player(100);
    // The sprite is placed 5 points below the drop, close enough for contact within one frame.
    player->sprite->setPosition(240, 200);
    auto powerup = Powerup::generate(level, {240, 205}, Salvo);
    session.frames(1);
    EXPECT_FALSE(powerup->active);
    EXPECT_EQ(player->salvo_count, 10);
    auto plays = session.platform.audio->plays();
    EXPECT_TRUE(std::any_of(plays.begin(), plays.end(), [](auto& c) { return c.file == "sfx/powerup.mp3"; }));
}

TEST_F(Powerups, ADropIsWhereItFellFromItsFirstTick) {
    auto player = play_with_player(100);
    player->x = player->y = 16;  // hugging the bottom-left corner
    player->sprite->setPosition(16, 16);
    auto powerup = Powerup::generate(level, {300, 600}, Bounty);
    // Checked before any tick: the sprite must already be at the drop's place, since contact is
    // tested in the very next frame.
    EXPECT_EQ(powerup->sprite->getPosition(), Vec2f(300, 600));
    int cash = level->cash;
    session.frames(1);
    EXPECT_TRUE(powerup->active) << "collected from across the screen";
    EXPECT_EQ(level->cash, cash);
    EXPECT_EQ(powerup->sprite->getPosition(), Vec2f(300, 598));
}

TEST_F(Powerups, NoSpareLifeOfferedToAPlayerHoldingOneOrAfterThreeUsed) {
    auto player = play_with_player(100);
    // The choice is random, so 2000 picks are collected. That many make a kind on offer
    // practically certain to appear, and its absence then means it is excluded.
    auto kinds = [&] {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(Powerup::pick(player));
        return seen;
    };
    EXPECT_TRUE(kinds().count(ExtraLife));
    level->lives = 1;
    EXPECT_FALSE(kinds().count(ExtraLife));
    // The held life is given back, so only the three used ones can exclude the kind now.
    level->lives = 0;
    level->lives_used = 3;
    EXPECT_FALSE(kinds().count(ExtraLife));
    player->hp = 10;  // badly hurt: repairs dominate
    int repairs = 0;
    for (int i = 0; i < 2000; ++i) repairs += Powerup::pick(player) == Repair;
    // Whole-number arithmetic from left to right: 2000 * 44 / 70 is 1257, and eight tenths of that
    // is 1005. The margin below the expected share of 44 in 70 absorbs random variation.
    EXPECT_GT(repairs, 2000 * 44 / 70 * 8 / 10);
}
