/*
 * Turns a UTF-8 string into positioned bitmap-font glyphs and draws them as textured quads.
 * Setters end in layout(), which decodes the text, splits it into lines, measures them, sets the
 * content size and has placeLine() fill glyphs_. draw() only reads that stored result, so its cost
 * doesn't include wrapping. The wrapping helpers pass widths along with the text, and Line adds
 * the kerning where two runs meet.
 */
#include "engine/Label.h"

#include <algorithm>
#include <string_view>

#include "engine/DrawList.h"
#include "engine/Log.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

// A character the font lacks counts as zero width, matching placeLine(), which skips it.
float advance(const BMFont& font, char32_t c) {
    const BMGlyph* g = font.glyph(static_cast<int>(c));
    return g ? static_cast<float>(g->xadvance) : 0.0f;
}

float kern(const BMFont& font, char32_t first, char32_t second) {
    return static_cast<float>(font.kerning(static_cast<int>(first), static_cast<int>(second)));
}

// Pen advance of a run of code points, kerning included.
float measure(const BMFont& font, std::u32string_view run) {
    float width = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        width += advance(font, run[i]);
        if (i + 1 < run.size()) width += kern(font, run[i], run[i + 1]);
    }
    return width;
}

// The line being filled and its width, kept up to date so that no text is measured twice.
struct Line {
    std::u32string text;
    float width = 0;

    // The run must not be empty, since its first character is kerned against the line's last. With
    // a width of 30, kerning of -1 and a run of 12, the result is 41.
    float widthWith(const BMFont& font, std::u32string_view run, float run_width) const {
        return text.empty() ? run_width : width + kern(font, text.back(), run.front()) + run_width;
    }
    void append(const BMFont& font, std::u32string_view run, float run_width) {
        width = widthWith(font, run, run_width);
        text += run;
    }
    void moveTo(std::vector<std::u32string>* out) {
        out->push_back(std::move(text));
        // A moved-from string has an unspecified value, so it is cleared before reuse.
        text.clear();
        width = 0;
    }
};

// A word wider than the line: as many characters per line as fit (at least one, however narrow
// the width); the last piece stays in `line` for what follows.
void breakWord(const BMFont& font, std::u32string_view word, float max_width, Line* line,
               std::vector<std::u32string>* out) {
    size_t start = 0;
    while (start < word.size()) {
        // Taking one character before any width test guarantees progress. With 10-wide glyphs, no
        // kerning and a limit of 25, "abcde" gives "ab" and "cd" as full lines and leaves "e" in
        // the line.
        size_t end = start + 1;
        float width = advance(font, word[start]);
        while (end < word.size()) {
            float wider = width + kern(font, word[end - 1], word[end]) + advance(font, word[end]);
            if (wider > max_width) break;
            width = wider;
            ++end;
        }
        line->append(font, word.substr(start, end - start), width);
        if (end < word.size()) line->moveTo(out);
        start = end;
    }
}

// Greedy wrap of one paragraph: break at spaces, or inside a word wider than the line.
// Linear in the paragraph's length, however long its words are.
void wrapParagraph(const BMFont& font, std::u32string_view text, float max_width, std::vector<std::u32string>* out) {
    const std::u32string_view space = U" ";
    Line line;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U' ') {
            float space_width = advance(font, U' ');
            // A space that doesn't fit ends the line and is itself dropped. With 10-wide glyphs
            // and a limit of 50, "hello you" fills the line with "hello"; the space would make 60,
            // so "you" starts the next line. On an empty line a space is kept whatever its width,
            // which preserves indentation.
            if (line.text.empty() || line.widthWith(font, space, space_width) <= max_width)
                line.append(font, space, space_width);
            else
                line.moveTo(out);
            ++i;
            continue;
        }
        // The last word has no space after it; find() then returns npos, which min() cuts to the
        // text's length.
        size_t end = std::min(text.find(U' ', i), text.size());
        std::u32string_view word = text.substr(i, end - i);
        float word_width = measure(font, word);
        i = end;
        if (line.widthWith(font, word, word_width) <= max_width) {
            line.append(font, word, word_width);
            continue;
        }
        // Trailing spaces are stripped before the line is stored, since they would count in its
        // measured width and shift centred or right-aligned text. The width goes stale meanwhile,
        // but moveTo() resets it.
        if (!line.text.empty()) {
            while (!line.text.empty() && line.text.back() == U' ') line.text.pop_back();
            line.moveTo(out);
        }
        // The line is empty here, so a word within the limit fits whole and breakWord() starts at
        // the left edge.
        if (word_width <= max_width)
            line.append(font, word, word_width);
        else
            breakWord(font, word, max_width, &line, out);
    }
    // Pushed even when empty, so an empty paragraph still takes up one line.
    out->push_back(std::move(line.text));
}

