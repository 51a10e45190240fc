/*
 * Turns font text into glyph, kerning and page tables, then attaches the page textures. parse
 * works on text alone: each line is split into fields, and parseLine picks a reader by the line's
 * tag, stopping at the first error. The common line has to come before page and char lines,
 * because it sizes page_files, which they check their page numbers against. load wraps parse with
 * the font cache, file reading and texture loading.
 */
#include "engine/BMFont.h"

#include <charconv>
#include <sstream>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace engine {

namespace {

using Fields = std::unordered_map<std::string, std::string>;

// Splits `key=value key="quoted value"` pairs after the line's tag.
bool splitFields(const std::string& line, size_t pos, Fields* fields, std::string* error) {
    // Each pass takes one pair; a key repeated on the line keeps its last value.
    while (true) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
        if (pos >= line.size()) return true;
        size_t eq = line.find('=', pos);
        size_t space = line.find_first_of(" \t\r", pos);
        // A blank before the next '=' means a bare word: in "bold size=8" the space at 4 precedes
        // the '=' at 9, so the line is refused instead of yielding the key "bold size".
        if (eq == std::string::npos || (space != std::string::npos && space < eq)) {
            *error = "expected key=value at '" + line.substr(pos, 20) + "'";
            return false;
        }
        std::string key = line.substr(pos, eq - pos);
        pos = eq + 1;
        std::string value;
        if (pos < line.size() && line[pos] == '"') {
            size_t close = line.find('"', pos + 1);
            if (close == std::string::npos) {
                *error = "unterminated quote in " + key;
                return false;
            }
            // A quoted value may hold blanks and '=' signs; the quotes themselves are dropped, and
            // there is no escape for a quote inside.
            value = line.substr(pos + 1, close - pos - 1);
            pos = close + 1;
        } else {
            size_t end = line.find_first_of(" \t\r", pos);
            if (end == std::string::npos) end = line.size();
            value = line.substr(pos, end - pos);
            pos = end;
        }
        (*fields)[key] = value;
    }
}

// Typed access to one line's fields. It refers to the caller's map and error string without owning
// them, so both must outlive it.
class FieldReader {
public:
    FieldReader(const Fields& fields, std::string* error) : fields_(fields), error_(error) {}
    // Absent keys keep the default; a present key must hold a whole number.
    bool integer(const char* key, int* out) {
        auto it = fields_.find(key);
        if (it == fields_.end()) return true;
        const std::string& s = it->second;
        // "padding=1,1,1,1" style lists are not read; only plain numbers are.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
        // The whole value has to be consumed: "-3" passes, while "12px", "+3" and an empty value
        // fail. *out may already have changed on failure, so callers give up on the line.
        if (ec != std::errc() || end != s.data() + s.size()) {
            *error_ = std::string(key) + " is not a number: '" + s + "'";
            return false;
        }
        return true;
    }
    // An absent key and an empty value both read as "", so use has() where the difference matters.
    std::string text(const char* key) const {
        auto it = fields_.find(key);
        return it == fields_.end() ? std::string() : it->second;
    }
    bool has(const char* key) const { return fields_.count(key) != 0; }

private:
    const Fields& fields_;
    std::string* error_;
};

bool readGlyph(FieldReader& r, BMGlyph* g) {
    // The && chain stops at the first bad field, leaving that field's message in the error.
    return r.integer("id", &g->id) && r.integer("x", &g->x) && r.integer("y", &g->y) && r.integer("width", &g->width) &&
           r.integer("height", &g->height) && r.integer("xoffset", &g->xoffset) && r.integer("yoffset", &g->yoffset) &&
           r.integer("xadvance", &g->xadvance) && r.integer("page", &g->page);
}

bool readCommon(BMFont& font, FieldReader& r, std::string* error) {
    int pages = 0;
    if (!r.integer("lineHeight", &font.line_height) || !r.integer("base", &font.base) ||
        !r.integer("scaleW", &font.scale_w) || !r.integer("scaleH", &font.scale_h) || !r.integer("pages", &pages))
        return false;
    // Checked before the resize below, so a wild page count cannot turn into a huge allocation.
    if (font.line_height <= 0 || pages < 0 || pages > 64) {
        *error = "bad common line";
        return false;
    }
    // The names start empty; parse later takes a name that is still empty as a page that was never
    // declared.
    font.page_files.resize(static_cast<size_t>(pages));
    return true;
}

bool readPage(BMFont& font, FieldReader& r, std::string* error) {
    int id = -1;
    if (!r.integer("id", &id)) return false;
    if (id < 0 || id >= static_cast<int>(font.page_files.size()) || r.text("file").empty()) {
        *error = "page " + std::to_string(id) + " is not declared by the common line";
        return false;
    }
    font.page_files[static_cast<size_t>(id)] = r.text("file");
    return true;
}

