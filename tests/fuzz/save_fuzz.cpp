// The stored run: Continue from the menu reads it, the bot plays on, and leaving saves the
// run again, which must read back as a document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/json.h>

#include "FuzzGame.h"
#include "app/LevelNode.h"
#include "engine/Director.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto store = std::make_shared<engine::Settings>();
    store->setString("save", std::string(reinterpret_cast<const char*>(data), size));
    store->setInt("can_continue", 1);
    store->setInt("shop", size % 2);
    FuzzGame game(store);
    if (!game.launched()) std::abort();
    game.node().do_menu_continue();
    game.play(300);
    if (engine::Director::instance().hasEnded()) return 0;
    game.node().save();
    if (store->getInt("can_continue") == 1) {
        Json::Value document;
        if (!Json::Reader().parse(store->getString("save"), document) || !document.isObject()) std::abort();
    }
    return 0;
}
