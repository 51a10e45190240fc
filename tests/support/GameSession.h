#pragma once
// The whole game on the headless backend, launched and on its main menu.
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "app/LevelNode.h"
#include "engine/Sprite.h"
#include "support/Session.h"
#include "ui/Button.h"
#include "world/Level.h"

namespace support {

struct GameSession {
    Session session;
    GameApplication app;

    explicit GameSession(std::shared_ptr<engine::Settings> settings = nullptr) : session(std::move(settings)) {
        launched = session.launch(app);
        session.frames(1);
    }

    LevelNode& node() const { return *app.node(); }
    int state() const { return node().state(); }
    std::string panel() const { return node().hud.panel->getTexture()->name(); }

    // The live (not cleared) widget of a group that was created last, or null.
    std::shared_ptr<Button> live(int set) const {
        std::shared_ptr<Button> found;
        for (auto& button : node().buttons)
            if (button->set == set && !button->cleared) found = button;
        return found;
    }

    bool launched = false;
};

}  // namespace support
