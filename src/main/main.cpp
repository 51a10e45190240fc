// halcyra: the game in an SDL window.
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/sdl/DesktopOptions.h"
#include "engine/sdl/SdlPlatform.h"

int main(int argc, char** argv) {
    using namespace engine::sdl;
    DesktopOptions options;
    std::string error;
    if (!parseDesktopOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "halcyra: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(desktopUsage("halcyra").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(desktopVersion());
        return 0;
    }
    SdlPlatform platform(
        options, assetSearchPaths(options.data_dir, executableDir(), HALCYRA_INSTALL_DATADIR, HALCYRA_SOURCE_ROOT));
    if (!platform.init(GameApplication::firstPictures())) return 1;
    GameApplication app;
    return platform.run(app);
}
