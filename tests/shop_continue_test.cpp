// A run saved in the shop and continued at the next start: the shop it reopens offers the ships
// it offered, so leaving and continuing does not buy new offers for free.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "ships/Ship.h"
#include "support/Session.h"
#include "ui/ButtonManager.h"
#include "world/Level.h"

namespace {

struct Offer {
    std::string name;
    int value, mounts, max_hp;
    bool operator==(const Offer&) const = default;
};

void PrintTo(const Offer& o, std::ostream* out) {
    *out << o.name << " $" << o.value << " " << o.mounts << " mounts " << o.max_hp << " hp";
}

std::vector<Offer> offers_of(const LevelNode& node) {
    std::vector<Offer> offers;
    for (auto& ship : node.shop.offers)
        offers.push_back({ship->name, ship->value, static_cast<int>(ship->hardpoints.size()), ship->max_hp});
    return offers;
}

// Two starts of the game that share one settings store.
struct ShopContinue : ::testing::Test {
    std::shared_ptr<engine::Settings> store = std::make_shared<engine::Settings>();
    struct Run {
        support::Session session;
        GameApplication app;
        LevelNode* node = nullptr;
        explicit Run(std::shared_ptr<engine::Settings> settings) : session(std::move(settings)) {
            EXPECT_TRUE(session.launch(app));
            node = app.node();
        }
    };
    void SetUp() override { store->setInt("seen_tutorial", 1); }
};

TEST_F(ShopContinue, TheShopReopensWithTheOffersItHadAndRollsNewOnesOnlyAtTheNextStage) {
    std::vector<Offer> offered;
    int cash = 0;
    {
        Run run(store);
        run.node->button_manager->new_game();
        run.session.frames(30);
        auto& level = *run.app.level;
        level.cash = run.node->run.wave_start_cash = 2000;
        run.node->change_state(STATE_SHOP);
        run.node->show_shop();
        run.session.tap(399, 550);  // NEW OFFERS: these are paid for
        ASSERT_EQ(level.cash, 1500);
        offered = offers_of(*run.node);
        ASSERT_EQ(offered.size(), 4u);
        cash = level.cash;
        run.node->run.wave_start_cash = cash;  // what the shop saves of the cash is not this test's
        run.node->save();
    }
    Run next(store);
    next.session.tap(240, 512);  // the menu's Continue
    ASSERT_EQ(next.node->state(), STATE_SHOP);
    EXPECT_EQ(offers_of(*next.node), offered);
    EXPECT_EQ(next.app.level->cash, cash);

    // an offer reopened this way is bought like any other
    auto bought = next.node->shop.offers[0];
    int price = next.node->ship_price(*bought);
    next.app.level->cash = price > 0 ? price : 0;
    next.node->button_manager->click_placeholder(0);
    next.node->button_manager->buy_ship();
    EXPECT_EQ(next.app.level->player, bought);

    next.node->hide_shop();
    next.node->change_state(STATE_SHOP);
    next.node->show_shop();
    for (auto& ship : next.node->shop.offers) EXPECT_NE(ship, bought) << "the next shop has its own offers";
}

}  // namespace
