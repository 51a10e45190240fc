/*
 * Calls the host's static methods by name through the native bridge and records whether the ad is
 * up.
 */
#include "meta/AdmobHelper.h"

#include <functional>

#include "engine/NativeBridge.h"
#include "engine/Platform.h"

bool AdmobHelper::isAdShowing = false;
std::string AdmobHelper::activity_class = "org/halcyra/app/AppActivity";

// When the lookup fails nothing is called, and isAdShowing keeps its old value.
static bool call_static(const char* name) {
    std::function<void()> method;
    if (!engine::bridge().getStaticMethodInfo(AdmobHelper::activity_class, name, "()V", &method)) return false;
    method();
    return true;
}

void AdmobHelper::showAd() {
    if (call_static("showAd")) isAdShowing = true;
}

void AdmobHelper::hideAd() {
    if (call_static("hideAd")) isAdShowing = false;
}
