#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <json/json.h>

#include "engine/CorruptBackup.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace engine {

namespace {

constexpr const char* kTemporaryMark = ".tmp-";

std::string parentDirectory(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool fsyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Temporary files are "<file>.tmp-<pid>-<n>": unique to each write, so two writers at once
// never write into one file.
std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> writes{0};
    return path + kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(writes++);
}

// Temp file, fsync, rename, fsync of the directory: a crash at any point leaves
// either the old file or the new one under `path`.
bool writeAtomically(const std::string& path, const std::string& data, std::string* error) {
    std::string dir = parentDirectory(path);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string tmp = temporaryName(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (!fsyncPath(dir, O_RDONLY | O_DIRECTORY)) *error = "cannot sync " + dir;
    return true;
}

// 3.0 in the file is not an int: only integer tokens in range are.
bool isWholeInt(const Json::Value& value) {
    return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
}

}  // namespace

FileSettings::FileSettings(std::string path) : path_(std::move(path)) { load(); }

void FileSettings::load() {
    std::string text;
    if (!fileExists(path_)) return;  // first start: nothing stored yet
    if (!readFile(path_, &text)) {
        unreadable_ = true;
        log("Settings: cannot read %s; it will not be written over", path_.c_str());
        return;
    }
    Json::Value root;
    std::string errors;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::Exception& e) {  // thrown for nesting deeper than the reader allows
        errors = e.what();
    }
    if (!parsed || !root.isObject()) {
        corrupt_ = true;
        std::string aside, error;
        if (keepCorruptFile(path_, &aside, &error)) {
            log("Settings: %s is corrupt (%s); kept as %s, starting from defaults", path_.c_str(),
                parsed ? "not an object" : errors.c_str(), aside.c_str());
        } else {
            // what cannot be kept aside may still be the player's only copy of a run
            unreadable_ = true;
            log("Settings: %s is corrupt and cannot be kept aside (%s); it will not be written over", path_.c_str(),
                error.c_str());
        }
        return;
    }
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& value = root[key];
        if (value.isString())
            values_[key] = value.asString();
        else if (isWholeInt(value))
            values_[key] = value.asInt();
        else
            log("Settings: %s: '%s' is neither an int nor a string, ignored", path_.c_str(), key.c_str());
    }
    written_ = serialize();
}

FileSettings::~FileSettings() { waitForBackgroundWrite(); }

bool FileSettings::flush() {
    // a file that exists but could not be read still holds the player's runs and scores
    if (unreadable_) {
        log("Settings: not writing over %s, which could not be read", path_.c_str());
        return false;
    }
    std::string text = serialize();
    waitForBackgroundWrite();  // the older write must not land after this one
    if (text == written_) return true;  // the file already holds exactly this
    return write(std::move(text));
}

void FileSettings::flushInBackground() {
    if (unreadable_) {
        log("Settings: not writing over %s, which could not be read", path_.c_str());
        return;
    }
    std::string text = serialize();
    waitForBackgroundWrite();
    if (text == written_) return;
    writer_ = std::thread([this, text = std::move(text)]() mutable { write(std::move(text)); });
}

void FileSettings::waitForBackgroundWrite() {
    if (writer_.joinable()) writer_.join();
}

bool FileSettings::write(std::string text) {
    std::string error;
    if (!writeAtomically(path_, text, &error)) {
        log("Settings: flush failed: %s", error.c_str());
        return false;
    }
    if (!error.empty()) log("Settings: %s", error.c_str());
    written_ = std::move(text);
    return true;
}

std::string FileSettings::serialize() const {
    Json::Value root(Json::objectValue);
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value))
            root[key] = *i;
        else
            root[key] = std::get<std::string>(value);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    // bytes go out as they are (only control characters escaped), so every value read back is
    // the one stored, byte for byte, even text that is not valid UTF-8
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

void FileSettings::removeLeftovers() const {
    std::filesystem::path file(path_);
    std::string prefix = file.filename().string() + kTemporaryMark;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(parentDirectory(path_), ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        log("Settings: removing %s, left by a write that was cut short", name.c_str());
        std::filesystem::remove(entry.path(), ec);
    }
}

std::string FileSettings::defaultDirectory(const std::string& override_dir) {
    if (!override_dir.empty()) return override_dir;
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    if (std::string dir = env("HALCYRA_SAVE_DIR"); !dir.empty()) return dir;
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty()) return xdg + "/halcyra";
    if (std::string home = env("HOME"); !home.empty()) return home + "/.local/share/halcyra";
    return ".halcyra";
}

}  // namespace engine
