#pragma once
// A small player for the headless game: it taps through the menus and, during play, drags the
// ship with one finger like a person would, lining up under enemies and sidestepping bullets,
// and in the shop it repairs and upgrades before flying on. It touches through the engine's event
// dispatcher, so it plays on any backend.
#include <vector>

#include "engine/Math.h"

class Level;
class LevelNode;

class SimBot {
public:
    explicit SimBot(LevelNode& node);
    // Gives this frame's input; call once before each step.
    void act();
    void release();

private:
    void play();
    void shop();
    float choose_x() const;
    struct Threat {
        float x, above, reach;
    };
    static void touch_began(engine::Vec2f p);
    static void touch_moved(engine::Vec2f p);
    static void touch_ended(engine::Vec2f p);
    static void tap(engine::Vec2f p);
    void gather_threats(std::vector<Threat>* bullets, std::vector<Threat>* enemies) const;
    static float danger_at(float x, const std::vector<Threat>& bullets, const std::vector<Threat>& enemies);

    LevelNode& node_;
    Level& level_;
    bool touching_ = false;
    engine::Vec2f finger_;
    int wait_ = 0;  // frames before the next menu tap, so screens settle
    int shop_visits_ = 0;  // taps made in the current shop
};
