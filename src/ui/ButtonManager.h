#pragma once

class LevelNode;

// Makes every on-screen widget and holds their click actions.
class ButtonManager {
public:
    LevelNode* scene = nullptr;

    void init(LevelNode* scene);
};
