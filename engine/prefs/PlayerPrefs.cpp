#include "engine/prefs/PlayerPrefs.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <variant>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Values of the "type" column.
enum StoredType : int { kInt = 1, kFloat = 2, kText = 3 };

// Longer keys or texts in a file are not loaded (a hand-edited or hostile file must not make
// the game allocate without bound).
constexpr int kMaxLoadedBytes = 16 * 1024 * 1024;

using Value = std::variant<int, float, std::string>;

struct Entry {
    Value value;
    bool dirty = false;
};

using Map = std::map<std::string, Entry, std::less<>>;
using Node = Map::value_type;

struct Store {
    Map values;
    std::vector<Node*> dirty;  // written since the last successful commit, each once
    std::string path;          // the file being used (also kept while only in memory after a failure)
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    bool saveFailureLogged = false;
};

Store& S() {
    static Store store;
    return store;
}

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string ErrorText(int rc) {
    Store& s = S();
    if (s.db != nullptr && sqlite3_errcode(s.db) == rc) return sqlite3_errmsg(s.db);
    return sqlite3_errstr(rc);
}

void CloseDb() {
    Store& s = S();
    for (sqlite3_stmt** st : {&s.upsert, &s.begin, &s.commit, &s.rollback}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (s.db != nullptr) {
        sqlite3_close_v2(s.db);
        s.db = nullptr;
    }
}

void MarkDirty(Node& node) {
    if (!node.second.dirty) {
        node.second.dirty = true;
        S().dirty.push_back(&node);
    }
}

void MarkAllDirty() {
    for (Node& node : S().values) MarkDirty(node);
}

// Runs a statement that returns no rows or whose rows do not matter.
int Exec(const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(S().db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        do rc = sqlite3_step(st);
        while (rc == SQLITE_ROW);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

// "ok" from quick_check, else SQLITE_CORRUPT (or the error the check itself ran into).
int QuickCheck() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(S().db, "PRAGMA quick_check", -1, &st, nullptr);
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

int Prepare(const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(S().db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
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

// Reads every row; values already in memory (written while no file was open) win.
int LoadRows(int& skipped) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(S().db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    Map loaded;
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
    if (rc != SQLITE_DONE) return rc;
    for (Node& node : S().values) loaded.insert_or_assign(node.first, std::move(node.second));
    S().values = std::move(loaded);
    S().dirty.clear();
    for (Node& node : S().values) {
        if (node.second.dirty) S().dirty.push_back(&node);
    }
    return SQLITE_OK;
}

// Opens the file, checks it and loads it. On failure the connection is closed again and
// `why` tells what went wrong.
int OpenFile(const std::string& path, int& skipped, std::string& why) {
    Store& s = S();
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Until the file has passed its check, closing must not fold the journal into it (a
    // damaged store is moved aside exactly as found).
    if (rc == SQLITE_OK) rc = sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (rc == SQLITE_OK) rc = Exec("PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = Exec("PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) rc = QuickCheck();
    if (rc == SQLITE_OK) {
        rc = Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
    }
    if (rc == SQLITE_OK) rc = Prepare("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", &s.upsert);
    if (rc == SQLITE_OK) rc = Prepare("BEGIN", &s.begin);
    if (rc == SQLITE_OK) rc = Prepare("COMMIT", &s.commit);
    if (rc == SQLITE_OK) rc = Prepare("ROLLBACK", &s.rollback);
    if (rc == SQLITE_OK) rc = LoadRows(skipped);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (rc != SQLITE_OK) {
        why = ErrorText(rc);
        CloseDb();
    }
    return rc;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Whether the file is there but cannot be a store: SQLite takes a 0-byte file for an empty
// database (ours always has a header, so its contents were lost), and a file without the
// SQLite header is something else. Checked before SQLite touches the file, because SQLite
// would remove the -wal file next to such a file.
bool ClearlyNotAStore(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;  // SQLite will say why
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    return got == 0 || std::memcmp(header, kMagic, got) != 0 || (got < sizeof header);
}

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

void LogCannotOpen(const std::string& path, const std::string& why) {
    Debug::Log("Preference store " + path + " could not be opened (" + why +
               "); values are kept in memory only");
}

// Opens `path`, moving a damaged file aside first. `afterMove` ends the log line about it.
bool OpenOrReplace(const std::string& path, bool forceMoveAside, const char* afterMove) {
    Store& s = S();
    s.path = path;
    int skipped = 0;
    std::string why;
    int rc = forceMoveAside ? SQLITE_CORRUPT : OpenFile(path, skipped, why);
    if (IsDamage(rc)) {
        const std::string moved = MoveAside(path);
        if (moved.empty()) {
            LogCannotOpen(path, "it is damaged and could not be moved aside");
            MarkAllDirty();
            return false;
        }
        Debug::Log("Preference store " + path + " was damaged; moved aside to " + moved + ", " + afterMove);
        skipped = 0;
        rc = OpenFile(path, skipped, why);
    }
    if (rc != SQLITE_OK) {
        LogCannotOpen(path, why);
        MarkAllDirty();
        return false;
    }
    if (skipped > 0) {
        Debug::Log("Preference store " + path + ": ignored " + std::to_string(skipped) + " unreadable entries");
    }
    s.saveFailureLogged = false;
    return true;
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

// Writes the pending values in one transaction.
int WritePending() {
    Store& s = S();
    int rc = sqlite3_step(s.begin);
    sqlite3_reset(s.begin);
    if (rc != SQLITE_DONE) return rc;
    for (Node* node : s.dirty) {
        rc = sqlite3_bind_text64(s.upsert, 1, node->first.data(), node->first.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc == SQLITE_OK) rc = BindValue(s.upsert, node->second.value);
        if (rc == SQLITE_OK) rc = sqlite3_step(s.upsert);
        sqlite3_reset(s.upsert);
        sqlite3_clear_bindings(s.upsert);
        if (rc != SQLITE_DONE) break;
    }
    if (rc == SQLITE_DONE) {
        rc = sqlite3_step(s.commit);
        sqlite3_reset(s.commit);
    }
    if (rc != SQLITE_DONE) {
        if (sqlite3_get_autocommit(s.db) == 0) {
            sqlite3_step(s.rollback);
            sqlite3_reset(s.rollback);
        }
        return rc;
    }
    for (Node* node : s.dirty) node->second.dirty = false;
    s.dirty.clear();
    return SQLITE_OK;
}

// The open file turned out damaged: keep it aside and save what the player has to a new one.
void ReplaceDamagedFile() {
    sqlite3_db_config(S().db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    CloseDb();
    MarkAllDirty();
    if (OpenOrReplace(S().path, true, "current values saved to a fresh file") && !S().dirty.empty()) {
        const int rc = WritePending();
        if (rc != SQLITE_OK) {
            Debug::Log("Preference store " + S().path + ": could not save (" + ErrorText(rc) +
                       "); retrying next frame");
            S().saveFailureLogged = true;
        }
    }
}

void HandleSaveFailure(int rc) {
    Store& s = S();
    if (IsDamage(rc)) {
        ReplaceDamagedFile();
        return;
    }
    if (!s.saveFailureLogged) {
        Debug::Log("Preference store " + s.path + ": could not save (" + ErrorText(rc) +
                   "); retrying next frame");
        s.saveFailureLogged = true;
    }
}

template <typename T>
void Set(const std::string& key, T&& value) {
    Map& values = S().values;
    auto it = values.find(key);
    if (it == values.end()) {
        it = values.emplace(key, Entry{Value(std::forward<T>(value)), false}).first;
    } else {
        Value& current = it->second.value;
        using V = std::decay_t<T>;
        if (const V* old = std::get_if<V>(&current)) {
            if constexpr (std::is_same_v<V, float>) {
                if (std::memcmp(old, &value, sizeof(float)) == 0) return;  // NaN equals itself here
            } else {
                if (*old == value) return;
            }
        }
        current = std::forward<T>(value);
    }
    MarkDirty(*it);
}

template <typename T>
const T* Find(const std::string& key) {
    const Map& values = S().values;
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second.value);
}

}  // namespace

namespace {
std::function<void()>& CommitListener() {
    static std::function<void()> listener;
    return listener;
}
}  // namespace

bool PlayerPrefs::Open(const std::string& filePath) {
    if (IsOpen()) Close();
    std::error_code ec;
    const fs::path parent = fs::path(filePath).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    return OpenOrReplace(filePath, ClearlyNotAStore(filePath), "starting from defaults");
}

void PlayerPrefs::Close() {
    Store& s = S();
    if (s.db != nullptr) Checkpoint();
    CloseDb();
    s.values.clear();
    s.dirty.clear();
    s.path.clear();
    s.saveFailureLogged = false;
}

bool PlayerPrefs::IsOpen() { return S().db != nullptr; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const int* v = Find<int>(key);
    return v != nullptr ? *v : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const float* v = Find<float>(key);
    return v != nullptr ? *v : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v != nullptr ? *v : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Set(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Set(key, std::string(value)); }

bool PlayerPrefs::HasKey(const std::string& key) { return S().values.contains(key); }

void PlayerPrefs::SetCommitListener(std::function<void()> listener) { CommitListener() = std::move(listener); }

void PlayerPrefs::Commit() {
    Store& s = S();
    if (s.dirty.empty() || s.db == nullptr) return;
    const int rc = WritePending();
    if (rc == SQLITE_OK) {
        s.saveFailureLogged = false;
        if (CommitListener()) CommitListener()();
    } else {
        HandleSaveFailure(rc);
    }
}

void PlayerPrefs::Checkpoint() {
    Commit();
    Store& s = S();
    if (s.db == nullptr) return;
    const int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (IsDamage(rc)) ReplaceDamagedFile();
}

std::vector<std::string> PlayerPrefs::DumpLines() {
    std::vector<std::string> lines;
    lines.reserve(S().values.size());
    for (const Node& node : S().values) {
        std::string line = "[pref] " + node.first + "=";
        const Value& v = node.second.value;
        if (const int* i = std::get_if<int>(&v)) {
            line += std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&v)) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f));
            line += buf;
        } else {
            line += std::get<std::string>(v);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string PlayerPrefs::FilePath() { return IsOpen() ? S().path : std::string(); }

}  // namespace engine
