/*
 * Maps each ad action to a fixed name for display; a value outside the enumerators falls past the
 * switch to "Unknown".
 */
#include "engine/Ads.h"

namespace engine {

const char* AdsPlugin::actionName(AdActionType action) {
    switch (action) {
    case AdActionType::Clicked:
        return "Clicked";
    case AdActionType::Skipped:
        return "Skipped";
    case AdActionType::Closed:
        return "Closed";
    case AdActionType::Shown:
        return "Shown";
    case AdActionType::Failed:
        return "Failed";
    }
    return "Unknown";
}

}  // namespace engine
