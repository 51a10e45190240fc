// Widgets and their factory: the touch rules, and the places and frames the factories give.
// Widgets live on the launched game's scene, touched through the headless platform.
#include <gtest/gtest.h>

#include "ships/Ship.h"
#include "support/GameSession.h"
#include "ui/ButtonManager.h"
#include "ui/Element.h"

using engine::Color3B;

namespace {

// White leaves a sprite's own colours as they are, so it stands for the untinted state. Grey is
// the tint of a disabled widget and pink that of a pressed one.
const Color3B WHITE{255, 255, 255};
const Color3B GREY{100, 100, 100};
const Color3B PINK{255, 200, 200};

class Widgets : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and the two references below are taken
    // from this session, so it has to stay first.
    support::GameSession game;
    LevelNode& node = game.node();
    ButtonManager& manager = *game.node().button_manager;

    // A widget of our own on the scene, counting its clicks.
    std::shared_ptr<Button> counter(Vec2f position, int* clicks, int enabled = 1) {
        auto button = std::make_shared<Button>();
        button->quick_init(position, {0, 0}, {40, 40}, enabled, true);
        // Without a counter the widget gets no action at all, which is a case of its own in the
        // tests. The lambda keeps a bare pointer, so the caller's counter has to outlive the taps.
        if (clicks) button->action = [clicks] { ++*clicks; };
        button->init(node.level);
        // Touches are offered to the widgets in this list, and the order of adding decides which
        // of two overlapping ones comes first.
        node.buttons.push_back(button);
        return button;
    }

    // Our widgets on an empty screen, away from the menu's.
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a game
        // that did not start.
        ASSERT_TRUE(game.launched);
        node.clear(false);
    }
};

TEST_F(Widgets, DisabledWidgetIsGreyNeverHighlightedNorClickedAndOneWithoutActionKeepsItsColours) {
    int clicks = 0;
    auto disabled = counter({100, 100}, &clicks, 0);
    auto bare = counter({300, 300}, nullptr);
    // The colours are changed after creation and must stay without effect: the sprite is still
    // white at the end, even after an explicit colour update, because the widget has no action.
    bare->normal_colour = bare->hover_colour = bare->disabled_colour = {10, 20, 30};
    EXPECT_EQ(disabled->sprite->getColor(), GREY);

    // The press and the release are sent apart so that the highlight can be looked at in between.
    game.session.platform.touchBegan({100, 100});
    EXPECT_EQ(disabled->highlighted, 0);
    game.session.platform.touchEnded({100, 100});
    EXPECT_EQ(clicks, 0);

    game.session.platform.touchBegan({300, 300});
    EXPECT_EQ(bare->highlighted, 0);
    game.session.platform.touchEnded({300, 300});
    bare->update_color();
    EXPECT_EQ(bare->sprite->getColor(), WHITE);
}

TEST_F(Widgets, PressHighlightsTheFirstOverlappingWidgetAndReleaseClicksIt) {
    int first_clicks = 0, second_clicks = 0;
    auto first = counter({200, 200}, &first_clicks);
    auto second = counter({210, 200}, &second_clicks);
    // The point 205 lies within both widgets, whose positions are only 10 apart. The one added
    // first takes the press alone.
    game.session.platform.touchBegan({205, 200});
    EXPECT_EQ(first->highlighted, 1);
    EXPECT_EQ(first->sprite->getColor(), PINK);
    EXPECT_EQ(second->highlighted, 0);
    game.session.platform.touchEnded({205, 200});
    EXPECT_EQ(first_clicks, 1);
    EXPECT_EQ(second_clicks, 0);
    EXPECT_EQ(first->highlighted, 0);
    // The release also takes the tint back, not just the highlight flag.
    EXPECT_EQ(first->sprite->getColor(), WHITE);
}

