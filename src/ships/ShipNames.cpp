// Level::load_names: the pool of ship names from "data/names.json".
#include "engine/Files.h"
#include "engine/Log.h"
#include "ships/JsonRead.h"
#include "world/Level.h"

void Level::load_names() {
    const std::string name = "data/names.json";
    std::string path = engine::FileUtils::instance().fullPathForFilename(name);
    engine::log("%s", name.c_str());
    engine::log("%s", path.c_str());
    std::string text = engine::FileUtils::instance().getStringFromFile(path);
    if (text.empty()) {
        engine::log("debug cannot read from file %s", path.c_str());
        return;
    }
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
            engine::log("names.json[%u] is not a text", i);
    }
}
