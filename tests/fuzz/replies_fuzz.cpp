// The score server's replies (configuration, then tables: one input, cut at 0x1e) through the
// HTTP client to the menu and the online score screen, with the frames that draw them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzGame.h"
#include "app/LevelNode.h"
#include "ui/ButtonManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parts = splitRecords(std::string(reinterpret_cast<const char*>(data), size), 2);
    auto store = std::make_shared<engine::Settings>();
    store->setInt("scores_mode", 1);
    store->setInt("scores_online_mode", static_cast<int>(size % 3));
    FuzzGame game(store);
    if (!game.launched()) std::abort();
    LevelNode& node = game.node();
    auto printed = [&](size_t times) {
        return [&, times] {
            std::string out = game.platform.printed();
            size_t count = 0;
            for (size_t at = out.find("config received"); at != std::string::npos;
                 at = out.find("config received", at + 1))
                ++count;
            return count >= times;
        };
    };
    if (!game.answer(1, parts[0], printed(1))) std::abort();
    game.platform.step(30);
    // leaving the menu after a reply asks for the configuration again, then for the tables
    size_t next = 2;
    bool config_again = node.menu.config_received;
    node.button_manager->high_scores();
    if (config_again && !game.answer(next++, parts[0], printed(2))) std::abort();
    if (!game.answer(next, parts[1], [&] { return node.scores.scores_received; })) std::abort();
    game.platform.step(60);
    return 0;
}
