/*
 * Stores callables in a map keyed by class path, name and signature together, so a lookup succeeds
 * only when all three strings match exactly.
 */
#include "engine/NativeBridge.h"

namespace engine {

void NativeBridge::registerStaticMethod(const std::string& class_path, const std::string& name,
                                        const std::string& signature, std::function<void()> method) {
    methods_[{class_path, name, signature}] = std::move(method);
}

bool NativeBridge::getStaticMethodInfo(const std::string& class_path, const std::string& name,
                                       const std::string& signature, std::function<void()>* method) const {
    auto it = methods_.find({class_path, name, signature});
    // An empty function stored under the key counts as not found, so a true result means the
    // callable can be invoked.
    if (it == methods_.end() || !it->second) return false;
    if (method) *method = it->second;
    return true;
}

}  // namespace engine