TEST_F(Widgets, ClearedWidgetTakesTheHighlightButTheReleasePassesToTheLiveOneBeneath) {
    int cleared_clicks = 0, live_clicks = 0;
    auto cleared = counter({240, 240}, &cleared_clicks);
    auto live = counter({240, 240}, &live_clicks);
    // Clearing moves only the picture far off the screen. The widget stays in the list and still
    // answers to a press at its old place.
    cleared->clear();
    EXPECT_EQ(cleared->sprite->getPosition(), (Vec2f{-9999, -9999}));
    game.session.platform.touchBegan({240, 240});
    EXPECT_EQ(cleared->highlighted, 1);
    EXPECT_EQ(live->highlighted, 0);
    // Press and release look for their widget separately. The press stops at the first one in the
    // list, cleared or not, while the release passes over the cleared one, so the click lands on a
    // widget that was never highlighted.
    game.session.platform.touchEnded({240, 240});
    EXPECT_EQ(cleared_clicks, 0);
    EXPECT_EQ(live_clicks, 1);
}

TEST_F(Widgets, ClickSurvivesAnActionThatDestroysTheWholeScreen) {
    int clicks = 0;
    auto self = counter({240, 600}, &clicks);
    // The counter is raised before the screen is emptied. Clearing inside the action drops the
    // widget whose action is still running.
    self->action = [this, &clicks] {
        ++clicks;
        node.clear(false);  // the list held the only other reference to this widget
    };
    // Gives up the test's own reference so that the list is the sole owner. Otherwise the widget
    // would outlive the clear anyway and the test would prove nothing.
    self.reset();
    game.session.platform.tap({240, 600});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(node.buttons.empty());
}

// One row of expectations for one factory. The maker is a plain function pointer, so the lambdas
// in the table cannot capture and have any index written into their body.
struct Placement {
    const char* factory;
    std::shared_ptr<Button> (*make)(ButtonManager&);
    Vec2f position, size, frame;
    int set;
    TouchReach reach;
};

// The places the screens rely on, including the irregular ones.
const Placement PLACEMENTS[] = {
    {"new_game", [](ButtonManager& m) { return m.new_game_button(); }, {240, 445}, {189, 21}, {0, 272}, 1, {}},
    {"menu_next",
     [](ButtonManager& m) { return m.menu_next_button(); },
     {440, 444},
     {24, 40},
     {408, 264},
     0,
     {0, 100, 100, 100}},
    {"menu_previous",
     [](ButtonManager& m) { return m.menu_previous_button(); },
     {40, 444},
     {24, 40},
     {440, 264},
     0,
     {100, 0, 100, 100}},
    {"pause_menu", [](ButtonManager& m) { return m.pause_menu_button(); }, {240, 400}, {93, 21}, {312, 320}, 88, {}},
    {"scores_previous",
     [](ButtonManager& m) { return m.scores_previous_button(); },
     {40, 444},
     {24, 40},
     {440, 264},
     89,
     {100, 0, 100, 100}},
    {"continue(128)", [](ButtonManager& m) { return m.continue_button(128); }, {240, 128}, {189, 21}, {0, 248}, 0, {}},
    {"shop_frame(0)", [](ButtonManager& m) { return m.shop_frame_button(0); }, {81, 626}, {97, 91}, {127, 152}, 3, {}},
    {"shop_frame(2)", [](ButtonManager& m) { return m.shop_frame_button(2); }, {295, 626}, {97, 91}, {127, 152}, 3, {}},
    {"shop_frame(3)", [](ButtonManager& m) { return m.shop_frame_button(3); }, {401, 626}, {97, 91}, {127, 152}, 3, {}},
    {"shop_weapon(0)",
     [](ButtonManager& m) { return m.shop_weapon_button(0); },
     {237, 334},
     {138, 39},
     {264, 416},
     3,
     {}},
    {"shop_weapon(5)",
     [](ButtonManager& m) { return m.shop_weapon_button(5); },
     {377, 250},
     {138, 39},
     {264, 416},
     3,
     {}},
    {"shop_def(1)", [](ButtonManager& m) { return m.shop_def_button(1, 1); }, {412, 455}, {67, 29}, {72, 80}, 3, {}},
    {"shop_def(10)", [](ButtonManager& m) { return m.shop_def_button(10, 1); }, {412, 421}, {67, 29}, {72, 112}, 3, {}},
    {"shop_next",
     [](ButtonManager& m) { return m.shop_next_button(); },
     {438, 422},
     {17, 127},
     {272, 0},
     3,
     {0, 24, 0, 0}},
    {"shop_previous",
     [](ButtonManager& m) { return m.shop_previous_button(); },
     {178, 422},
     {17, 127},
     {248, 0},
     3,
     {24, 24, 0, 0}},
    {"shop_slots_label", [](ButtonManager& m) { return m.shop_slots_label(); }, {233, 412}, {49, 9}, {176, 16}, 3, {}},
};

