/*
 * Sends the engine's log, notice and out() text to one size-capped file. Both sinks and the
 * stream's line buffer end in write(), which holds the mutex while it prints, rolls the file over
 * and counts bytes, so one line is complete before the next begins. open() restarts the byte count
 * from the file's size on disk.
 */
#include "engine/sdl/LogFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"

namespace engine::sdl {

namespace fs = std::filesystem;

LogFile::LogFile(std::string path, bool verbose, std::uintmax_t max_bytes)
    : path_(std::move(path)), verbose_(verbose), max_bytes_(max_bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    // On failure file_size() gives the largest value, so a missing file passes the size test;
    // checking ec after it is what stops the rename.
    if (fs::file_size(path_, ec) >= max_bytes_ && !ec) fs::rename(path_, path_ + ".1", ec);
    open("a");
    if (!file_) {
        log("log: cannot write %s, the log stays on the terminal", path_.c_str());
        return;
    }
    setLogSink([this](const std::string& line) { write(line, verbose_); });
    setNoticeSink([this](const std::string& line) { write(line, true); });
    setOutStream(&stream_);
}

LogFile::~LogFile() {
    if (!file_) return;
    stream_.flush();
    setOutStream(nullptr);
    setNoticeSink(nullptr);
    setLogSink(nullptr);
    std::fclose(file_);
}

std::string LogFile::defaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state) return std::string(state) + "/halcyra/halcyra.log";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/halcyra/halcyra.log";
    return ".halcyra/halcyra.log";
}

void LogFile::open(const char* mode) {
    file_ = std::fopen(path_.c_str(), mode);
    std::error_code ec;
    bytes_ = file_ ? fs::file_size(path_, ec) : 0;
    if (ec) bytes_ = 0;
}

void LogFile::write(const std::string& line, bool to_terminal) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (to_terminal) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);  // a terminal or a pipe sees each line as it happens
    }
    if (!file_) return;
    // The 1 is the newline. With a cap of 100 and 95 bytes written, a 4-byte line still fits and a
    // 5-byte one rolls over. A line longer than the cap goes whole into an empty file.
    if (bytes_ + line.size() + 1 > max_bytes_ && bytes_ > 0) {
        // the older half is kept beside the new file, so the log never grows past twice the cap
        std::fclose(file_);
        std::error_code ec;
        fs::rename(path_, path_ + ".1", ec);
        // After a failed rename the full file is still in place, so it is emptied to hold the cap.
        open(ec ? "w" : "a");
        if (!file_) return;
    }
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
    bytes_ += line.size() + 1;
}

// The buffer sets up no put area, so each character arrives here.
LogFile::LineBuffer::int_type LogFile::LineBuffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    char c = traits_type::to_char_type(ch);
    if (c == '\n') {
        log_.write(line_, log_.verbose_);
        line_.clear();
    } else {
        line_ += c;
    }
    return ch;
}

}  // namespace engine::sdl
