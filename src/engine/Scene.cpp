/*
 * Gives scenes and layers the director's design resolution as content size; an overriding init()
 * gets it only by calling Layer::init().
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

std::shared_ptr<Scene> Scene::create() {
    auto scene = std::make_shared<Scene>();
    scene->setContentSize(Director::instance().getDesignResolution());
    return scene;
}

bool Layer::init() {
    setContentSize(Director::instance().getDesignResolution());
    return true;
}

}  // namespace engine
