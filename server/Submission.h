#pragma once
// A finished run as the game posts it to "/allscores":
//   name=%s&level=%i&score=%i&version=%s&hash=%s&time_played=%f[&daily=%s]&ship=%s
// The game does not percent-encode the values, so the keys are found in their fixed order
// rather than by splitting the whole body, and "ship" (compact JSON) runs to the end.
#include <optional>
#include <string>

namespace server {

// Longest name kept; the game's names are five characters, this leaves room for UTF-8.
constexpr size_t kMaxNameBytes = 16;
constexpr size_t kMaxVersionBytes = 32;
// The game's ship text is about 1 KB; a ship with every mount and a long name stays far below.
constexpr size_t kMaxShipBytes = 32 * 1024;

struct Submission {
    std::string name;  // as stored: cut to kMaxNameBytes on a character boundary
    int level = 0;
    int score = 0;
    std::string version;
    double time_played = 0;  // minutes
    std::string daily;  // the day key of a daily-challenge run, empty for a normal run
    std::string ship;
};

// The run read from the form, or nothing with `error` saying why in one line: a missing or
// malformed field, a name that is blank or holds control, format or bidi characters, a ship
// text not in the game's format, or a "hash" that is not the MD5 of the run's check text.
std::optional<Submission> readSubmission(const std::string& body, std::string* error);

// The text the game hashes, built from the field texts exactly as they were sent:
//   name=%s&level=%i&score=%i&version=%s&time_played="%f"[&daily=%s]
std::string checkText(const std::string& name, const std::string& level, const std::string& score,
                      const std::string& version, const std::string& time_played, const std::string& daily);

// `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cutUtf8(const std::string& text, size_t limit);

// Well-formed UTF-8 that is not blank and holds no control, format, separator or bidi character.
bool isDisplayableName(const std::string& text);

// The compact JSON the game writes: one object whose only member "player" is an object, then a line break.
bool isShipText(const std::string& text);

}  // namespace server