bool readChar(BMFont& font, FieldReader& r, std::string* error) {
    BMGlyph g;
    if (!readGlyph(r, &g)) return false;
    // The id defaults to 0, so only has() can tell a missing id from a real 0. A missing page is
    // accepted as page 0, provided the common line declared at least one page.
    if (!r.has("id") || g.width < 0 || g.height < 0 || g.page < 0 ||
        g.page >= static_cast<int>(font.page_files.size())) {
        *error = "bad char " + std::to_string(g.id);
        return false;
    }
    // A repeated id replaces the earlier glyph.
    font.glyphs[g.id] = g;
    return true;
}

bool readKerning(BMFont& font, FieldReader& r) {
    int first = 0, second = 0, amount = 0;
    if (!r.integer("first", &first) || !r.integer("second", &second) || !r.integer("amount", &amount)) return false;
    font.kernings[{first, second}] = amount;
    return true;
}

bool parseLine(BMFont& font, const std::string& tag, FieldReader& r, bool* seen_common, std::string* error) {
    if (tag == "info") {
        font.face = r.text("face");
        return r.integer("size", &font.size);
    }
    if (tag == "common") {
        *seen_common = true;
        return readCommon(font, r, error);
    }
    if (tag == "page") return readPage(font, r, error);
    if (tag == "char") return readChar(font, r, error);
    if (tag == "kerning") return readKerning(font, r);
    // The tables grow as entries arrive, so the counts are not needed or compared.
    if (tag == "chars" || tag == "kernings") return true;  // counts only
    *error = "unknown line '" + tag + "'";
    return false;
}

}  // namespace

std::shared_ptr<BMFont> BMFont::parse(const std::string& text, const std::string& dir, std::string* error) {
    std::string ignored;
    // Gives the helpers somewhere to write when the caller passes null for the error.
    if (!error) error = &ignored;
    auto font = std::make_shared<BMFont>();
    std::istringstream lines(text);
    std::string line;
    bool seen_common = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        size_t start = line.find_first_not_of(" \t\r");
        // Blank lines are skipped but still counted, so reported numbers match the text, starting
        // from 1.
        if (start == std::string::npos) continue;
        size_t tag_end = line.find_first_of(" \t\r", start);
        std::string tag = line.substr(start, tag_end == std::string::npos ? std::string::npos : tag_end - start);
        Fields fields;
        // Made while the map is still empty; it sees the fields that splitFields adds because it
        // holds a reference.
        FieldReader reader(fields, error);
        if (!splitFields(line, tag_end == std::string::npos ? line.size() : tag_end, &fields, error) ||
            !parseLine(*font, tag, reader, &seen_common, error)) {
            *error = "line " + std::to_string(number) + ": " + *error;
            return nullptr;
        }
    }
    if (!seen_common) {
        *error = "no common line";
        return nullptr;
    }
    for (size_t i = 0; i < font->page_files.size(); ++i) {
        if (font->page_files[i].empty()) {
            *error = "page " + std::to_string(i) + " has no file";
            return nullptr;
        }
        // With dir "fonts", "a.png" becomes "fonts/a.png"; a name starting with '/' stays as it
        // is.
        if (!dir.empty() && font->page_files[i].front() != '/') font->page_files[i] = dir + "/" + font->page_files[i];
    }
    return font;
}

std::shared_ptr<BMFont> BMFont::load(const std::string& file) {
    std::string path = files().fullPathForFilename(file);
    // Keyed by the resolved path, so different names for the same file share one font. Failures
    // are not stored, and the next call tries again.
    if (auto cached = fonts().find(path)) return cached;

    std::string text = files().getStringFromFile(file);
    if (text.empty()) {
        log("BMFont: cannot load %s", file.c_str());
        return nullptr;
    }
    size_t slash = path.rfind('/');
    std::string error;
    auto font = parse(text, slash == std::string::npos ? "" : path.substr(0, slash), &error);
    if (!font) {
        log("BMFont: %s is malformed: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    // Pages are appended in page_files order, so a glyph's page number indexes both vectors. The
    // font is cached only after every page has loaded, which keeps incomplete fonts out of the
    // cache.
    for (const std::string& page : font->page_files) {
        auto texture = textures().get(page);
        if (texture->empty()) {
            log("BMFont: %s: page %s cannot be loaded", path.c_str(), page.c_str());
            return nullptr;
        }
        font->pages.push_back(texture);
    }
    fonts().store(path, font);
    return font;
}

std::shared_ptr<BMFont> FontCache::find(const std::string& path) const {
    auto it = fonts_.find(path);
    return it == fonts_.end() ? nullptr : it->second;
}

// The pointer leads into the glyph map: it is valid only while the font lives and that entry is
// not erased.
const BMGlyph* BMFont::glyph(int id) const {
    auto it = glyphs.find(id);
    return it == glyphs.end() ? nullptr : &it->second;
}

// The order of the pair matters: (first, second) and (second, first) are separate entries. An
// unlisted pair needs no adjustment and gives 0.
int BMFont::kerning(int first, int second) const {
    auto it = kernings.find({first, second});
    return it == kernings.end() ? 0 : it->second;
}

}  // namespace engine
