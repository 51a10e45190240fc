// The shop's rewarded video (at most twenty requests a day, counted per server day) and the
// regular advertisement shown after a score screen.
#include "app/LevelNode.h"
#include "engine/Ads.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "meta/AdmobHelper.h"
#include "replay/Recorder.h"
#include "world/Level.h"

constexpr int kVideosPerDay = 20;

// Taken in turn by the day's watch count: no random draw, so a break never moves the run.
const char* const kTips[] = {
    "A SPARE LIFE REVIVES YOUR SHIP ONCE. BUY ONE BEFORE THE LONG STAGES.",
    "STAGGERED FIRE SPREADS YOUR SHOTS OUT. BURST FIRES EVERY GUN AT ONCE.",
    "TRADE IN YOUR SHIP: ITS VALUE GOES TOWARDS THE NEXT ONE.",
    "UNLOCK WEAPON SLOTS TO CARRY MORE GUNS INTO THE NEXT STAGE.",
    "DEFENCE TAKES THE EDGE OFF EVERY HIT YOUR SHIP TAKES.",
    "POWERUP BOLTS TWO EXTRA GUNS ON YOUR SHIP FOR ONE STAGE.",
    "REPAIRS COST ONLY THE HIT POINTS THEY GIVE BACK.",
};

std::string LevelNode::sponsor_card_text() const {
    if (run.daily_available && !run.day.empty())
        return "TODAY'S CHALLENGE\n" + run.day + "\n\nTHE SAME SEEDED RUN FOR EVERY PILOT. THREE ATTEMPTS.";
    constexpr int kCount = static_cast<int>(sizeof kTips / sizeof kTips[0]);
    return std::string("TIP\n\n") + kTips[(run.watches % kCount + kCount) % kCount];
}

void LevelNode::do_video_ad() {
    auto& settings = engine::settings();
    if (settings.getString("day", "") != run.day) {
        run.watches = 0;
        settings.setString("day", run.day);
    }
    // checked at each request: the shop's offer is only drawn when the shop opens
    if (run.watches >= kVideosPerDay) {
        status_message("NO MORE VIDEOS TODAY", 2.0f, 0.5f, 0.5f);
    } else {
        run.watches += 1;
        run.pending_reward = ad_reward();
        engine::ads().setCardText(sponsor_card_text());
        engine::ads().show("placement-1");
        settings.setInt("watches", run.watches);
        settings.flush();
    }
    shop.video_offer = run.watches < kVideosPerDay;
    if (state() == STATE_SHOP) draw_shop();
}

// The plug-in's word on the video: a watched one pays the shown reward once, a video closed
// early pays nothing, and the player is told either way.
void LevelNode::onRewardAction(const std::string& ad_id, const std::string& placement, float amount, bool succeeded) {
    engine::log("   REWARDS: '%s' '%s' %f '%s'", ad_id.c_str(), placement.c_str(), amount,
                succeeded ? "Success" : "fail");
    if (recorder) recorder->reward({ad_id, placement, amount, succeeded});
    if (run.pending_reward <= 0) return;
    if (succeeded) {
        level->cash += run.pending_reward;
        status_message("+$" + std::to_string(run.pending_reward), 2.0f, 0.5f, 0.5f);
    } else {
        status_message("CLOSED EARLY: NO REWARD", 2.0f, 0.5f, 0.5f);
    }
    run.pending_reward = 0;
    if (state() == STATE_SHOP) draw_shop();
}

void LevelNode::do_regular_ad() {
    AdmobHelper::showAd();
    engine::out() << "Showing an ad, yay" << std::endl;
}
