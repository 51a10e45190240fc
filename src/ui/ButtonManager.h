#pragma once
#include <memory>

class Button;
class LevelNode;

// Makes every on-screen widget and holds their click actions.
class ButtonManager {
public:
    LevelNode* scene = nullptr;

    void init(LevelNode* scene);

    // the ways a run begins and the shared continue action
    void new_game();
    void daily_challenge();
    void handle_continue();

    // widget factories
    std::shared_ptr<Button> continue_button(int y);
};
