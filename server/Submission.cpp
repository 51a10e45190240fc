#include "server/Submission.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <json/json.h>

#include "meta/MD5.h"
#include "server/DayKey.h"

namespace server {

namespace {

// Walks the body key by key, in the order the game writes them.
class FormReader {
public:
    explicit FormReader(const std::string& body) : body_(body) {}

    // True when the body continues with "key=" at the read position.
    bool startsWith(const std::string& key) const { return body_.compare(pos_, key.size() + 1, key + "=") == 0; }

    // The value of `key`, up to the first "&next=" after it: a name may hold '&' itself.
    bool valueBefore(const std::string& key, const std::string& next, std::string* out) {
        if (!startsWith(key)) return false;
        size_t start = pos_ + key.size() + 1;
        size_t end = body_.find("&" + next + "=", start);
        return take(start, end, out);
    }

    // The value of `key`, up to the next '&'.
    bool value(const std::string& key, std::string* out) {
        if (!startsWith(key)) return false;
        size_t start = pos_ + key.size() + 1;
        return take(start, body_.find('&', start), out);
    }

    // The value of `key` up to the end of the body.
    bool rest(const std::string& key, std::string* out) {
        if (!startsWith(key)) return false;
        *out = body_.substr(pos_ + key.size() + 1);
        pos_ = body_.size();
        return true;
    }

private:
    bool take(size_t start, size_t end, std::string* out) {
        if (end == std::string::npos) return false;
        *out = body_.substr(start, end - start);
        pos_ = end + 1;
        return true;
    }

    const std::string& body_;
    size_t pos_ = 0;
};

bool isDigits(const std::string& text, size_t from) {
    if (from >= text.size()) return false;
    for (size_t i = from; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// What "%i" prints for a 32-bit int.
bool parseInt(const std::string& text, int* value) {
    size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (!isDigits(text, digits) || text.size() - digits > 10) return false;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

// What "%f" prints for a time that is not negative: digits, a point, digits.
bool parseMinutes(const std::string& text, double* value) {
    size_t point = text.find('.');
    if (point == std::string::npos || point == 0 || point > 15) return false;
    if (!isDigits(text.substr(0, point), 0) || !isDigits(text, point + 1)) return false;
    double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Decodes one UTF-8 sequence at `i` (shortest form, no surrogates); false when malformed.
bool nextCodePoint(const std::string& text, size_t& i, char32_t* out) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    size_t length = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
    *out = cp;
    return true;
}

// Controls, format characters (bidi marks and overrides among them), line and paragraph
// separators and noncharacters: they break a table row or reorder what others see.
bool isHiddenCodePoint(char32_t cp) {
    struct Range {
        char32_t first, last;
    };
    static const Range kHidden[] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFDD0, 0xFDEF},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    if ((cp & 0xFFFE) == 0xFFFE) return true;  // U+xFFFE and U+xFFFF of every plane
    for (const Range& r : kHidden)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

// Spaces and the fillers that draw as nothing.
bool isBlankCodePoint(char32_t cp) {
    return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000 || cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0 || cp == 0x2800;
}

// Well-formed UTF-8 without control characters, which would break the game's table rows.
bool isPrintable(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        if (!nextCodePoint(text, i, &cp) || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    }
    return true;
}

bool isHash(const std::string& text) {
    if (text.size() != 32) return false;
    for (unsigned char c : text)
        if (!std::isxdigit(c)) return false;
    return true;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<Submission> fail(std::string* error, const std::string& why) {
    *error = why;
    return std::nullopt;
}

}  // namespace

std::string checkText(const std::string& name, const std::string& level, const std::string& score,
                      const std::string& version, const std::string& time_played, const std::string& daily) {
    std::string text = "name=" + name + "&level=" + level + "&score=" + score + "&version=" + version +
                       "&time_played=\"" + time_played + "\"";
    if (!daily.empty()) text += "&daily=" + daily;
    return text;
}

bool isDisplayableName(const std::string& text) {
    bool visible = false;
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        if (!nextCodePoint(text, i, &cp) || isHiddenCodePoint(cp)) return false;
        visible = visible || !isBlankCodePoint(cp);
    }
    return visible;
}

bool isShipText(const std::string& text) {
    if (text.size() > kMaxShipBytes || text.empty() || text.back() != '\n') return false;
    // The JSON reader passes any bytes inside strings; a database refuses text that is not
    // UTF-8, and with it the whole batch the run shared.
    char32_t cp;
    for (size_t i = 0; i < text.size();)
        if (!nextCodePoint(text, i, &cp)) return false;
    // One reader per thread: setting a builder up took more time than reading the ship.
    thread_local std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["failIfExtra"] = true;
        builder["rejectDupKeys"] = true;
        builder["allowComments"] = false;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    Json::Value ship;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &ship, &errors)) return false;
    } catch (const Json::Exception&) {
        return false;  // nesting past the reader's stack limit throws instead of failing
    }
    return ship.isObject() && ship.size() == 1 && ship["player"].isObject();
}

std::string cutUtf8(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::optional<Submission> readSubmission(const std::string& body, std::string* error) {
    FormReader form(body);
    std::string name, level, score, version, hash, time_played, daily, ship;
    if (!form.valueBefore("name", "level", &name) || !form.value("level", &level) || !form.value("score", &score) ||
        !form.value("version", &version) || !form.value("hash", &hash) || !form.value("time_played", &time_played))
        return fail(error, "missing fields");
    bool is_daily = form.startsWith("daily");
    if (is_daily && !form.value("daily", &daily)) return fail(error, "missing fields");
    if (!form.rest("ship", &ship)) return fail(error, "missing fields");

    Submission run;
    if (!isDisplayableName(name)) return fail(error, "bad name");
    if (!parseInt(level, &run.level)) return fail(error, "bad level");
    if (!parseInt(score, &run.score)) return fail(error, "bad score");
    if (version.empty() || version.size() > kMaxVersionBytes || !isPrintable(version))
        return fail(error, "bad version");
    if (!parseMinutes(time_played, &run.time_played)) return fail(error, "bad time_played");
    if (is_daily && !looksLikeDayKey(daily)) return fail(error, "bad daily");
    if (!isShipText(ship)) return fail(error, "bad ship");
    if (!isHash(hash)) return fail(error, "bad hash");
    if (lower(hash) != md5(checkText(name, level, score, version, time_played, daily)))
        return fail(error, "hash does not match");

    run.name = cutUtf8(name, kMaxNameBytes);
    run.version = version;
    run.daily = daily;
    run.ship = ship;
    return run;
}

}  // namespace server
