/*
 * Builds the form text of a finished run in two steps: check_text() lays out the hashed fields,
 * and body() puts their MD5 among the fields it sends.
 */
#include "meta/ScoreSubmission.h"

#include "app/StringFormat.h"
#include "meta/MD5.h"

namespace score_submission {

std::string check_text(const RunReport& run) {
    // Field order, quotation marks and the six decimals of %f all affect the hash; 2.5 minutes is
    // hashed as "2.500000", quotes included.
    std::string text = string_format("name=%s&level=%i&score=%i&version=%s&time_played=\"%f\"", run.name.c_str(),
                                     run.level, run.score, run.version.c_str(), static_cast<double>(run.time_played));
    if (run.daily) text += string_format("&daily=%s", run.day.c_str());
    return text;
}

std::string body(const RunReport& run) {
    std::string hash = md5(check_text(run));
    std::string text =
        string_format("name=%s&level=%i&score=%i&version=%s&hash=%s&time_played=%f", run.name.c_str(), run.level,
                      run.score, run.version.c_str(), hash.c_str(), static_cast<double>(run.time_played));
    if (run.daily) text += string_format("&daily=%s", run.day.c_str());
    return text + string_format("&ship=%s", run.ship.c_str());
}

}  // namespace score_submission
