#include "ui/ButtonManager.h"

void ButtonManager::init(LevelNode* scene_) {
    scene = scene_;
}
