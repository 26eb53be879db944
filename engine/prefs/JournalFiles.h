#pragma once
// SQLite makes a store's journal files (-wal, -shm) with the store file's own mode. Made while
// the store was read-only, they stay read-only after the store is writable again, and SQLite
// then takes the whole store as read-only. Before a store is opened for writing, journal files
// that cannot be written are given the store's mode again (the game made them, so it may), and
// a shared-memory index that still cannot be written is made again (SQLite rebuilds it from
// the journal; nothing of the game's is in it). Call it only while no connection of this
// program has the store open.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace engine::prefs {

inline void MendJournalFiles(const std::string& path) {
    struct stat store {};
    if (::stat(path.c_str(), &store) != 0 || ::access(path.c_str(), W_OK) != 0) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string f = path + suffix;
        if (::access(f.c_str(), F_OK) != 0 || ::access(f.c_str(), W_OK) == 0) continue;
        if (::chmod(f.c_str(), store.st_mode & 0777) == 0 && ::access(f.c_str(), W_OK) == 0) continue;
        if (suffix[1] == 's') ::unlink(f.c_str());
    }
}

}  // namespace engine::prefs