// Compares both the stored values and the sprite built from them, since either could be off alone.
// The positions are listed and not computed because the spacing is uneven: shop frames 0 and 2 are
// 214 apart, 2 and 3 only 106.
TEST_F(Widgets, FactoriesPlaceCutAndGroupTheirWidgets) {
    for (const auto& p : PLACEMENTS) {
        // Adds the row's name to a failure message, as the same checks run for all rows.
        SCOPED_TRACE(p.factory);
        auto widget = p.make(manager);
        EXPECT_EQ(widget->position, p.position);
        EXPECT_EQ(widget->size, p.size);
        EXPECT_EQ(widget->normal_frame, p.frame);
        EXPECT_EQ(widget->set, p.set);
        EXPECT_EQ(widget->extra_left, p.reach.left);
        EXPECT_EQ(widget->extra_right, p.reach.right);
        EXPECT_EQ(widget->extra_bottom, p.reach.bottom);
        EXPECT_EQ(widget->extra_top, p.reach.top);
        // Fatal, because the lines below use the sprite. A failure here ends the whole test and
        // the remaining rows are not checked.
        ASSERT_TRUE(widget->sprite);
        EXPECT_EQ(widget->sprite->getParent(), &node);
        EXPECT_EQ(widget->sprite->getPosition(), p.position);
        // The rectangle on the sprite is what gets drawn, so this shows that the frame and size
        // really reached the picture.
        auto rect = widget->sprite->getTextureRect();
        EXPECT_EQ((Vec2f{rect.x, rect.y}), p.frame);
        EXPECT_EQ((Vec2f{rect.width, rect.height}), p.size);
    }
}

TEST_F(Widgets, SelectedShopFrameIsLargerAndTintedTheOtherWayRound) {
    // Must be set before the frames are made, because size, cut and tint are decided at creation.
    node.shop.selected_offer = 1;
    auto selected = manager.shop_frame_button(1);
    auto other = manager.shop_frame_button(2);
    // One pixel more on each side than the plain frame: 97 by 91 grows to 99 by 93, and the cut
    // starts at 126, 151 instead of 127, 152.
    EXPECT_EQ(selected->size, (Vec2f{99, 93}));
    EXPECT_EQ(selected->normal_frame, (Vec2f{126, 151}));
    EXPECT_EQ(selected->sprite->getColor(), (Color3B{180, 76, 76}));
    // The two tints trade places: the selected frame rests in red and turns white under the
    // finger, the others do the opposite.
    EXPECT_EQ(selected->hover_colour, WHITE);
    EXPECT_EQ(other->sprite->getColor(), WHITE);
    EXPECT_EQ(other->hover_colour, (Color3B{180, 76, 76}));
}

