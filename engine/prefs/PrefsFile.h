#pragma once
// One store file on disk: opening it (checking it, moving a damaged or foreign file aside,
// falling back to reading a file that cannot be written), loading its rows and writing batches
// of values in one transaction each. Used by one thread at a time.
#include <string>
#include <vector>

#include "engine/prefs/PrefValues.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::prefs {

class PrefsFile {
public:
    enum class Access {
        Writable,  // open, values can be saved
        ReadOnly,  // its values were read, but it cannot be written now
        None,      // nothing could be read from it
    };
    struct Opened {
        Access access = Access::None;
        std::string why;                // what went wrong, for ReadOnly and None
        std::vector<std::string> log;  // lines for the game's log (damage moved aside, skipped rows)
        // Opening it again later may give a writable file without losing anything: its values
        // were read, or it held none.
        bool worthRetrying = false;
    };

    PrefsFile() = default;
    ~PrefsFile() { Close(false); }
    PrefsFile(const PrefsFile&) = delete;
    PrefsFile& operator=(const PrefsFile&) = delete;

    // Opens `path`, loading every readable row into `loaded` (which it clears first).
    Opened Open(const std::string& path, Map& loaded);
    // The open file turned out damaged while saving: it is moved aside and a fresh one opened.
    Opened ReplaceDamaged();
    bool IsWritable() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Saves the values of `nodes` in one transaction; SQLITE_OK or the error.
    int Write(const std::vector<Node*>& nodes);
    // Pages in the write-ahead journal since it was last folded back into the file.
    int JournalPages() const { return journalPages_; }
    // Folds the journal back into the file (PASSIVE, or TRUNCATE to give its space back).
    int Checkpoint(bool truncate);
    // Closes the file, folding the journal back first when `checkpoint`.
    void Close(bool checkpoint);

    std::string ErrorText(int rc) const;
    static bool IsDamage(int rc);

private:
    int OpenWritable(const std::string& path, Map& loaded, int& skipped);
    int OpenReadOnly(const std::string& path, Map& loaded, int& skipped);
    int Exec(const char* sql);
    int Prepare(const char* sql, sqlite3_stmt** st);
    int LoadRows(Map& loaded, int& skipped);
    int CheckShape();
    void CloseDb();
    static int OnJournalWrite(void* self, sqlite3* db, const char* name, int pages);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    std::string path_;
    int journalPages_ = 0;
};

}  // namespace engine::prefs
