/*
 * Both readers consult the platform's clock function on every call and fall back to system time
 * when it is empty, so a replacement takes effect immediately.
 */
#include "engine/Clock.h"

#include <chrono>
#include <ctime>

#include "engine/Platform.h"

namespace engine {

int64_t wallClockSeconds() {
    auto& clock = platform().clock;
    return clock ? clock() : static_cast<int64_t>(time(nullptr));
}

uint32_t clockSeed() {
    if (auto& clock = platform().clock) return static_cast<uint32_t>(clock());
    auto nanoseconds = std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    // Keeps the low 32 bits, the fastest-changing ones.
    return static_cast<uint32_t>(nanoseconds);
}

void setWallClock(std::function<int64_t()> clock) { platform().clock = std::move(clock); }

}  // namespace engine
