#pragma once
// An advisory lock (flock) on a folder, held for the object's life: one running game per
// settings folder. Every other holder is refused while it lasts, in this process or another.
#include <memory>
#include <string>

namespace engine {

class FolderLock {
public:
    enum class Outcome { Locked, Busy, Unavailable };

    // The lock, or null: `Busy` when another holder has it, `Unavailable` when the folder
    // cannot be opened or locked at all (logged).
    static std::unique_ptr<FolderLock> acquire(const std::string& dir, Outcome* outcome);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace engine
