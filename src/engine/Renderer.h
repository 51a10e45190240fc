#pragma once
// What draws a frame's DrawList on a screen: the desktop backend's. The headless backend has
// none; its tests read the DrawList itself.
#include <cstdint>
#include <vector>

#include "engine/DrawList.h"

namespace engine {

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void clear() = 0;
    virtual void draw(const DrawList& list) = 0;
    // What the screen shows now as RGBA rows, top row first; false when it cannot be read.
    virtual bool readPixels(std::vector<uint8_t>* rgba, int* width, int* height) const = 0;
};

}  // namespace engine
