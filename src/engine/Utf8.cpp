/*
 * Turns UTF-8 bytes into code points and cuts strings at code point boundaries. Decoding and
 * prefixing both advance a byte index through next(), so they agree on where each character ends
 * and count a bad byte as one character. Removing the last character works backwards from the end
 * instead and decodes nothing.
 */
#include "engine/Utf8.h"

namespace engine::utf8 {

namespace {
// Decodes one code point at `i`, advancing it; one byte at a time on bad input.
char32_t next(const std::string& s, size_t* i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(*i);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra <= 0) {
        ++*i;
        return extra == 0 ? lead : U'\uFFFD';
    }
    // The shift drops the length bits of the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F, so cp goes 0x2, 0x82, 0x20AC.
    char32_t cp = lead & (0x3F >> extra);
    for (size_t k = 1; k <= static_cast<size_t>(extra); ++k) {
        // A sequence cut short by the end of the text or by a non-continuation byte gives up only
        // its lead byte, so decoding resumes at the very next one.
        if (*i + k >= s.size() || (byte(*i + k) & 0xC0) != 0x80) {
            ++*i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (byte(*i + k) & 0x3F);
    }
    *i += static_cast<size_t>(extra) + 1;
    return cp;
}
}  // namespace

std::u32string decode(const std::string& text) {
    std::u32string result;
    for (size_t i = 0; i < text.size();) result.push_back(next(text, &i));
    return result;
}

size_t length(const std::string& text) { return decode(text).size(); }

std::string prefix(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t n = 0; n < count && end < text.size(); ++n) next(text, &end);
    return text.substr(0, end);
}

void popBack(std::string* text) {
    if (text->empty()) return;
    size_t i = text->size() - 1;
    // Step back over continuation bytes to the lead byte.
    while (i > 0 && (static_cast<unsigned char>((*text)[i]) & 0xC0) == 0x80) --i;
    text->erase(i);
}

}  // namespace engine::utf8
