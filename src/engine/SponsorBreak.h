#pragma once
// Our own rewarded video for machines with no ad network: a full-screen card (the game's text,
// a title and a countdown) over the running scene for a fixed number of frames. A card that
// runs out reports Closed and a successful reward; one closed early (its close button, Escape
// or Back) reports Closed and a failed reward. While it is up it takes every touch and key, so
// nothing reaches the game beneath it.
#include <functional>
#include <memory>
#include <string>

#include "engine/Ads.h"
#include "engine/Events.h"

namespace engine {

class Label;
class Node;
class Sprite;

class SponsorBreak : public AdsPlugin {
public:
    static constexpr int kFrames = 5 * 60;  // five seconds of 1/60 s steps
    static constexpr float kRewardAmount = 1.0f;
    // The close button's box, in design units (centre and half size).
    static constexpr Vec2f kClosePosition{432, 752};
    static constexpr float kCloseHalfSize = 28;

    struct Fonts {
        std::string title;
        std::string text;
    };
    explicit SponsorBreak(Fonts fonts);
    ~SponsorBreak() override;

    void init() override;
    void setListener(AdsListener* listener) override { listener_ = listener; }
    void setCardText(const std::string& text) override { card_text_ = text; }
    void show(const std::string& placement) override;

    bool showing() const { return card_ != nullptr; }
    int framesLeft() const { return frames_left_; }
    const std::shared_ptr<Node>& card() const { return card_; }

private:
    class Card;
    void tick();
    void onInput(const InputEvent& event);
    void finish(bool watched);
    void build();
    void updateCountdown();

    Fonts fonts_;
    AdsListener* listener_ = nullptr;
    std::string card_text_;
    std::string placement_;
    std::shared_ptr<Node> card_;
    std::shared_ptr<Label> countdown_;
    std::function<void(const InputEvent&)> outer_interceptor_;  // a replay being watched, say
    int frames_left_ = 0;
    bool announced_ = false;
    bool close_pressed_ = false;
};

}  // namespace engine
