#pragma once
#include <string>

// A finished run as the score server receives it.
struct RunReport {
    std::string name;
    int level = 0;
    int score = 0;
    std::string version;
    float time_played = 0;  // minutes
    bool daily = false;
    std::string day;  // sent with daily-challenge runs only
    std::string ship;  // compact JSON {"player": <ship object>} with its line break
};

namespace score_submission {

// The text whose MD5 goes into "hash"; the time stands in quotation marks here only.
std::string check_text(const RunReport& run);
// The POST form. Values go in as they are, without percent-encoding: the server reads this form.
std::string body(const RunReport& run);

}  // namespace score_submission
