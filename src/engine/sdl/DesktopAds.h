#pragma once
// Advertising on the desktop: no network, just the notifications a real plug-in would send,
// so the game's reward path runs. A shown placement reports Shown at once and, about two
// seconds later, Closed and a successful reward.
#include <string>
#include <vector>

#include "engine/Ads.h"

namespace engine::sdl {

class DesktopAds : public AdsPlugin {
public:
    static constexpr double kVideoSeconds = 2.0;
    static constexpr float kRewardAmount = 1.0f;

    void init() override;
    void setListener(AdsListener* listener) override { listener_ = listener; }
    void show(const std::string& placement) override;
    // Called once per frame on the main thread with the wall clock in seconds.
    void update(double now_seconds);
    bool pending() const { return !videos_.empty(); }

private:
    struct Video {
        std::string placement;
        double ends = -1;  // set on the first update after show()
    };
    AdsListener* listener_ = nullptr;
    std::vector<Video> videos_;
};

}  // namespace engine::sdl
