// The settings file: whatever it holds, loading never fails the game, and what was read is
// what the next flush writes and the next start reads, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzGame.h"
#include "engine/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratchFolder() + "/settings.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::FileSettings first(path);
    if (first.loadedCorrupt()) return 0;
    if (!first.flush()) std::abort();  // a readable file in a writable folder
    engine::FileSettings again(path);
    if (again.loadedCorrupt() || again.values() != first.values()) std::abort();
    return 0;
}
