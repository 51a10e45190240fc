#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/BMFont.h"
#include "engine/Node.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };

// Bitmap-font text. Lines break at '\n' and, when a width is set, wrap at spaces
// (or inside a word longer than the width). With a width the content box is that wide and
// lines align inside it; without one the box fits the longest line. Anchor defaults to the centre.
class Label : public Node {
public:
    struct Glyph {
        int page = 0;
        Rect src;  // in the page image
        Vec2f pos;  // bottom-left corner in the label's local space
        char32_t ch = 0;
    };

    Label();
    static std::shared_ptr<Label> createWithBMFont(const std::string& font_file, const std::string& text,
                                                   TextHAlignment align = TextHAlignment::Left, int max_line_width = 0);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setBMFontFilePath(const std::string& font_file);
    const std::string& getBMFontFilePath() const { return font_file_; }
    void setFont(std::shared_ptr<BMFont> font);
    void setMaxLineWidth(float width);
    void setWidth(float width) { setMaxLineWidth(width); }
    float getMaxLineWidth() const { return max_width_; }
    void setAlignment(TextHAlignment a);
    TextHAlignment getAlignment() const { return align_; }
    const std::shared_ptr<BMFont>& font() const { return font_; }

    // Laid-out glyphs; every setter lays the text out again and updates the content size.
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    int lineCount() const { return lines_; }

protected:
    void draw(DrawList& list, const Affine& transform, float alpha) override;

private:
    void layout();
    // Adds the glyphs of one laid-out line, starting at `pen`, below the line top `top`.
    void placeLine(const std::u32string& line, float pen, float top);

    std::string text_;
    std::string font_file_;
    std::shared_ptr<BMFont> font_;
    float max_width_ = 0;
    TextHAlignment align_ = TextHAlignment::Left;
    std::vector<Glyph> glyphs_;
    int lines_ = 0;
};

}  // namespace engine
