/*
 * Formats printf-style messages into single strings and sends them to a replaceable sink or to
 * stderr. log() and notice() format before taking the mutex, then write under it, so lines from
 * different threads don't interleave. A notice without its own sink takes the same route as a log
 * line.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace engine {

namespace {
// Workers log too, so the sink is guarded; out() belongs to the main thread.
std::mutex log_mutex;
// Called with log_mutex held, so a sink must not call log(), notice() or the sink setters: the
// mutex isn't recursive.
std::function<void(const std::string&)> log_sink;
std::function<void(const std::string&)> notice_sink;
// Not owned: a redirected stream must outlive its use here.
std::ostream* out_stream = nullptr;

std::string formatLine(const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf, which only measures, uses up its argument list, so the second pass
    // needs the original intact.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    // One extra byte holds the terminating zero that vsnprintf writes.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    std::string line(buffer.data(), static_cast<size_t>(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

void writeLog(const std::string& line) {
    if (log_sink)
        log_sink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(log_mutex);
    writeLog(line);
}

void notice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(log_mutex);
    if (notice_sink)
        notice_sink(line);
    else
        writeLog(line);
}

void setNoticeSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(log_mutex);
    notice_sink = std::move(sink);
}

std::ostream& out() { return out_stream ? *out_stream : std::cout; }

void setLogSink(std::function<void(const std::string&)> sink) {
    // Once this returns, the previous sink is no longer running or called.
    std::lock_guard<std::mutex> lock(log_mutex);
    log_sink = std::move(sink);
}

void setOutStream(std::ostream* stream) { out_stream = stream; }

}  // namespace engine
