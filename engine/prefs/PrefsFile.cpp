#include "engine/prefs/PrefsFile.h"

#include <sqlite3.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/prefs/JournalFiles.h"
#include "engine/prefs/SqliteUri.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;

// Values of the "type" column.
enum StoredType : int { kInt = 1, kFloat = 2, kText = 3 };

// Longer keys or texts in a file are not loaded (a hand-edited or hostile file must not make
// the game allocate without bound).
constexpr int kMaxLoadedBytes = 16 * 1024 * 1024;

// A file that opens as a database but holds something else under our table's name.
constexpr int kForeign = -1;

// Another program holding the file: each attempt waits this long for it, and opening is tried
// again until the deadline.
constexpr int kBusyMillis = 1000;
constexpr auto kOpenDeadline = std::chrono::seconds(5);

// The journal is cut back to this size whenever it has been folded into the file, so a nearly
// full disk still has room for the next save.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=262144";

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    return ec ? 0 : size;
}

// Whether the file is there but cannot be a store: a file without the SQLite header, or an
// empty file whose journal holds something (its contents were lost; SQLite would remove that
// journal). Checked before SQLite touches the file. An empty file alone is a fresh store (a
// first run that found the disk full leaves one).
bool ClearlyNotAStore(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;  // SQLite will say why
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (got == 0) return SizeOf(path + "-wal") > 0;
    return got < sizeof header || std::memcmp(header, kMagic, got) != 0;
}

// An empty or absent file: nothing in it to lose.
bool HoldsNothing(const std::string& path) { return !Exists(path) || SizeOf(path) == 0; }

// Renames the file and its -wal/-shm companions to "<file>.corrupt-<unix time>[-n]".
// Returns the new name, or an empty string when the file could not be moved.
std::string MoveAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = stem;
    for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n) {
        target = stem + "-" + std::to_string(n);
    }
    std::error_code ec;
    if (Exists(path)) {
        fs::rename(path, target, ec);
        if (ec) return {};
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (Exists(path + suffix)) fs::rename(path + suffix, target + suffix, ec);
    }
    return target;
}

// One row of the file as a value; false for rows this version cannot read.
bool ReadRow(sqlite3_stmt* st, std::string& key, Value& value) {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT) return false;
    const int keyBytes = sqlite3_column_bytes(st, 0);
    if (keyBytes > kMaxLoadedBytes) return false;
    const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (keyText == nullptr) return false;
    key.assign(keyText, static_cast<size_t>(keyBytes));
    if (sqlite3_column_type(st, 1) != SQLITE_INTEGER) return false;
    const int valueType = sqlite3_column_type(st, 2);
    switch (sqlite3_column_int64(st, 1)) {
        case kInt: {
            if (valueType != SQLITE_INTEGER) return false;
            const sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v < INT32_MIN || v > INT32_MAX) return false;
            value = static_cast<int>(v);
            return true;
        }
        case kFloat: {
            if (valueType == SQLITE_NULL) {  // SQLite keeps a NaN as NULL
                value = std::nanf("");
                return true;
            }
            if (valueType != SQLITE_FLOAT && valueType != SQLITE_INTEGER) return false;
            const double d = sqlite3_column_double(st, 2);
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
                value = std::copysign(INFINITY, static_cast<float>(std::signbit(d) ? -1 : 1));
            } else {
                value = static_cast<float>(d);
            }
            return true;
        }
        case kText: {
            if (valueType != SQLITE_TEXT && valueType != SQLITE_BLOB) return false;
            const int bytes = sqlite3_column_bytes(st, 2);
            if (bytes > kMaxLoadedBytes) return false;
            const void* data = valueType == SQLITE_TEXT
                                   ? static_cast<const void*>(sqlite3_column_text(st, 2))
                                   : sqlite3_column_blob(st, 2);
            value = data == nullptr ? std::string()
                                    : std::string(static_cast<const char*>(data),
                                                  static_cast<size_t>(bytes));
            return true;
        }
        default:
            return false;
    }
}

int BindValue(sqlite3_stmt* st, const Value& value) {
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(st, 2, kInt);
        return sqlite3_bind_int(st, 3, *i);
    }
    if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(st, 2, kFloat);
        return sqlite3_bind_double(st, 3, static_cast<double>(*f));
    }
    const std::string& text = std::get<std::string>(value);
    sqlite3_bind_int(st, 2, kText);
    return sqlite3_bind_text64(st, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool EqualsNoCase(const unsigned char* text, const char* expected) {
    return text != nullptr && sqlite3_stricmp(reinterpret_cast<const char*>(text), expected) == 0;
}

}  // namespace

bool PrefsFile::IsDamage(int rc) {
    const int primary = rc & 0xff;
    return rc != kForeign && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
}

