// Bitmap fonts: the .fnt text format and label layout (breaks, wrap, alignment, kerning).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/BMFont.h"
#include "engine/DrawList.h"
#include "engine/Label.h"
#include "engine/headless/Headless.h"
#include "support/Fixtures.h"

using namespace engine;

namespace {

// Members are built in order: the directory, the font files inside it, then a platform that
// searches that directory. This is what lets the tests name the font simply as "mini.fnt".
class LabelTest : public ::testing::Test {
protected:
    support::TempDir dir;
    std::string font_path = support::installMiniFont(dir);
    headless::HeadlessPlatform platform{{dir.path()}};

    // A width of 0 means no wrapping: the label is then as wide as its longest line.
    std::shared_ptr<Label> label(const std::string& text, TextHAlignment align = TextHAlignment::Left, int width = 0) {
        return Label::createWithBMFont("mini.fnt", text, align, width);
    }
};

// Left edges of the glyph quads in label space, in text order. A space makes no glyph, so "AB AB"
// gives four values.
std::vector<float> xs(const Label& l) {
    std::vector<float> result;
    for (const auto& g : l.glyphs()) result.push_back(g.pos.x);
    return result;
}

// Bottom edges of the quads. Y grows upwards, so the first line has the largest values.
std::vector<float> ys(const Label& l) {
    std::vector<float> result;
    for (const auto& g : l.glyphs()) result.push_back(g.pos.y);
    return result;
}

TEST_F(LabelTest, ParsesEveryLineOfTheFixtureFont) {
    auto font = BMFont::load("mini.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->face, "Mini Test");
    EXPECT_EQ(font->size, 8);
    EXPECT_EQ(font->line_height, 10);
    EXPECT_EQ(font->base, 8);
    EXPECT_EQ(font->scale_w, 64);
    EXPECT_EQ(font->scale_h, 16);
    ASSERT_EQ(font->page_files.size(), 1u);
    EXPECT_EQ(font->page_files[0], dir.file("mini page.png"));  // quoted, with a space, next to the .fnt
    ASSERT_EQ(font->pages.size(), 1u);
    EXPECT_EQ(font->pages[0]->width(), 64);
    EXPECT_EQ(font->glyphs.size(), 7u);
    const BMGlyph* b = font->glyph('B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 8);
    EXPECT_EQ(b->width, 6);
    EXPECT_EQ(b->height, 8);
    EXPECT_EQ(b->xoffset, 1);
    EXPECT_EQ(b->yoffset, 2);
    EXPECT_EQ(b->xadvance, 7);
    // Kerning belongs to an ordered pair: A before V is tightened by 2, V before A has no entry
    // and gives 0.
    EXPECT_EQ(font->kerning('A', 'V'), -2);
    EXPECT_EQ(font->kerning('V', 'A'), 0);
    // Comparing the pointers shows that the second load returns the same font object, which other
    // tests here also count on.
    EXPECT_EQ(BMFont::load("mini.fnt"), font);  // cached
}

TEST_F(LabelTest, OneLinePlacesGlyphsByOffsetsAndAdvances) {
    auto l = label("ABg");
    // Widths: 7 + 7 + 6; one line of 10.
    EXPECT_EQ(l->getContentSize(), (Size{20, 10}));
    EXPECT_EQ(l->lineCount(), 1);
    // The pen stands at 0, 7 and 14. B has an xoffset of 1, so its quad starts at 8 while the pen
    // still moves by the plain advance.
    EXPECT_EQ(xs(*l), (std::vector<float>{0, 8, 14}));
    // yoffset counts down from the line's top: 10 - 2 - 8 = 0; the descender sits lower.
    EXPECT_EQ(ys(*l), (std::vector<float>{0, 0, 10 - 4 - 9}));
    // The source rectangle is in page pixels and comes straight from the font's entry for B.
    EXPECT_EQ(l->glyphs()[1].src, (Rect{8, 0, 6, 8}));
    EXPECT_EQ(l->getAnchorPoint(), (Vec2f{0.5f, 0.5f}));
}

TEST_F(LabelTest, KerningAndUtf8) {
    auto kerned = label("AV");
    // V would start at 7, and the kerning of -2 pulls it to 5. The width shrinks with it: 7 - 2 +
    // 7 = 12.
    EXPECT_EQ(xs(*kerned), (std::vector<float>{0, 5}));
    EXPECT_EQ(kerned->getContentSize().width, 12);
    auto accented = label("A\xC3\xA9");  // "Aé"
    // The two bytes after the A decode to one character, so there are two glyphs and a width of 7
    // + 7 = 14.
    ASSERT_EQ(accented->glyphs().size(), 2u);
    EXPECT_EQ(accented->glyphs()[1].ch, U'\u00e9');
    EXPECT_EQ(accented->getContentSize().width, 14);
}

TEST_F(LabelTest, LineBreaksStackLinesFromTheTop) {
    auto l = label("A\nBB\n");
    EXPECT_EQ(l->lineCount(), 3);  // the trailing break opens an empty last line
    EXPECT_EQ(l->getContentSize(), (Size{14, 30}));
    // Three lines of 10 make the box 30 high. The A sits at 30 - 2 - 8 = 20, both Bs one line
    // lower at 10, and the empty last line only adds height.
    EXPECT_EQ(ys(*l), (std::vector<float>{20, 10, 10}));
}

// The expected xs run through all lines in text order, so a drop back to a small value marks the
// start of a new line.
struct WrapCase {
    const char* text;
    TextHAlignment align;
    int width;
    int lines;
    std::vector<float> xs;
};

// "AB" is 14 wide and a space 4. In a box of 20, right alignment shifts a line by 6 and centring
// by 3. In a box of 40 the whole 32 fits and shifts by 4, which puts the second A at 4 + 14 + 4 =
// 22. W advances 9, so a third one would end at 27 and has to go to the next line.
TEST_F(LabelTest, WrapsAtSpacesOrInsideLongWordsAndAligns) {
    const WrapCase cases[] = {
        // "AB AB" is 32 wide: the space goes, each word gets its own line.
        {"AB AB", TextHAlignment::Left, 20, 2, {0, 8, 0, 8}},
        {"AB AB", TextHAlignment::Right, 20, 2, {6, 14, 6, 14}},
        {"AB AB", TextHAlignment::Center, 20, 2, {3, 11, 3, 11}},
        // Fits on one line: alignment inside the wider box.
        {"AB AB", TextHAlignment::Center, 40, 1, {4, 12, 22, 30}},
        // A word wider than the line is cut where it overflows.
        {"WWWW", TextHAlignment::Left, 20, 2, {0, 9, 0, 9}},
        // Explicit breaks and wrapping together.
        {"A\nAB AB", TextHAlignment::Left, 20, 3, {0, 0, 8, 0, 8}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto l = label(c.text, c.align, c.width);
        EXPECT_EQ(l->lineCount(), c.lines);
        // Once a width is set, the box keeps exactly that width whatever the text needs. Only the
        // height follows the number of lines.
        EXPECT_EQ(l->getContentSize(), (Size{static_cast<float>(c.width), 10.0f * c.lines}));
        EXPECT_EQ(xs(*l), c.xs);
    }
}

// Each setter has to rebuild the glyphs at once, since the results are read straight after the
// call with no frame or draw between them.
TEST_F(LabelTest, SettersLayOutAgain) {
    auto l = label("AB AB");
    EXPECT_EQ(l->lineCount(), 1);
    l->setWidth(20);
    EXPECT_EQ(l->lineCount(), 2);
    l->setAlignment(TextHAlignment::Right);
    // Right alignment moves the 14 wide line to 20 - 14 = 6.
    EXPECT_EQ(l->glyphs().front().pos.x, 6);
    l->setString("W");
    EXPECT_EQ(l->lineCount(), 1);
    // The width set earlier survives a new text: a lone W is narrower, yet the box stays 20 wide.
    EXPECT_EQ(l->getContentSize(), (Size{20, 10}));
    l->setString("");
    EXPECT_TRUE(l->glyphs().empty());
}

TEST_F(LabelTest, DrawsGlyphQuadsWithColourAndOpacity) {
    auto l = label("AB");
    l->setPosition(100, 100);
    l->setColor({10, 20, 30});
    l->setOpacity(51);
    DrawList list;
    l->visit(list, Affine{}, 1.0f);
    ASSERT_EQ(list.commands().size(), 2u);
    // Quads are drawn in text order, so the second command belongs to B.
    const DrawCommand& b = list.commands()[1];
    // The label's tint fills the colour and its opacity of 51 becomes the alpha, as the parent
    // opacity passed in is 1.
    EXPECT_EQ(b.color, (Color4B{10, 20, 30, 51}));
    EXPECT_EQ(b.texture, BMFont::load("mini.fnt")->pages[0].get());
    EXPECT_EQ(b.src, (Rect{8, 0, 6, 8}));
    // Centred anchor: the 14 x 10 box spans (93, 95)..(107, 105); B starts 8 in.
    Vec2f corner = b.transform.apply({0, 0});
    EXPECT_FLOAT_EQ(corner.x, 93 + 8);
    EXPECT_FLOAT_EQ(corner.y, 95);
}

// Each text breaks one rule of the format. parse() has to return null and also fill in the error,
// so a caller never gets a font that is only half read.
TEST(BMFontParse, MalformedTextGivesNullAndSaysWhy) {
    // A valid beginning for several cases below, so that each can fail only because of the line
    // added after it.
    const char* common = "common lineHeight=10 base=8 scaleW=64 scaleH=16 pages=1\npage id=0 file=\"p.png\"\n";
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no common line", "info face=\"x\" size=8\n"},
        {"binary format", "BMF\x03\x01\x02"},
        {"number that is not one", "common lineHeight=ten base=8 pages=1\n"},
        {"zero line height", "common lineHeight=0 base=8 pages=0\n"},
        {"unterminated quote", std::string(common) + "info face=\"broken size=8\n"},
        {"page not declared", std::string(common) + "page id=3 file=\"q.png\"\n"},
        {"page without a file", "common lineHeight=10 base=8 pages=2\npage id=0 file=\"p.png\"\n"},
        {"char on a missing page", std::string(common) + "char id=65 x=0 y=0 width=1 height=1 page=4\n"},
        {"unknown line", std::string(common) + "glyph id=65\n"},
        {"garbage pair", std::string(common) + "char id=65 x\n"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        std::string error;
        // The empty second argument leaves the page names without a directory in front.
        EXPECT_EQ(BMFont::parse(text, "", &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

// The int sum of yoffset and height would be 2147483647 + 8, past the largest int, so the layout
// has to compute in a type with more range. The page file is only named: parsing succeeds without
// a picture being there.
TEST(BMFontParse, OffsetsAtTheIntLimitsLayOutWithoutOverflow) {
    auto font = BMFont::parse(
        "common lineHeight=10 base=8 scaleW=64 scaleH=16 pages=1\npage id=0 file=\"p.png\"\n"
        "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=2147483647 xadvance=5 page=0\n",
        "", nullptr);
    ASSERT_TRUE(font);
    Label label;
    label.setFont(font);
    label.setString("A");
    ASSERT_EQ(label.glyphs().size(), 1u);
    // Far below the line's top, never wrapped round to far above it.
    EXPECT_FLOAT_EQ(label.glyphs()[0].pos.y, 10.0f - 2147483647.0f - 8.0f);
}

// Three different failures: no file, text that does not parse, and a valid font whose page image
// is absent. All end the same way, with a usable label that has no font.
TEST_F(LabelTest, MissingOrMalformedFontShowsNothingAndLogs) {
    dir.write("broken.fnt", "common lineHeight=abc\n");
    dir.write("nopage.fnt", "common lineHeight=10 base=8 pages=1\npage id=0 file=\"absent.png\"\n");
    for (const char* file : {"absent.fnt", "broken.fnt", "nopage.fnt"}) {
        SCOPED_TRACE(file);
        // Emptied for each file, so a log line from an earlier pass cannot satisfy the check
        // below.
        platform.clearOutput();
        auto l = Label::createWithBMFont(file, "AB");
        EXPECT_EQ(l->font(), nullptr);
        EXPECT_TRUE(l->glyphs().empty());
        DrawList list;
        // Drawing a label without a font has to be harmless and add no commands.
        l->visit(list, Affine{}, 1.0f);
        EXPECT_TRUE(list.commands().empty());
        auto lines = platform.logLines();
        // The log has to name the .fnt itself. For "nopage.fnt" a message about the picture alone
        // would not be enough.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(file) != std::string::npos; }));
    }
}

}  // namespace

namespace {

// The game's own fonts load through the asset search paths and lay out printable ASCII.
TEST(GameFonts, EveryShippedFontLoadsAndLaysOutText) {
    headless::HeadlessPlatform platform{{HALCYRA_ASSETS_DIR}};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(HALCYRA_ASSETS_DIR) + "/fonts"))
        if (entry.path().extension() == ".fnt") names.push_back("fonts/" + entry.path().filename().string());
    // Without this check an empty folder would let the loop below pass without testing a single
    // font.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto font = BMFont::load(name);
        ASSERT_NE(font, nullptr);
        // Codes 33 to 126 are the visible ASCII characters. The space, 32, is left out because it
        // needs no picture.
        for (int c = 33; c < 127; ++c) EXPECT_NE(font->glyph(c), nullptr) << "char " << c;
        auto l = Label::createWithBMFont(name, "0000000000\n$000000000");
        EXPECT_EQ(l->lineCount(), 2);
        EXPECT_EQ(l->glyphs().size(), 20u);  // ten digits, "$" and nine
        EXPECT_EQ(l->getContentSize().height, 2.0f * static_cast<float>(font->line_height));
    }
    // Covers all the fonts together: loading and laying them out must not log a single line.
    EXPECT_TRUE(platform.logLines().empty());
}

// A server's message may be one word far longer than the menu: it breaks at the line width,
// every line full, nothing lost, and words after it wrap as usual.
TEST(GameFonts, AWordOf200000CharactersBreaksAtTheLineWidth) {
    headless::HeadlessPlatform platform{{HALCYRA_ASSETS_DIR}};
    auto font = BMFont::load("fonts/pressstart-small.fnt");
    ASSERT_NE(font, nullptr);
    // A single word with no place to break, so each break inside it has to come from the line
    // width.
    const std::string word(200000, 'W');
    auto l = Label::createWithBMFont("fonts/pressstart-small.fnt", word + " AND MORE", TextHAlignment::Left, 460);
    const float advance = static_cast<float>(font->glyph('W')->xadvance);
    // The cast rounds down to whole glyphs: with an advance of 10, for example, 46 of them would
    // fit in 460.
    const int per_line = static_cast<int>(460 / advance);
    // " AND MORE" adds seven letters, its two spaces make no glyphs.
    ASSERT_EQ(l->glyphs().size(), word.size() + 7);
    std::map<float, int> per_row;  // glyphs on each line, keyed by the line's height
    for (const Label::Glyph& g : l->glyphs()) {
        // A glyph's x already includes its xoffset, so the right-hand limit is moved by the same
        // amount.
        EXPECT_LE(g.pos.x + advance, 460.0f + font->glyph(static_cast<int>(g.ch))->xoffset);
        // Other letters add 0, so a row's count tells only how many Ws it holds.
        per_row[g.pos.y] += g.ch == U'W' ? 1 : 0;
    }
    const int full_lines = static_cast<int>(word.size()) / per_line;
    int full = 0;
    for (const auto& [y, count] : per_row) full += count == per_line ? 1 : 0;
    // With an advance of 10 the word would fill 200000 / 46 = 4347 lines and leave 38 Ws over.
    // That shorter row is not counted as full, which is why the label has one line more.
    EXPECT_EQ(full, full_lines);
    EXPECT_EQ(l->lineCount(), full_lines + 1);  // the word's last piece shares its line with the rest
}

}  // namespace
