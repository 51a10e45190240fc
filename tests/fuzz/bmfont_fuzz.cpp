// BMFont text files: parsed, then a label lays out and draws text in the font, with and
// without a wrap width and in each alignment.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/BMFont.h"
#include "engine/DrawList.h"
#include "engine/Label.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto font = engine::BMFont::parse(std::string(reinterpret_cast<const char*>(data), size), "", &error);
    if (!font) return 0;
    engine::Label label;
    label.setFont(font);
    label.setString("HALCYRA 0123456789\nAV Wide words wrap \xc3\xa9\xff");
    for (float width : {0.0f, 1.0f, 37.0f, 460.0f}) {
        label.setMaxLineWidth(width);
        for (auto align :
             {engine::TextHAlignment::Left, engine::TextHAlignment::Center, engine::TextHAlignment::Right}) {
            label.setAlignment(align);
            engine::DrawList list;
            label.visit(list, engine::Affine{}, 1.0f);
        }
    }
    return 0;
}
