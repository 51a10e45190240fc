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
    // Makes the values durable; false (logged) when they could not be. The in-memory store
    // has nothing to do.
    virtual bool flush() { return true; }
    // The same, with the slow part (the disk's sync) off the calling thread where the store can:
    // the values are taken now, a later flush() or the store's end waits for the write, and a
    // write that fails is logged (the next flush tries again).
    virtual void flushInBackground() { flush(); }

    using Value = std::variant<int, std::string>;
    const std::map<std::string, Value>& values() const { return values_; }

protected:
    std::map<std::string, Value> values_;
};

// One JSON object in a file, e.g. $XDG_DATA_HOME/halcyra/settings.json. flush() writes a
// temporary file of its own, fsyncs it, renames it over the old one and fsyncs the directory,
// so a crash or a second writer leaves the old or a new file, never a torn one. A corrupt file is logged, kept aside
// (see CorruptBackup.h) and the store starts empty.
class FileSettings : public Settings {
public:
    explicit FileSettings(std::string path);
    ~FileSettings() override;
    // Writes the file unless it already holds these values; false when it cannot be written
    // (disk full, read-only folder): the old file is then left as it was.
    bool flush() override;
    void flushInBackground() override;
    const std::string& path() const { return path_; }
    bool loadedCorrupt() const { return corrupt_; }
    // Deletes the temporary files of writes cut short (a crash, a kill) beside the file. Only
    // while the folder's lock is held: then no other writer can be in the middle of one.
    void removeLeftovers() const;

    // The settings directory: `override_dir` if given, else $HALCYRA_SAVE_DIR, else
    // $XDG_DATA_HOME/halcyra, else ~/.local/share/halcyra. (HALCYRA_DATA_DIR names the assets.)
    static std::string defaultDirectory(const std::string& override_dir = "");

private:
    void load();
    std::string serialize() const;
    bool write(std::string text);  // written_ becomes `text` once it is on disk
    void waitForBackgroundWrite();
    std::string path_;
    std::string written_;  // what the file holds, as serialize() would write it (the writer's while one runs)
    std::thread writer_;  // the background write in flight, if any
    bool corrupt_ = false;
    bool unreadable_ = false;
};

}  // namespace engine
