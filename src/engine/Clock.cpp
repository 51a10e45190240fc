#include "engine/Clock.h"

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

void setWallClock(std::function<int64_t()> clock) {
    clock_override() = std::move(clock);
}

}  // namespace engine
