#pragma once
// The wall clock, read only where a seed comes from it. It lives with the platform's services;
// a simulation or a test may replace it, so it replays the same seeds every time.
#include <cstdint>
#include <functional>

namespace engine {

// Seconds since the epoch (time(NULL) unless replaced).
int64_t wallClockSeconds();
// A seed from the finest clock there is: the real clock's nanoseconds, or the replaced clock's
// value, so a simulation or a test that replaces the clock launches the same way every time.
uint32_t clockSeed();
// Replaces the clock; an empty function restores the real one.
void setWallClock(std::function<int64_t()> clock);

}  // namespace engine
