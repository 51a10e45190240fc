/*
 * Answers each play request with a new handle, counting up from 1, and logs only the first.
 */
#include "engine/SilentAudio.h"

#include "engine/Log.h"

namespace engine {

int SilentAudio::play2d(const std::string& file, bool, float) {
    if (!logged_) {
        log("audio: sound is off, '%s' and later sounds are not played", file.c_str());
        logged_ = true;
    }
    return next_id_++;
}

}  // namespace engine