// Splits at each newline and wraps the pieces separately; a limit of 0 turns wrapping off.
// "a\n\nb" gives three lines with an empty one in the middle, and a trailing newline adds an empty
// last line.
std::vector<std::u32string> splitLines(const BMFont& font, std::u32string_view text, float max_width) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    while (true) {
        size_t end = std::min(text.find(U'\n', start), text.size());
        std::u32string_view paragraph = text.substr(start, end - start);
        if (max_width > 0)
            wrapParagraph(font, paragraph, max_width, &lines);
        else
            lines.emplace_back(paragraph);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<Label> Label::createWithBMFont(const std::string& font_file, const std::string& text,
                                               TextHAlignment align, int max_line_width) {
    auto label = std::make_shared<Label>();
    label->align_ = align;
    label->max_width_ = static_cast<float>(max_line_width);
    // Set before the font, because setBMFontFilePath() lays the text out and names it in the log
    // if loading fails.
    label->text_ = text;
    label->setBMFontFilePath(font_file);
    return label;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::setBMFontFilePath(const std::string& font_file) {
    font_file_ = font_file;
    font_ = BMFont::load(font_file);
    if (!font_) log("Label: no font %s, the text '%s' stays invisible", font_file.c_str(), text_.c_str());
    // Runs even without a font, to clear glyphs laid out with the previous one.
    layout();
}

void Label::setFont(std::shared_ptr<BMFont> font) {
    font_ = std::move(font);
    layout();
}

void Label::setMaxLineWidth(float width) {
    max_width_ = std::max(0.0f, width);
    layout();
}

void Label::setAlignment(TextHAlignment a) {
    align_ = a;
    layout();
}

void Label::layout() {
    glyphs_.clear();
    lines_ = 0;
    if (!font_ || text_.empty()) {
        // With nothing to show, the box keeps the set width but has no height.
        setContentSize({max_width_, 0});
        return;
    }
    // The lines are owned copies, so they remain valid after the decoded text is gone.
    std::vector<std::u32string> lines = splitLines(*font_, utf8::decode(text_), max_width_);
    std::vector<float> widths;
    float widest = 0;
    for (const auto& line : lines) {
        widths.push_back(measure(*font_, line));
        widest = std::max(widest, widths.back());
    }
    float box_width = max_width_ > 0 ? max_width_ : widest;
    float line_height = static_cast<float>(font_->line_height);
    lines_ = static_cast<int>(lines.size());
    float height = line_height * static_cast<float>(lines_);
    setContentSize({box_width, height});

    for (size_t n = 0; n < lines.size(); ++n) {
        // In a box of 100, a line of 60 leaves 40: the pen starts at 0 for left, 20 for centre and
        // 40 for right. A single glyph wider than the limit makes this negative.
        float slack = box_width - widths[n];
        float pen = align_ == TextHAlignment::Left ? 0 : align_ == TextHAlignment::Center ? slack / 2 : slack;
        // The y axis points up, so the first line has the highest top: three lines of height 20
        // have tops at 60, 40 and 20.
        placeLine(lines[n], pen, height - line_height * static_cast<float>(n));
    }
}

void Label::placeLine(const std::u32string& line, float pen, float top) {
    for (size_t i = 0; i < line.size(); ++i) {
        const BMGlyph* g = font_->glyph(static_cast<int>(line[i]));
        if (!g) continue;  // a character the font lacks takes no room
        // A glyph without an image, such as a typical space, adds no quad but still advances the
        // pen.
        if (g->width > 0 && g->height > 0) {
            Glyph out;
            out.page = g->page;
            out.src = {static_cast<float>(g->x), static_cast<float>(g->y), static_cast<float>(g->width),
                       static_cast<float>(g->height)};
            // yoffset runs down from the line's top to the glyph's top.
            // Summed as floats: a font file may hold offsets near the int limits.
            out.pos = {pen + static_cast<float>(g->xoffset),
                       top - static_cast<float>(g->yoffset) - static_cast<float>(g->height)};
            out.ch = line[i];
            glyphs_.push_back(out);
        }
        pen += static_cast<float>(g->xadvance);
        if (i + 1 < line.size())
            pen += static_cast<float>(font_->kerning(static_cast<int>(line[i]), static_cast<int>(line[i + 1])));
    }
}

void Label::draw(DrawList& list, const Affine& transform, float alpha) {
    if (!font_) return;
    Color3B c = getColor();
    // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. Alpha must lie between 0 and 1 to
    // fit the byte.
    Color4B color{c.r, c.g, c.b, static_cast<uint8_t>(alpha * 255.0f + 0.5f)};
    for (const Glyph& g : glyphs_) {
        // The page number comes with the glyph, so it is checked before it indexes the pages.
        if (g.page < 0 || static_cast<size_t>(g.page) >= font_->pages.size()) continue;
        // The glyph's offset applies first, in label space, and then the label's own transform.
        Affine at = transform * Affine{1, 0, 0, 1, g.pos.x, g.pos.y};
        list.addQuad(this, font_->pages[static_cast<size_t>(g.page)].get(), g.src, at, color);
    }
}

}  // namespace engine
