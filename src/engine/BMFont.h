#pragma once
// AngelCode BMFont, text format: info/common/page/chars/char/kernings lines.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Texture.h"

namespace engine {

struct BMGlyph {
    int id = 0, x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0, page = 0;
};

class BMFont {
public:
    // Parses the text of a .fnt file; pages are resolved relative to `dir`. Null when malformed.
    static std::shared_ptr<BMFont> parse(const std::string& text, const std::string& dir, std::string* error);
    // Cached by name through the asset search paths; null (and logged) when missing or malformed.
    static std::shared_ptr<BMFont> load(const std::string& file);

    std::string face;
    int size = 0, line_height = 0, base = 0, scale_w = 0, scale_h = 0;
    std::vector<std::string> page_files;
    std::vector<std::shared_ptr<Texture>> pages;  // loaded by load(); empty after parse()
    std::unordered_map<int, BMGlyph> glyphs;
    std::map<std::pair<int, int>, int> kernings;

    const BMGlyph* glyph(int id) const;
    int kerning(int first, int second) const;
};

// Loaded fonts by resolved path. The platform keeps the one the game uses (engine::fonts()).
class FontCache {
public:
    std::shared_ptr<BMFont> find(const std::string& path) const;
    void store(const std::string& path, std::shared_ptr<BMFont> font) { fonts_[path] = std::move(font); }
    void clear() { fonts_.clear(); }
    // Takes the fonts `other` holds that this one lacks (a second game launched in the process).
    void adopt(const FontCache& other) { fonts_.insert(other.fonts_.begin(), other.fonts_.end()); }

private:
    std::unordered_map<std::string, std::shared_ptr<BMFont>> fonts_;
};

}  // namespace engine
