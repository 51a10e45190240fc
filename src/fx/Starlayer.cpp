/*
 * Scatters a layer's stars at random over the field and passes each tick on to them.
 */
#include "fx/Starlayer.h"

#include "engine/Log.h"
#include "fx/Star.h"
#include "fx/Starmap.h"
#include "world/DRandom.h"

// self is the owning pointer to this same layer, handed in because the stars need it for their
// weak back reference.
void Starlayer::init(const std::shared_ptr<Starmap>& starmap_, const std::shared_ptr<Starlayer>& self) {
    stars.clear();
    starmap = starmap_;
    auto random = DRandom::getInstance();
    for (int i = 0; i < starmap_->stars_per_layer; ++i) {
        auto star = std::make_shared<Star>();
        star->init(self);
        // Separate statements fix the order of the draws, x before y.
        int x = random->getIRand(0, 480);
        int y = random->getIRand(0, 800);
        star->position = Vec2f(static_cast<float>(x), static_cast<float>(y));
        stars.push_back(star);
    }
    engine::out() << "Made " << stars.size() << " stars" << std::endl;
}

void Starlayer::tick(float dt) {
    for (auto& star : stars) star->tick(dt);
}
