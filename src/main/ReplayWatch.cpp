/*
 * Plays a recorded run in the window under the control of a small button bar. Each shown frame,
 * frame() turns the bar's state into a number of steps, runs step() that often and refreshes the
 * bar. Input goes through control(), which mostly sets flags for the next frame() to read, so the
 * world is never stepped from inside an input event. The first frame() also builds the bar and
 * starts the player.
 */
#include "main/ReplayWatch.h"

#include <algorithm>

#include "app/LevelNode.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "world/Level.h"

namespace {
// Speeds serve as their own action codes, 1, 2, 4 and 8, so these three must avoid them.
constexpr int kPause = 0, kOneFrame = 9, kNextWave = 10;
constexpr int kSkipStepsPerFrame = 120;  // a skip runs at 120x until the wave begins
const char* kFont = "fonts/pressstart-small.fnt";
}  // namespace

ReplayWatch::ReplayWatch(const replay::Replay& replay, int speed) : player_(replay), speed_(speed) {}

ReplayWatch::~ReplayWatch() {
    // The interceptor holds this, so it must go before the object does. A watch that was never
    // attached leaves the dispatcher alone.
    if (attached_) engine::Director::instance().getEventDispatcher().setInterceptor(nullptr);
}

void ReplayWatch::attach() {
    attached_ = true;
    engine::Director::instance().getEventDispatcher().setInterceptor(
        [this](const engine::InputEvent& event) { control(event); });
}

void ReplayWatch::build_bar() {
    auto scene = engine::Director::instance().getRunningScene();
    // Without a scene there is no bar, and update_bar returns early; the replay still plays.
    if (!scene) return;
    bar_ = engine::Node::create();
    const uint8_t shade[4] = {0, 0, 0, 190};
    // One dark pixel, stretched by the scale below; the corner anchor makes it grow up and right
    // from the origin.
    auto back = engine::Sprite::createWithTexture(engine::Texture::fromRGBA(shade, 1, 1));
    back->setAnchorPoint({0, 0});
    back->setScale(480, 52);  // the bar's strip, over the bottom of the field
    bar_->addChild(back);
    struct BarButton {
        const char* text;
        float x;
        int action;
    };
    // The pause button must stay first, since update_bar changes the text of buttons_.front().
    for (BarButton button :
         {BarButton{"PAUSE", 40, kPause}, BarButton{"1X", 118, 1}, BarButton{"2X", 164, 2}, BarButton{"4X", 210, 4},
          BarButton{"8X", 256, 8}, BarButton{"FRAME", 330, kOneFrame}, BarButton{"WAVE+", 428, kNextWave}}) {
        auto label = engine::Label::createWithBMFont(kFont, button.text, engine::TextHAlignment::Center);
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(button.x, 36);
        bar_->addChild(label);
        buttons_.push_back({label, button.action});
    }
    status_ = engine::Label::createWithBMFont(kFont, "", engine::TextHAlignment::Center);
    status_->setAnchorPoint({0.5f, 0.5f});
    status_->setPosition(240, 14);
    bar_->addChild(status_);
    scene->addChild(bar_, 5000);
}

void ReplayWatch::frame(LevelNode& node) {
    if (!started_) {
        started_ = true;
        build_bar();
        // Any error text ends the watch at once: no step runs and the bar shows CANNOT PLAY.
        error_ = player_.start(node);
        ended_ = !error_.empty();
    }
    // While paused, a frame runs one step if FRAME was pressed and none otherwise. A skip
    // overrides both the pause and the speed.
    int steps = paused_ ? (step_once_ ? 1 : 0) : speed_;
    if (skip_to_wave_ >= 0) steps = kSkipStepsPerFrame;
    step_once_ = false;
    for (int i = 0; i < steps && !ended_; ++i) {
        step(node);
        // Tested after every step, so the skip stops where the wave begins and not at the end of
        // the batch of 120.
        if (skip_to_wave_ >= 0 && node.level->wave_id >= skip_to_wave_) {
            skip_to_wave_ = -1;
            break;
        }
    }
    // after a game over its screen stays alive, without input; a run that was cut or saved
    // stops on its last recorded frame, as the world would go on without the player's hand
    if (ended_ && player_.replay().result.reason == replay::EndReason::GameOver) engine::Director::instance().step();
    update_bar(node);
}

