#pragma once
#include "ui/Button.h"

// A caption picture from the sheet: a Button without an action.
class Element : public Button {
public:
    void quick_init(Vec2f position, Vec2f frame, Vec2f size, int, bool);
    void init(const std::shared_ptr<Level>& level);
};
