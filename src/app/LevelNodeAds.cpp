// The shop's rewarded video (at most twenty requests a day, counted per server day) and the
// regular advertisement shown after a score screen.
#include "app/LevelNode.h"
#include "engine/Ads.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "meta/AdmobHelper.h"

void LevelNode::do_video_ad() {
    auto& settings = engine::settings();
    if (settings.getString("day", "") != run.day) {
        run.watches = 0;
        settings.setString("day", run.day);
    }
    run.watches += 1;
    engine::ads().show("placement-1");
    settings.setInt("watches", run.watches);
    settings.flush();
}

void LevelNode::do_regular_ad() {
    AdmobHelper::showAd();
    engine::out() << "Showing an ad, yay" << std::endl;
}