TEST_F(Widgets, RepairOfAShipWithoutDamageIsCreatedDisabledAndGreyAndOnlyTheOwnShipSwitchesMode) {
    // The repair button reads the damage from the shown ship while it is being created, so the
    // ship is in place first.
    node.shop.shown_ship = std::make_shared<Ship>();
    node.shop.shown_ship->max_hp = 200;
    node.shop.shown_ship->hp = 200;
    auto full = manager.shop_hp_button(100, 1);
    // The caller asked for an enabled button, but with hp equal to max_hp there is nothing to
    // repair and that wins.
    EXPECT_EQ(full->enabled, 0);
    EXPECT_EQ(full->sprite->getColor(), GREY);

    // A single missing point is enough to enable it, and an earlier button does not change by
    // itself, so a new one is made.
    node.shop.shown_ship->hp = 199;
    auto damaged = manager.shop_hp_button(100, 1);
    EXPECT_EQ(damaged->enabled, 1);
    EXPECT_EQ(damaged->sprite->getColor(), WHITE);
    // Damage alone does not enable the button; the caller's 0 still holds.
    EXPECT_EQ(manager.shop_hp_button(100, 0)->enabled, 0);

    node.shop.shown_ship->stagger = 1;
    // The shown ship is not yet the level's player, so it counts as an offer. The button still
    // shows the ship's firing mode through its frame but cannot be used.
    auto offer_mode = manager.shop_mode_button();
    EXPECT_EQ(offer_mode->enabled, 0);
    EXPECT_EQ(offer_mode->normal_frame, (Vec2f{360, 384}));
    // Makes the shown ship the player's own, the only change between the disabled button and the
    // enabled one.
    node.level->player = node.shop.shown_ship;
    EXPECT_EQ(manager.shop_mode_button()->enabled, 1);
}

TEST_F(Widgets, DisabledVideoOfferHasNoActionAndNeverReacts) {
    auto offer = manager.watch_ad_button(0);
    // The factory only returns the widget. Until it is added to the list it receives no touches,
    // and the checks below would pass for the wrong reason.
    node.buttons.push_back(offer);
    EXPECT_EQ(offer->enabled, 0);
    EXPECT_FALSE(offer->action);
    EXPECT_EQ(offer->sprite->getColor(), WHITE);  // untinted, though disabled
    game.session.platform.touchBegan({235, 550});
    EXPECT_EQ(offer->highlighted, 0);
    game.session.platform.touchEnded({235, 550});
    EXPECT_TRUE(game.session.platform.ads->shown.empty());

    // The disabled offer stays in front of the list at the same place, so this also shows that it
    // does not swallow the tap meant for the enabled one.
    node.buttons.push_back(manager.watch_ad_button(1));
    game.session.tap(235, 550);
    EXPECT_EQ(game.session.platform.ads->shown, (std::vector<std::string>{"placement-1"}));
    // The tap both requests the video and leaves a count of 1 in the settings.
    EXPECT_EQ(game.session.platform.settings->getInt("watches"), 1);
}

TEST_F(Widgets, ClearingTheVolumeGroupHidesTheOldSwitchAndTheNewOneTakesTheClicks) {
    node.buttons.push_back(manager.volume_button());
    // Keeps hold of the first switch, so that its state can be examined after the tap has put
    // another in its place.
    auto old_switch = node.buttons.back();
    game.session.tap(64, 64);
    EXPECT_EQ(old_switch->cleared, 1);
    EXPECT_EQ(old_switch->sprite->getPosition(), (Vec2f{-9999, -9999}));
    ASSERT_EQ(node.buttons.size(), 2u);  // hidden, not removed
    EXPECT_EQ(node.buttons.front(), old_switch);
    EXPECT_EQ(node.overlays.volume, 2);

    // Two switches now share this spot and the hidden one is first in the list. The volume moves
    // on by exactly one, from 2 to 3, so only the live switch reacted.
    game.session.tap(64, 64);
    EXPECT_EQ(node.overlays.volume, 3);
    // A tap adds one switch and removes none, so the list goes from 1 to 2 to 3 until the screen
    // is cleared.
    EXPECT_EQ(node.buttons.size(), 3u);
    EXPECT_EQ(game.live(99)->normal_frame, (Vec2f{224, 280}));
}

}  // namespace