std::string PrefsFile::ErrorText(int rc) const {
    if (rc == kForeign) return "it is not a preference store";
    if (db_ != nullptr && sqlite3_errcode(db_) == rc) return sqlite3_errmsg(db_);
    return sqlite3_errstr(rc);
}

void PrefsFile::CloseDb() {
    for (sqlite3_stmt** st : {&upsert_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    journalPages_ = 0;
}

void PrefsFile::Close(bool checkpoint) {
    if (db_ != nullptr) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
    CloseDb();
}

// Runs a statement that returns no rows or whose rows do not matter.
int PrefsFile::Exec(const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        do rc = sqlite3_step(st);
        while (rc == SQLITE_ROW);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

int PrefsFile::Prepare(const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
}

namespace {

// "ok" from quick_check, else SQLITE_CORRUPT (or the error the check itself ran into).
int QuickCheck(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            rc = (text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0)
                     ? SQLITE_OK
                     : SQLITE_CORRUPT;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

// Whether the file holds no pages yet (made just now, or an empty file).
int IsEmpty(sqlite3* db, bool& empty) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        empty = rc == SQLITE_ROW && sqlite3_column_int64(st, 0) == 0;
        rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    sqlite3_finalize(st);
    return rc;
}

// The journal mode the file ends up in after asking for WAL ("wal" unless it cannot be).
int SwitchToJournal(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            rc = EqualsNoCase(sqlite3_column_text(st, 0), "wal") ? SQLITE_OK : SQLITE_READONLY;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_READONLY;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

}  // namespace

// Our table, if there is one, must be exactly ours: a table (not a view) with the columns key,
// type and value and key as its primary key. Anything else under that name is another
// program's, and writing into it would misbehave (a table without the key gains a row with
// every save).
int PrefsFile::CheckShape() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT type FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE", -1, &st,
                                nullptr);
    if (rc != SQLITE_OK) return rc;
    bool present = false, isTable = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        present = true;
        isTable = isTable && EqualsNoCase(sqlite3_column_text(st, 0), "table");
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;
    if (!present) return SQLITE_OK;
    if (!isTable) return kForeign;

    rc = sqlite3_prepare_v2(db_, "SELECT name, pk FROM pragma_table_info('prefs')", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    static constexpr const char* kColumns[] = {"key", "type", "value"};
    int column = 0;
    bool ours = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (column >= 3 || !EqualsNoCase(sqlite3_column_text(st, 0), kColumns[column]) ||
            sqlite3_column_int(st, 1) != (column == 0 ? 1 : 0)) {
            ours = false;
        }
        ++column;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;
    return ours && column == 3 ? SQLITE_OK : kForeign;
}

// Reads every row of our table (none when the file has no table yet).
int PrefsFile::LoadRows(Map& loaded, int& skipped) {
    loaded.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE", -1,
                                &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    const bool present = rc == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return rc;
    if (!present) return SQLITE_OK;

    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::string key;
    Value value;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (ReadRow(st, key, value)) {
            loaded.insert_or_assign(key, Entry{std::move(value), false});
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int PrefsFile::OnJournalWrite(void* self, sqlite3*, const char*, int pages) {
    static_cast<PrefsFile*>(self)->journalPages_ = pages;
    return SQLITE_OK;
}

// Opens the file for reading and writing, checks it and loads it. On failure the connection is
// closed again.
int PrefsFile::OpenWritable(const std::string& path, Map& loaded, int& skipped) {
    MendJournalFiles(path);  // after a spell of being read-only
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db_, kBusyMillis);
    // Until the file has passed its check, closing must not fold the journal into it (a
    // damaged store is moved aside exactly as found).
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db_, "main") == 1) rc = SQLITE_READONLY;
    // A new, empty file is set up without waiting for the disk: there is nothing in it to lose,
    // and a set-up cut short leaves a file that is moved aside and made afresh at the next start.
    // (Setting it up costs six syncs otherwise, on the game's thread before its first frame.)
    bool fresh = false;
    if (rc == SQLITE_OK) rc = IsEmpty(db_, fresh);
    if (rc == SQLITE_OK) rc = Exec(fresh ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) rc = SwitchToJournal(db_);
    if (rc == SQLITE_OK) rc = Exec(kJournalSizeLimit);
    // The writer folds the journal back itself, off the game's thread.
    if (rc == SQLITE_OK) rc = Exec("PRAGMA wal_autocheckpoint=0");
    if (rc == SQLITE_OK) rc = QuickCheck(db_);
    if (rc == SQLITE_OK) rc = CheckShape();
    if (rc == SQLITE_OK) rc = LoadRows(loaded, skipped);
    if (rc == SQLITE_OK) {
        rc = Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
    }
    if (rc == SQLITE_OK && fresh) rc = Exec("PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) rc = Prepare("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", &upsert_);
    if (rc == SQLITE_OK) rc = Prepare("BEGIN", &begin_);
    if (rc == SQLITE_OK) rc = Prepare("COMMIT", &commit_);
    if (rc == SQLITE_OK) rc = Prepare("ROLLBACK", &rollback_);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_wal_hook(db_, &PrefsFile::OnJournalWrite, this);
    } else {
        CloseDb();
    }
    return rc;
}

// Reads a file that cannot be written: read-only, then (for a folder where not even the shared
// memory file can be made) as an unchanging file. The connection is closed afterwards.
int PrefsFile::OpenReadOnly(const std::string& path, Map& loaded, int& skipped) {
    int rc = SQLITE_CANTOPEN;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        skipped = 0;
        rc = sqlite3_open_v2(UriFor(path, query).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db_, kBusyMillis);
        if (rc == SQLITE_OK) rc = QuickCheck(db_);
        if (rc == SQLITE_OK) rc = CheckShape();
        if (rc == SQLITE_OK) rc = LoadRows(loaded, skipped);
        CloseDb();
        if (rc == SQLITE_OK || IsDamage(rc) || rc == kForeign) break;
    }
    return rc;
}

PrefsFile::Opened PrefsFile::Open(const std::string& path, Map& loaded) {
    Close(false);
    path_ = path;
    Opened out;
    int skipped = 0;
    auto openWritable = [&] {
        const auto deadline = std::chrono::steady_clock::now() + kOpenDeadline;
        int rc;
        for (;;) {
            skipped = 0;
            rc = OpenWritable(path, loaded, skipped);
            if (!IsBusy(rc) || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return rc;
    };
    int rc = ClearlyNotAStore(path) ? SQLITE_NOTADB : openWritable();
    if (IsDamage(rc) || rc == kForeign) {
        const std::string moved = MoveAside(path);
        if (moved.empty()) {
            out.why = rc == kForeign ? "it is not a preference store and could not be moved aside"
                                     : "it is damaged and could not be moved aside";
            loaded.clear();
            return out;
        }
        out.log.push_back("Preference store " + path + (rc == kForeign ? " is not a preference store" : " was damaged") +
                          "; moved aside to " + moved + ", starting from defaults");
        rc = openWritable();
    }
    if (rc == SQLITE_OK) {
        out.access = Access::Writable;
    } else {
        out.why = ErrorText(rc);
        const bool empty = HoldsNothing(path);
        if (!empty && OpenReadOnly(path, loaded, skipped) == SQLITE_OK) {
            out.access = Access::ReadOnly;
            out.worthRetrying = true;
        } else {
            loaded.clear();
            out.worthRetrying = empty;
        }
    }
    if (skipped > 0) {
        out.log.push_back("Preference store " + path + ": ignored " + std::to_string(skipped) + " unreadable entries");
    }
    return out;
}

PrefsFile::Opened PrefsFile::ReplaceDamaged() {
    Close(false);
    Opened out;
    const std::string moved = MoveAside(path_);
    if (moved.empty()) {
        out.why = "it is damaged and could not be moved aside";
        return out;
    }
    out.log.push_back("Preference store " + path_ + " was damaged; moved aside to " + moved +
                      ", current values saved to a fresh file");
    Map scratch;
    int skipped = 0;
    const int rc = OpenWritable(path_, scratch, skipped);
    if (rc == SQLITE_OK) {
        out.access = Access::Writable;
    } else {
        out.why = ErrorText(rc);
        out.worthRetrying = true;
    }
    return out;
}

int PrefsFile::Write(const std::vector<Node*>& nodes) {
    if (db_ == nullptr) return SQLITE_MISUSE;
    int rc = sqlite3_step(begin_);
    sqlite3_reset(begin_);
    if (rc != SQLITE_DONE) return rc;
    for (const Node* node : nodes) {
        rc = sqlite3_bind_text64(upsert_, 1, node->first.data(), node->first.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc == SQLITE_OK) rc = BindValue(upsert_, node->second.value);
        if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (rc != SQLITE_DONE) break;
    }
    if (rc == SQLITE_DONE) {
        rc = sqlite3_step(commit_);
        sqlite3_reset(commit_);
    }
    if (rc != SQLITE_DONE) {
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
        return rc;
    }
    return SQLITE_OK;
}

int PrefsFile::Checkpoint(bool truncate) {
    if (db_ == nullptr) return SQLITE_OK;
    int inJournal = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                                             &inJournal, &copied);
    if (rc == SQLITE_OK && copied >= inJournal) journalPages_ = 0;
    return rc;
}

}  // namespace engine::prefs
