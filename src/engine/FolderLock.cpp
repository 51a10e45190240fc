/*
 * Opens a folder and takes an exclusive flock on its descriptor without waiting. On success the
 * descriptor passes to the returned object, whose destructor closes it; each failure after the
 * open closes it here.
 */
#include "engine/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Log.h"

namespace engine {

std::unique_ptr<FolderLock> FolderLock::acquire(const std::string& dir, Outcome* outcome) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        log("FolderLock: cannot open %s: %s", dir.c_str(), std::strerror(errno));
        *outcome = Outcome::Unavailable;
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close() may overwrite errno.
        int error = errno;
        ::close(fd);
        *outcome = error == EWOULDBLOCK ? Outcome::Busy : Outcome::Unavailable;
        if (error != EWOULDBLOCK) log("FolderLock: cannot lock %s: %s", dir.c_str(), std::strerror(error));
        return nullptr;
    }
    *outcome = Outcome::Locked;
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

// Closing the descriptor also releases the flock, so no explicit unlock is needed.
FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace engine
