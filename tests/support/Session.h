#pragma once
// A player's session with any engine::Application on the headless backend:
// launch, let frames pass, tap and hold in design units, press keys, then look at the scene.
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/DrawList.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/headless/Headless.h"

namespace support {

class Session {
public:
    // Search paths: the repository's assets first, then its root (so "data/weapons.json" resolves).
    explicit Session(std::shared_ptr<engine::Settings> settings = nullptr);
    ~Session();

    bool launch(engine::Application& app);
    void frames(int n);
    void tap(float x, float y);
    // Touch down at (x, y), keep it there for `frames` steps (one move per step), lift it.
    void hold(float x, float y, int frames);
    // Touch down at `from`, slide to `to` over `frames` steps, lift it there.
    void drag(engine::Vec2f from, engine::Vec2f to, int frames);
    void press(engine::KeyCode key);  // pressed and released between two frames

    // The running scene, walked in drawing order (invisible nodes included).
    std::vector<engine::Node*> nodes() const;
    std::vector<engine::Sprite*> sprites(const std::string& texture_name_part) const;
    std::vector<engine::Label*> labels(const std::string& text) const;
    engine::Label* label(const std::string& text) const;  // first label showing exactly `text`, or null
    static engine::Vec2f worldPosition(const engine::Node* node);
    static engine::Rect worldBoundingBox(const engine::Node* node);
    // What the current frame draws.
    engine::DrawList drawList() const;
    // Whether any platform-log line so far contains `part`; everything printed to standard output.
    bool logged(const std::string& part) const;
    std::string printed() const { return platform.printed(); }

    engine::headless::HeadlessPlatform platform;
};

}  // namespace support
