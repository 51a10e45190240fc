// Level::load_names: the pool of ship names from "data/names.json".
#include "engine/Log.h"
#include "world/JsonRead.h"
#include "world/Level.h"

// Appends to ship_names without clearing it, so a second call would repeat names. When loading
// fails the pool is left as it was, and generate_name() answers an empty pool with an empty
// string.
void Level::load_names() {
    std::string text = json_read::read_data_file("data/names.json");
    if (text.empty()) return;
    Json::Value root;
    std::string errors;
    if (!json_read::parse(text, root, errors)) {
        engine::out() << "Failed to parse names data" << std::endl << errors << std::endl;
        return;
    }
    if (!root.isArray()) {
        engine::log("names.json: the document is not an array");
        return;
    }
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        if (root[i].isString())
            ship_names.push_back(root[i].asString());
        else
            engine::log("names.json[%u] is not a string", i);
    }
}
