#pragma once
// The shop between stages: the offered ships, the one examined and its preview copy, the
// selections and the rewarded-video offer.
#include <memory>
#include <vector>

class Ship;

struct ShopState {
    static constexpr int kNewOffersPrice = 500;
    int shop_mode = 0;
    std::shared_ptr<Ship> shown_ship;
    std::shared_ptr<Ship> preview_ship;
    int selected_offer = -1;
    std::vector<std::shared_ptr<Ship>> offers;
    // the offers of a run continued in the shop, taken by the shop's first opening
    std::vector<std::shared_ptr<Ship>> restored_offers;
    int selected_slot = -1;
    int mounted_type = -1;
    int browsed_type = -1;
    bool video_offer = true;
};
