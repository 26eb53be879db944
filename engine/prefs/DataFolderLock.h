#pragma once
// An OS lock on the data folder, held for the whole run, so a second copy of the game cannot
// write over the first one's values. Released when the process ends, however it ends.
#include <string>

namespace engine::prefs {

class DataFolderLock {
public:
    enum class Result { Locked, HeldByAnother, Unavailable };

    DataFolderLock() = default;
    ~DataFolderLock() { Release(); }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Unavailable: the folder cannot be locked here (it cannot be opened, or locks are not
    // supported); the store then goes on without the lock.
    Result Acquire(const std::string& folder);
    void Release();

private:
    [[maybe_unused]] int fd_ = -1;  // unused in the browser build, which has no lock
};

}  // namespace engine::prefs
