#pragma once
#include <memory>

#include "engine/Node.h"

namespace engine {

// The root of what the director shows. Its content size is the design resolution.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();
};

// A container that receives the frame tick and input through listeners it registers.
// init() is the initialisation handler a game layer overrides; false means it failed.
class Layer : public Node {
public:
    virtual bool init();
};

}  // namespace engine
