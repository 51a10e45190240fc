#pragma once
// The desktop game's log: every platform-log line and every line the game prints go to a file
// (by default in the XDG state folder), kept under a size by rolling it over to a ".1" file
// beside it. The terminal gets only the notices meant for the player, or everything when verbose.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace engine::sdl {

class LogFile {
public:
    static constexpr std::uintmax_t kMaxBytes = 1u << 20;

    // Opens (appends to) `path` and takes over the engine's log, notice and out() channels.
    // When the file cannot be opened the channels stay as they were: all on the terminal.
    LogFile(std::string path, bool verbose, std::uintmax_t max_bytes = kMaxBytes);
    ~LogFile();  // gives the channels back to the terminal
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

    // $XDG_STATE_HOME/halcyra/halcyra.log, else ~/.local/state/halcyra/halcyra.log.
    static std::string defaultPath();

private:
    // Hands out()'s text to the log a line at a time.
    class LineBuffer : public std::streambuf {
    public:
        explicit LineBuffer(LogFile& log) : log_(log) {}

    protected:
        int_type overflow(int_type ch) override;

    private:
        LogFile& log_;
        std::string line_;
    };

    void write(const std::string& line, bool to_terminal);
    void open(const char* mode);

    std::string path_;
    bool verbose_;
    std::uintmax_t max_bytes_;
    std::uintmax_t bytes_ = 0;
    std::FILE* file_ = nullptr;
    std::mutex mutex_;  // workers log while the main thread prints
    LineBuffer buffer_{*this};
    std::ostream stream_{&buffer_};
};

}  // namespace engine::sdl
