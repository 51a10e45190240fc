// Every test runs with the gameplay stream locked inside cosmetic code, so a gameplay draw
// from particles, stars, shake or explosion looks aborts the test that made it.
#include <gtest/gtest.h>

#include "world/DRandom.h"

namespace {

struct LockedGameplayStream : ::testing::Environment {
    void SetUp() override { DRandom::getInstance()->lock_gameplay_in_cosmetic_code(true); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new LockedGameplayStream);

}  // namespace
