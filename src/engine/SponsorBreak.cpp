/*
 * Puts a timed card over the running scene and reports the outcome to the ad listener. show()
 * builds the card, adds it to the scene and takes over input; the card's update() then drives
 * tick(), which counts frames down to finish(). A close press or key gets to finish() through
 * onInput() instead. A non-null card_ marks a break in progress, and finish() clears it before
 * calling the listener, so show() is accepted again by then.
 */
#include "engine/SponsorBreak.h"

#include <cstdint>
#include <vector>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace engine {

namespace {
const char* kAdId = "sponsor-break";
constexpr int kCardZ = 1 << 20;  // above anything the game draws

// Stretches a one-pixel white texture, so the scale factors are simply the wanted width and
// height, and the white base lets the tint decide the colour.
std::shared_ptr<Sprite> block(Color3B colour, Vec2f centre, Size size) {
    static const std::vector<uint8_t> white{255, 255, 255, 255};
    auto sprite = Sprite::createWithTexture(Texture::fromRGBA(white, 1, 1));
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setPosition(centre);
    sprite->setScale(size.width, size.height);
    sprite->setColor(colour);
    return sprite;
}

std::shared_ptr<Label> text(const std::string& font, const std::string& line, Vec2f centre, float width,
                            Color3B colour) {
    auto label = Label::createWithBMFont(font, line, TextHAlignment::Center, static_cast<int>(width));
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(centre);
    label->setColor(colour);
    return label;
}

// Tests the same square that build() draws for the close block, edges included.
bool inCloseBox(Vec2f p) {
    Vec2f c = SponsorBreak::kClosePosition;
    float h = SponsorBreak::kCloseHalfSize;
    return p.x >= c.x - h && p.x <= c.x + h && p.y >= c.y - h && p.y <= c.y + h;
}
}  // namespace

// The card's node ticks the break once per frame, on the director's fixed step.
class SponsorBreak::Card : public Node {
public:
    explicit Card(SponsorBreak* owner) : owner(owner) {}
    void update(float) override {
        auto self = shared_from_this();  // the break may take this card down from inside its tick
        if (owner) owner->tick();
    }
    // Cleared by finish() and by the break's destructor, so a card that someone else still holds
    // stops calling back.
    SponsorBreak* owner;
};

SponsorBreak::SponsorBreak(Fonts fonts) : fonts_(std::move(fonts)) {}

// A break destroyed while its card is up takes the card down and hands input back, but unlike
// finish() it tells the listener nothing.
SponsorBreak::~SponsorBreak() {
    if (!card_) return;
    static_cast<Card*>(card_.get())->owner = nullptr;
    card_->removeFromParent();
    Director::instance().getEventDispatcher().setInterceptor(std::move(outer_interceptor_));
}

void SponsorBreak::init() { log("ads: sponsor break ready (no ad network)"); }

void SponsorBreak::show(const std::string& placement) {
    const auto& scene = Director::instance().getRunningScene();
    // A refused request is only logged; the listener gets no call for it.
    if (card_ || !scene) {
        log("ads: placement '%s' not shown (%s)", placement.c_str(), card_ ? "a break is up" : "no scene");
        return;
    }
    log("ads: sponsor break for placement '%s'", placement.c_str());
    placement_ = placement;
    frames_left_ = kFrames;
    announced_ = false;
    close_pressed_ = false;
    // Needs frames_left_ set already, because build() writes the first countdown text.
    build();
    scene->addChild(card_, kCardZ);
    card_->scheduleUpdate();

    EventDispatcher& events = Director::instance().getEventDispatcher();
    // a touch the game still holds ends here, or the game would wait for it forever
    if (events.touchActive()) events.deliver({InputEvent::Kind::TouchCancelled, 0, {}, KeyCode::None});
    // Saved so that finish() or the destructor can put it back. The cancel above has to go out
    // before the swap, or it would land in onInput() instead of the game.
    outer_interceptor_ = events.interceptor();
    events.setInterceptor([this](const InputEvent& event) { onInput(event); });
}

