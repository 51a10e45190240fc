#pragma once
// An ad plug-in that shows nothing and never calls back.
#include "engine/Ads.h"

namespace engine {

class SilentAds : public AdsPlugin {
public:
    void init() override {}
    void setListener(AdsListener*) override {}
    void show(const std::string&) override {}
};

}  // namespace engine
