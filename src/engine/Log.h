#pragma once
// Two diagnostic channels: the platform log (printf-style, stderr or a log file) and the
// game's standard output (one message per line). Backends and tests may redirect both.
// A notice is a platform-log line the player should see even when the log goes to a file.
#include <functional>
#include <ostream>
#include <string>

namespace engine {

// printf-style line to the platform log.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style line for the player (window, sound, score server): to the notice sink when one
// is set, else to the platform log like log().
void notice(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The game's standard output stream (std::cout unless redirected).
std::ostream& out();

// Redirection: each complete platform-log line is passed to `sink` (null restores stderr).
void setLogSink(std::function<void(const std::string&)> sink);
// Redirection of notices (null sends them to the platform log again).
void setNoticeSink(std::function<void(const std::string&)> sink);
// Redirects out() to `stream` (null restores std::cout).
void setOutStream(std::ostream* stream);

}  // namespace engine