void ReplayWatch::step(LevelNode& node) {
    auto& recorded = player_.replay().result;
    // The recorded input goes in before the director steps, and the player's frame count moves on
    // after it; another order would shift input against the world.
    player_.deliver(node);
    if (player_.finished() && recorded.reason != replay::EndReason::GameOver) {
        ended_ = true;
        return;
    }
    engine::Director::instance().step();
    player_.advance();
    // The last recorded frame is still played: with end_frame 100, the run ends when the count
    // reaches 101.
    ended_ = player_.frame() > recorded.end_frame;
}

void ReplayWatch::update_bar(const LevelNode& node) {
    if (!bar_) return;
    for (auto& button : buttons_) {
        bool lit = button.action == kPause ? paused_ : button.action == speed_ && !paused_;
        button.label->setColor(lit ? engine::Color3B{255, 220, 40} : engine::Color3B{200, 200, 200});
    }
    buttons_.front().label->setString(paused_ ? "PLAY" : "PAUSE");
    auto& recorded = player_.replay().result;
    std::string text = error_.empty()
                           ? "FRAME " + std::to_string(std::min(player_.frame(), recorded.end_frame)) + "/" +
                                 std::to_string(recorded.end_frame) + "  WAVE " + std::to_string(node.level->wave_id)
                           : "CANNOT PLAY";
    if (ended_ && error_.empty()) text += "  END";
    status_->setString(text);
    // Kept for control(), which has no node to ask when a skip is requested.
    wave_ = node.level->wave_id;
}

void ReplayWatch::control(const engine::InputEvent& event) {
    using Kind = engine::InputEvent::Kind;
    int action = -1;
    if (event.kind == Kind::TouchEnded) {
        for (auto& button : buttons_) {
            auto box = button.label->getBoundingBox();
            // a little room around the letters
            if (event.point.x >= box.x - 8 && event.point.x <= box.x + box.width + 8 && event.point.y >= box.y - 8 &&
                event.point.y <= box.y + box.height + 8)
                action = button.action;
        }
    } else if (event.kind == Kind::KeyPressed) {
        switch (event.key) {
        case engine::KeyCode::Space:
            action = kPause;
            break;
        case engine::KeyCode::Num1:
        case engine::KeyCode::Num2:
        case engine::KeyCode::Num3:
        case engine::KeyCode::Num4:
            // Needs the four key codes to be consecutive: Num3 is 2 past Num1, and 1 << 2 is speed
            // 4.
            action = 1 << (static_cast<int>(event.key) - static_cast<int>(engine::KeyCode::Num1));
            break;
        case engine::KeyCode::RightArrow:
            action = kOneFrame;
            break;
        case engine::KeyCode::W:
            action = kNextWave;
            break;
        case engine::KeyCode::Escape:
        case engine::KeyCode::Back:
            on_leave ? on_leave() : engine::Director::instance().end();
            break;
        default:
            break;
        }
    }
    if (action == kPause) {
        paused_ = !paused_;
    } else if (action == kOneFrame) {
        // Asking for a single frame also pauses a running replay, so it stops after that step.
        paused_ = true;
        step_once_ = true;
    } else if (action == kNextWave) {
        // Counts from the wave last shown, so pressing again before the next frame does not skip
        // further. Pause or a new speed does not cancel the skip; they apply once it lands.
        skip_to_wave_ = wave_ + 1;
    } else if (action > 0) {
        speed_ = action;
        paused_ = false;
    }
}
