// The three data catalogues (weapons, paths, names: one input, cut at 0x1e) in place of the
// shipped ones, through a real headless launch and a few hundred frames of the bot's play.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = scratchFolder() + "/catalogues";
    static const char* const files[] = {"/data/weapons.json", "/data/path.json", "/data/names.json"};
    std::filesystem::create_directories(dir + "/data");
    auto parts = splitRecords(std::string(reinterpret_cast<const char*>(data), size), 3);
    for (size_t i = 0; i < 3; ++i) std::ofstream(dir + files[i], std::ios::binary) << parts[i];
    FuzzGame game(std::make_shared<engine::Settings>(), dir);
    game.play(400);
    return 0;
}
