/*
 * Opens the SQLite file on a connection of its own, so a test sees what was really written and not
 * what the store holds in memory. A missing file, table or key all come back as an empty optional.
 */
#pragma once
// A stored value read straight from the store's file, as another program would see it.
#include <optional>
#include <string>
#include <type_traits>

#include <sqlite3.h>

template <typename T>
std::optional<T> OnDiskAs(const std::string& file, const char* key) {
    sqlite3* db = nullptr;
    std::optional<T> v;
    // Read-only also means that a missing file is not created by looking.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) {
                if constexpr (std::is_same_v<T, std::string>) {
                    const unsigned char* t = sqlite3_column_text(st, 0);
                    // A NULL value becomes an empty string, which keeps it apart from a missing
                    // row.
                    v = t ? reinterpret_cast<const char*>(t) : "";
                } else {
                    v = sqlite3_column_int64(st, 0);
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

inline std::optional<long long> OnDisk(const std::string& file, const char* key) { return OnDiskAs<long long>(file, key); }
inline std::optional<std::string> OnDiskText(const std::string& file, const char* key) {
    return OnDiskAs<std::string>(file, key);
}
