#include "engine/Clock.h"

#include <chrono>
#include <ctime>

namespace engine {

static std::function<int64_t()>& clock_override() {
    static std::function<int64_t()> clock;
    return clock;
}

int64_t wallClockSeconds() {
    auto& clock = clock_override();
    return clock ? clock() : static_cast<int64_t>(time(nullptr));
}

uint32_t clockSeed() {
    if (auto& clock = clock_override()) return static_cast<uint32_t>(clock());
    auto nanoseconds = std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    return static_cast<uint32_t>(nanoseconds);
}

void setWallClock(std::function<int64_t()> clock) { clock_override() = std::move(clock); }

}  // namespace engine
