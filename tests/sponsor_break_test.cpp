// The desktop's rewarded video: our own card over the shop for five seconds of frames. It pays
// the shown reward once when it runs out, nothing when the player closes it, and while it is up
// the shop beneath hears no input.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Platform.h"
#include "engine/SponsorBreak.h"
#include "shop_fixture.h"

namespace {

const Vec2f kWatchAd{235, 550}, kOfferFrame{81, 626};

// Puts the real sponsor card in front of an open shop with 100 cash and one weapon. The ads object
// must be in place before the base SetUp runs. The day is written both to the run and to the
// settings, so the two agree when the shop opens.
struct SponsorBreakShop : ShopFixture {
    std::shared_ptr<engine::SponsorBreak> sponsor;

    void SetUp() override {
        sponsor = std::make_shared<engine::SponsorBreak>(
            engine::SponsorBreak::Fonts{"fonts/pressstart2p-large.fnt", "fonts/pressstart2p-small.fnt"});
        engine::platform().ads = sponsor;  // in place of the recording fake, before the scene registers
        ShopFixture::SetUp();
        own_ship({{1, 0}});
        node->run.day = "2026-12-24";
        engine::settings().setString("day", node->run.day);
        open_shop(100);
    }

    void tap(Vec2f at) { session.tap(at.x, at.y); }
    // Input between two frames, so the card's frames are counted exactly.
    void tap_now(Vec2f at) { session.platform.tap(at); }

    // Every label text on the card, in order.
    std::string card_texts() const {
        std::string all;
        if (!sponsor->card()) return all;
        for (auto& child : sponsor->card()->getChildren())
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) all += label->getString() + "|";
        return all;
    }
};

// Counts the card's life frame by frame, so the taps during it go through tap_now. One frame, then
// kFrames - 2, leaves the card one short of its end; the next frame closes it and pays.
TEST_F(SponsorBreakShop, RunningOutPaysTheShownRewardOnceAndTheShopHearsNothingMeanwhile) {
    // Read before the video starts, since this is the amount the button showed and the amount that
    // has to be paid.
    int reward = node->ad_reward();
    tap_now(kWatchAd);
    ASSERT_TRUE(sponsor->showing());
    EXPECT_FALSE(session.logged("ADS:")) << "notices wait for the next frame";
    EXPECT_NE(card_texts().find("REWARD IN\n5"), std::string::npos) << card_texts();
    EXPECT_NE(card_texts().find("TIP"), std::string::npos) << card_texts();
    session.frames(1);
    EXPECT_TRUE(session.logged("   ADS: 'sponsor-break' 'placement-1' 'Shown'"));

    // taps and keys meant for the shop are swallowed by the card
    tap_now(kOfferFrame);
    tap_now(kWatchAd);
    session.platform.key(engine::KeyCode::Enter);
    EXPECT_EQ(node->shop.shop_mode, 0);
    // Still 1 after a second tap on the watch button, so that tap neither started nor counted
    // another video.
    EXPECT_EQ(node->run.watches, 1);
    EXPECT_EQ(session.platform.printed().find("Showing"), std::string::npos);

    session.frames(engine::SponsorBreak::kFrames - 2);
    ASSERT_TRUE(sponsor->showing()) << "one frame short of five seconds";
    EXPECT_NE(card_texts().find("REWARD IN\n1"), std::string::npos) << card_texts();
    EXPECT_EQ(level->cash, 100);
    session.frames(1);
    EXPECT_FALSE(sponsor->showing());
    EXPECT_EQ(level->cash, 100 + reward);
    EXPECT_TRUE(session.logged("'sponsor-break' 'placement-1' 'Closed'"));
    EXPECT_TRUE(session.logged("'Success'"));
    EXPECT_EQ(node->hud.status_label->getString(), "+$" + std::to_string(reward));

    // Waits two more full card lengths, so a second payment arriving late would show up in the
    // cash.
    session.frames(2 * engine::SponsorBreak::kFrames);
    EXPECT_EQ(level->cash, 100 + reward) << "paid once";
    // The same tap that left shop_mode at 0 under the card now selects the offer, which proves the
    // card was what held it back.
    tap(kOfferFrame);
    EXPECT_EQ(node->shop.shop_mode, 2) << "the shop has its input back";
}

TEST_F(SponsorBreakShop, ClosingEarlyPaysNothingAndSaysSo) {
    struct Case {
        const char* how;
        std::function<void(SponsorBreakShop&)> close;
    };
    // Copied into the first case's function, which gets the fixture as its argument when it is
    // called.
    const Vec2f x = engine::SponsorBreak::kClosePosition;
    const Case cases[] = {
        {"the close button", [x](SponsorBreakShop& t) { t.tap(x); }},
        {"Escape", [](SponsorBreakShop& t) { t.session.press(engine::KeyCode::Escape); }},
        {"Back", [](SponsorBreakShop& t) { t.session.press(engine::KeyCode::Back); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The loop keeps one shop open for all three ways of closing, so each turn also proves
        // that a video can be started again after an early close.
        level->cash = 100;
        tap(kWatchAd);
        ASSERT_TRUE(sponsor->showing());
        // 120 frames are two of the five seconds, well before the reward is due.
        session.frames(120);
        c.close(*this);
        EXPECT_FALSE(sponsor->showing());
        EXPECT_EQ(node->hud.status_label->getString(), "CLOSED EARLY: NO REWARD");
        EXPECT_EQ(node->state(), STATE_SHOP) << "the key that closed the card never reached the shop";
        // Runs past the point where the card would have ended on its own, to catch a countdown
        // that goes on after closing.
        session.frames(2 * engine::SponsorBreak::kFrames);
        EXPECT_EQ(level->cash, 100);
    }
    EXPECT_TRUE(session.logged("'fail'"));
}

// Closing takes a press that both begins and ends on the button. The first touch starts there and
// ends at (240, 400), the second does the reverse, and neither may close the card.
TEST_F(SponsorBreakShop, APressThatSlidesOffTheCloseButtonDoesNotClose) {
    const Vec2f x = engine::SponsorBreak::kClosePosition;
    tap(kWatchAd);
    session.platform.touchBegan(x);
    session.platform.touchMoved({240, 400});
    session.platform.touchEnded({240, 400});
    EXPECT_TRUE(sponsor->showing());
    session.platform.touchBegan({240, 400});
    session.platform.touchEnded(x);
    EXPECT_TRUE(sponsor->showing());
}

TEST_F(SponsorBreakShop, TheCardShowsTheDaysChallengeWhenThereIsOne) {
    // Set before the tap that opens the card. The day expected in the text is the one SetUp stored
    // in the run.
    node->run.daily_available = true;
    tap(kWatchAd);
    EXPECT_NE(card_texts().find("TODAY'S CHALLENGE\n2026-12-24"), std::string::npos) << card_texts();
}

}  // namespace
