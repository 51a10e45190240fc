#pragma once
// Key-value settings store: ints and strings by key, flushed explicitly.
#include <map>
#include <string>
#include <thread>
#include <variant>

namespace engine {

class Settings {
public:
    virtual ~Settings() = default;
    // A key that is absent, or holds the other type, reads as `fallback`.
    virtual int getInt(const std::string& key, int fallback = 0) const;
    virtual std::string getString(const std::string& key, const std::string& fallback = "") const;
    virtual void setInt(const std::string& key, int value);
    virtual void setString(const std::string& key, const std::string& value);
    virtual bool has(const std::string& key) const;
    virtual void remove(const std::string& key);
    // Makes the values durable; the in-memory store has nothing to do.
    virtual void flush() {}
    // The same, with the slow part (the disk's sync) off the calling thread where the store can:
    // the values are taken now, a later flush() or the store's end waits for the write.
    virtual void flushInBackground() { flush(); }

    using Value = std::variant<int, std::string>;
    const std::map<std::string, Value>& values() const { return values_; }

protected:
    std::map<std::string, Value> values_;
};

// One JSON object in a file, e.g. $XDG_DATA_HOME/halcyra/settings.json. flush() writes a
// temporary file, fsyncs it, renames it over the old one and fsyncs the directory, so a crash
// leaves the old or the new file, never a torn one. A corrupt file is logged, kept aside as
// "<file>.corrupt", and the store starts empty.
class FileSettings : public Settings {
public:
    explicit FileSettings(std::string path);
    ~FileSettings() override;
    void flush() override;
    void flushInBackground() override;
    const std::string& path() const { return path_; }
    bool loadedCorrupt() const { return corrupt_; }

    // The settings directory: `override_dir` if given, else $HALCYRA_SAVE_DIR, else
    // $XDG_DATA_HOME/halcyra, else ~/.local/share/halcyra. (HALCYRA_DATA_DIR names the assets.)
    static std::string defaultDirectory(const std::string& override_dir = "");

private:
    void load();
    std::string document() const;
    void write(const std::string& text) const;
    void waitForBackgroundWrite();
    std::string path_;
    std::thread writer_;  // the background write in flight, if any
    bool corrupt_ = false;
    bool unreadable_ = false;
};

}  // namespace engine
