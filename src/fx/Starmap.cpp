/*
 * Builds the backdrop's layers and ticks them, both inside a CosmeticScope and both leading to
 * draws from DRandom.
 */
#include "fx/Starmap.h"

#include "fx/Starlayer.h"
#include "world/CosmeticScope.h"
#include "world/DRandom.h"

void Starmap::init(const std::shared_ptr<Level>& level_) {
    CosmeticScope cosmetic;
    level = level_;
    layers.clear();
    // Needs the map to be owned by a shared_ptr already.
    auto self = shared_from_this();
    for (int i = 0; i < layer_count; ++i) {
        auto layer = std::make_shared<Starlayer>();
        layer->direction = Vec2f(0, -1);
        // Whole-number division leaves two speeds: a draw of 4 gives 19 / 10 = 1, a draw of 5
        // gives 2.
        layer->speed = static_cast<float>((DRandom::getInstance()->getIRand(0, 10) + 15) / 10);
        layer->init(self, layer);
        layers.push_back(layer);
    }
}

void Starmap::tick(float dt) {
    CosmeticScope cosmetic;
    for (auto& layer : layers) layer->tick(dt);
}
