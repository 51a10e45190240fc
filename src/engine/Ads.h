#pragma once
// The advertising plug-in: initialise, register a listener, show a named placement.
// Notifications arrive on the main thread.
#include <string>

namespace engine {

enum class AdActionType { Clicked, Skipped, Closed, Shown, Failed };

class AdsListener {
public:
    virtual ~AdsListener() = default;
    virtual void onAdAction(const std::string& ad_id, const std::string& placement, AdActionType action) = 0;
    virtual void onRewardAction(const std::string& ad_id, const std::string& placement, float amount,
                                bool succeeded) = 0;
};

class AdsPlugin {
public:
    virtual ~AdsPlugin() = default;
    virtual void init() = 0;
    virtual void setListener(AdsListener* listener) = 0;
    virtual void show(const std::string& placement) = 0;
    // What a house plug-in shows on its own card (a tip, the day's challenge); others ignore it.
    virtual void setCardText(const std::string&) {}
    static const char* actionName(AdActionType action);
};

}  // namespace engine
