#pragma once
// Named static calls into the host program ("showAd", "hideAd" on the activity class).
// A name nobody registered is simply not found.
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace engine {

// The platform keeps the one the game uses (engine::bridge()).
class NativeBridge {
public:
    void registerStaticMethod(const std::string& class_path, const std::string& name, const std::string& signature,
                              std::function<void()> method);
    // Finds the method; false when nobody registered it.
    bool getStaticMethodInfo(const std::string& class_path, const std::string& name, const std::string& signature,
                             std::function<void()>* method) const;
    void clear() { methods_.clear(); }

private:
    std::map<std::tuple<std::string, std::string, std::string>, std::function<void()>> methods_;
};

}  // namespace engine
