#include "engine/prefs/DataFolderLock.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace engine::prefs {

#ifdef __EMSCRIPTEN__
// One page is one copy of the game; there is nothing to lock.
DataFolderLock::Result DataFolderLock::Acquire(const std::string&) { return Result::Locked; }
void DataFolderLock::Release() {}
#else
DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder) {
    Release();
    // The folder itself is locked (flock works on a directory), so a read-only folder can be
    // locked too and no lock file is left behind.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Result::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Locked;
}

void DataFolderLock::Release() {
    if (fd_ >= 0) {
        close(fd_);  // drops the lock
        fd_ = -1;
    }
}
#endif

}  // namespace engine::prefs
