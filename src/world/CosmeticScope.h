#pragma once
#include "world/DRandom.h"

// Marks cosmetic code (particles, stars, shake, explosion looks) while it lives. Such code
// draws only from the cosmetic stream; with the gameplay stream locked, a gameplay draw inside
// it aborts and names the function that drew.
class CosmeticScope {
public:
    CosmeticScope() : random_(DRandom::getInstance()) { ++random_->cosmetic_depth_; }
    ~CosmeticScope() { --random_->cosmetic_depth_; }
    CosmeticScope(const CosmeticScope&) = delete;
    CosmeticScope& operator=(const CosmeticScope&) = delete;

private:
    DRandom* random_;
};