void SponsorBreak::build() {
    Size design = Director::instance().getDesignResolution();
    float cx = design.width / 2;
    auto card = std::make_shared<Card>(this);
    card->setContentSize(design);
    card->addChild(block({12, 16, 40}, {cx, design.height / 2}, design));
    card->addChild(block({70, 200, 255}, {cx, design.height - 120}, {design.width - 60, 4}));
    card->addChild(text(fonts_.title, "SPONSOR BREAK", {cx, design.height - 96}, design.width - 40, {255, 220, 90}));
    card->addChild(
        text(fonts_.text, "A WORD FROM HALCYRA", {cx, design.height - 150}, design.width - 40, {170, 190, 230}));
    card->addChild(text(fonts_.title, card_text_, {cx, design.height / 2 + 40}, design.width - 60, {255, 255, 255}));
    card->addChild(block({70, 200, 255}, {cx, 250}, {design.width - 60, 4}));
    countdown_ = text(fonts_.title, "", {cx, 190}, design.width - 40, {255, 220, 90});
    card->addChild(countdown_);
    card->addChild(text(fonts_.text, "ESC OR X: CLOSE, NO REWARD", {cx, 80}, design.width - 40, {170, 190, 230}));
    card->addChild(block({200, 60, 60}, kClosePosition, {2 * kCloseHalfSize, 2 * kCloseHalfSize}));
    card->addChild(text(fonts_.title, "X", kClosePosition, 0, {255, 255, 255}));
    card_ = card;
    updateCountdown();
}

void SponsorBreak::updateCountdown() {
    // Rounds up, so 61 frames read as 2, and 60 down to 1 read as 1; the text does not show 0
    // while the break runs.
    int seconds = (frames_left_ + 59) / 60;
    countdown_->setString("REWARD IN\n" + std::to_string(seconds));
}

void SponsorBreak::tick() {
    // Shown is reported from the first tick, not from show(), so the caller of show() has its card
    // in place before the listener hears about it.
    if (!announced_) {
        announced_ = true;
        if (listener_) listener_->onAdAction(kAdId, placement_, AdActionType::Shown);
    }
    // Returns without touching the countdown, since finish() has released that label.
    if (--frames_left_ <= 0) return finish(true);
    updateCountdown();
}

void SponsorBreak::onInput(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::TouchBegan:
        // A press closes the break only if it both begins and ends in the box; sliding off before
        // letting go keeps the break running.
        close_pressed_ = inCloseBox(event.point);
        break;
    case InputEvent::Kind::TouchEnded:
        if (close_pressed_ && inCloseBox(event.point)) finish(false);
        close_pressed_ = false;
        break;
    case InputEvent::Kind::KeyReleased:
        // on release: the game acts on Back's release, and that release must not reach it
        if (event.key == KeyCode::Escape || event.key == KeyCode::Back) finish(false);
        break;
    default:
        break;
    }
}

void SponsorBreak::finish(bool watched) {
    log("ads: sponsor break for '%s' %s", placement_.c_str(), watched ? "watched" : "closed early");
    Director::instance().getEventDispatcher().setInterceptor(std::move(outer_interceptor_));
    // Moving from a std::function leaves its state unspecified, so it is emptied explicitly.
    outer_interceptor_ = nullptr;
    static_cast<Card*>(card_.get())->owner = nullptr;
    card_->removeFromParent();
    card_.reset();
    countdown_.reset();
    // Copied because the listener may call show() from the Closed call, which overwrites
    // placement_ before the reward call is made.
    std::string placement = placement_;
    if (!listener_) return;
    listener_->onAdAction(kAdId, placement, AdActionType::Closed);
    // Sent after Closed in both outcomes: an early close still gets this call, with amount 0 and
    // false.
    listener_->onRewardAction(kAdId, placement, watched ? kRewardAmount : 0.0f, watched);
}

}  // namespace engine
