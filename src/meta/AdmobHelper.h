#pragma once
#include <string>

// The regular advertisement, put up and taken down by the host program's activity.
class AdmobHelper {
public:
    static bool isAdShowing;
    static std::string activity_class;  // where the host registers "showAd" and "hideAd"

    static void showAd();
    static void hideAd();
};
