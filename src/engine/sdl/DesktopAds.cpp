/*
 * Imitates an ad plug-in with a list of pending videos: show() only queues a placement, and
 * update() later sends its notifications. It relies on being called regularly with a clock that
 * does not go negative, since a negative end time marks a video not yet started.
 */
#include "engine/sdl/DesktopAds.h"

#include "engine/Log.h"

namespace engine::sdl {

namespace {
const char* kAdId = "desktop";
}

void DesktopAds::init() { log("ads: desktop stand-in ready (no network)"); }

void DesktopAds::show(const std::string& placement) {
    log("ads: showing placement '%s'", placement.c_str());
    videos_.push_back({placement});
}

void DesktopAds::update(double now) {
    // Notifications go out between frames, never from inside the game's own call to show().
    for (size_t i = 0; i < videos_.size();) {
        Video& video = videos_[i];
        if (video.ends < 0) {
            // A video first seen at 10.0 ends at 12.0.
            video.ends = now + kVideoSeconds;
            if (listener_) listener_->onAdAction(kAdId, video.placement, AdActionType::Shown);
            ++i;
        } else if (now >= video.ends) {
            // Copied because erasing the entry invalidates `video`, and the listener still needs
            // the name.
            std::string placement = video.placement;
            videos_.erase(videos_.begin() + static_cast<long>(i));
            log("ads: placement '%s' watched", placement.c_str());
            if (listener_) {
                listener_->onAdAction(kAdId, placement, AdActionType::Closed);
                listener_->onRewardAction(kAdId, placement, kRewardAmount, true);
            }
        } else {
            ++i;
        }
    }
}

}  // namespace engine::sdl
