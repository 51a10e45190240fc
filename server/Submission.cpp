#include "server/Submission.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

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

// Well-formed UTF-8 without control characters, which would break the game's table rows.
bool isPrintable(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80                 ? 1
                        : c >= 0xC2 && c <= 0xDF ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (length == 0 || c < 0x20 || c == 0x7f || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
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
    if (name.empty() || !isPrintable(name)) return fail(error, "bad name");
    if (!parseInt(level, &run.level)) return fail(error, "bad level");
    if (!parseInt(score, &run.score)) return fail(error, "bad score");
    if (version.empty() || version.size() > kMaxVersionBytes || !isPrintable(version))
        return fail(error, "bad version");
    if (!parseMinutes(time_played, &run.time_played)) return fail(error, "bad time_played");
    if (is_daily && !looksLikeDayKey(daily)) return fail(error, "bad daily");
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
