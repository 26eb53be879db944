#include "engine/services/LeaderboardStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/prefs/JournalFiles.h"
#include "engine/prefs/SqliteUri.h"
#include "engine/services/LeaderboardWriter.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores("
    " board TEXT NOT NULL,"
    " player_id TEXT NOT NULL,"
    " player_name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " achieved_at INTEGER NOT NULL,"  // when the score was reached (ms since 1970), orders ties
    " PRIMARY KEY(board, player_id))";

constexpr const char* kSubmit =
    "INSERT INTO scores(board, player_id, player_name, score, achieved_at) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(board, player_id) DO UPDATE SET "
    " player_name = excluded.player_name,"
    " achieved_at = CASE WHEN excluded.score > score THEN excluded.achieved_at ELSE achieved_at END,"
    " score = max(score, excluded.score)";

constexpr const char* kTop =
    "SELECT player_id, player_name, score, RANK() OVER (ORDER BY score DESC) FROM scores WHERE board = ?1 "
    "ORDER BY score DESC, achieved_at, player_id LIMIT ?2";

constexpr const char* kEntry =
    "SELECT player_id, player_name, score, r FROM ("
    " SELECT player_id, player_name, score, RANK() OVER (ORDER BY score DESC) AS r FROM scores WHERE board = ?1)"
    " WHERE player_id = ?2";

constexpr const char* kBoards = "SELECT DISTINCT board FROM scores ORDER BY board";

// A database whose "scores" are not the boards' (other columns, another key, a view): it is
// moved aside like a damaged one.
constexpr int kForeign = -1;

// The boards' statements can be made on the file: its table is ours.
int CheckShape(sqlite3* db) {
    for (const char* sql : {kSubmit, kTop, kEntry}) {
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_finalize(st);
        if (rc == SQLITE_ERROR) return kForeign;
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

bool IsDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A file with contents that do not start with the SQLite header cannot be our store. Checked
// before SQLite opens it, so nothing next to it is touched.
bool ClearlyNotADatabase(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;  // SQLite will say why
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    return got < sizeof header || std::memcmp(header, kMagic, sizeof header) != 0;
}

std::string MoveAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = stem;
    for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
        target = stem + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) return {};
    for (const char* suffix : {"-wal", "-shm"})
        if (Exists(path + suffix)) fs::rename(path + suffix, target + suffix, ec);
    return target;
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Column(sqlite3_stmt* st, int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// Resets a statement and its bindings when the scope ends, whatever happened.
struct Use {
    sqlite3_stmt* st;
    ~Use() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

void BindText(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

}  // namespace

struct LeaderboardStore::Impl {
    // The boards as the game sees them: a copy in memory that every read and submission uses,
    // so the game's thread never waits on the disk. The file is the writer's.
    sqlite3* db = nullptr;
    sqlite3_stmt* submit = nullptr;
    sqlite3_stmt* top = nullptr;
    sqlite3_stmt* entry = nullptr;
    sqlite3_stmt* boards = nullptr;
    std::unique_ptr<boards::LeaderboardWriter> writer;
    std::string path;
    long long commitsSeen = 0;
    std::function<std::int64_t()> nowMs;

    static std::function<void()>& OnCommit() {
        static std::function<void()> listener;
        return listener;
    }

    // What the writer has said goes into the log from the game's thread.
    void TakeNews() {
        if (!writer) return;
        std::vector<std::string> lines;
        long long commits = 0;
        writer->TakeNews(lines, commits);
        for (const std::string& line : lines) Debug::Log(line);
        if (commits != commitsSeen && OnCommit()) OnCommit()();
        commitsSeen = commits;
    }

    void Close() {
        if (writer) {
            writer->Stop();
            TakeNews();
            writer.reset();
        }
        for (sqlite3_stmt** st : {&submit, &top, &entry, &boards}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        if (db) sqlite3_close(db);
        db = nullptr;
        commitsSeen = 0;
    }

    static int Exec(sqlite3* on, const char* sql) { return sqlite3_exec(on, sql, nullptr, nullptr, nullptr); }

    static int QuickCheck(sqlite3* on) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(on, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(st);
        int result = SQLITE_OK;
        if (rc == SQLITE_ROW) {
            if (Column(st, 0) != "ok") result = SQLITE_CORRUPT;
        } else if (rc != SQLITE_DONE) {
            result = rc;
        }
        sqlite3_finalize(st);
        return result;
    }

    static std::string Why(sqlite3* on, int rc) {
        std::string why = on ? sqlite3_errmsg(on) : sqlite3_errstr(rc);
        if (why.empty() || why == "not an error") why = sqlite3_errstr(rc);
        return why;
    }

    // Opens the file and checks it. A file that holds nothing yet is only created here: the
    // writer sets it up (WAL, the table), so its disk waits stay off the game's thread. On
    // failure closes it again and says why.
    static int OpenFile(const std::string& file, sqlite3*& out, bool& fresh, std::string& why) {
        prefs::MendJournalFiles(file);  // after a spell of being read-only
        std::error_code ec;
        fresh = !fs::exists(file, ec) || (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0);
        sqlite3* f = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) sqlite3_busy_timeout(f, 200);
        // Reading the schema makes SQLite open the file (creating an empty one), so a folder that
        // cannot hold it is told here.
        if (rc == SQLITE_OK) rc = Exec(f, "SELECT count(*) FROM sqlite_schema");
        if (rc == SQLITE_OK && !fresh) rc = QuickCheck(f);
        if (rc == SQLITE_OK && !fresh) rc = boards::LeaderboardWriter::SetUp(f, kSchema);
        if (rc == SQLITE_OK && !fresh) rc = CheckShape(f);
        if (rc != SQLITE_OK) {
            why = rc == kForeign ? std::string("its scores table is not the boards'") : Why(f, rc);
            sqlite3_close(f);
            f = nullptr;
        }
        out = f;
        return rc;
    }

    // The copy in memory, of `file` when given; its statements ready.
    int OpenCopy(sqlite3* file, std::string& why) {
        int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK && file) {
            sqlite3_backup* copy = sqlite3_backup_init(db, "main", file, "main");
            if (!copy) {
                rc = sqlite3_errcode(db);
            } else {
                sqlite3_backup_step(copy, -1);
                rc = sqlite3_backup_finish(copy);
            }
        }
        if (rc == SQLITE_OK) rc = Exec(db, kSchema);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kSubmit, -1, &submit, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kTop, -1, &top, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kEntry, -1, &entry, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kBoards, -1, &boards, nullptr);
        if (rc != SQLITE_OK) {
            why = Why(db, rc);
            Close();
        }
        return rc;
    }

    // A file that cannot be written (read-only, or in a folder that is, or on a full disk):
    // its boards are copied in to be shown, and the file is closed again.
    int OpenReadOnlyCopy(const std::string& file, std::string& why) {
        int rc = SQLITE_CANTOPEN;
        // Read-only, else (where not even the shared-memory file can be made) as an unchanging file.
        for (const char* query : {"mode=ro", "immutable=1"}) {
            sqlite3* f = nullptr;
            rc = sqlite3_open_v2(prefs::UriFor(file, query).c_str(), &f, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            if (rc == SQLITE_OK) sqlite3_busy_timeout(f, 200);
            if (rc == SQLITE_OK) rc = QuickCheck(f);
            if (rc == SQLITE_OK) rc = OpenCopy(f, why);
            if (rc != SQLITE_OK && why.empty()) why = Why(f, rc);
            sqlite3_close(f);
            if (rc == SQLITE_OK || IsDamage(rc)) break;
            why.clear();
        }
        return rc;
    }

    // The file, then the copy of it; the file goes to the writer.
    int TryOpen(const std::string& file, std::string& why) {
        if (file == ":memory:") return OpenCopy(nullptr, why);
        sqlite3* f = nullptr;
        bool fresh = false;
        int rc = OpenFile(file, f, fresh, why);
        if (rc != SQLITE_OK && !IsDamage(rc) && rc != kForeign && !fresh) {
            std::string readWhy;
            if (OpenReadOnlyCopy(file, readWhy) == SQLITE_OK) {
                Debug::Log("Local leaderboards " + file + " cannot be written (" + why +
                           "); the boards are read, but new scores will not be kept after the game ends");
                return SQLITE_OK;
            }
        }
        if (rc != SQLITE_OK) return rc;
        rc = OpenCopy(fresh ? nullptr : f, why);
        if (rc != SQLITE_OK) {
            sqlite3_close(f);
            return rc;
        }
        writer = std::make_unique<boards::LeaderboardWriter>(f, file, fresh ? kSchema : nullptr, kSubmit);
        return SQLITE_OK;
    }
};

LeaderboardStore::LeaderboardStore(std::function<std::int64_t()> nowMs) : impl_(std::make_unique<Impl>()) {
    impl_->nowMs = nowMs ? std::move(nowMs) : std::function<std::int64_t()>(NowMs);
}
LeaderboardStore::~LeaderboardStore() { impl_->Close(); }

void LeaderboardStore::Open(const std::string& path) {
    Close();
    const std::string file = path.empty() ? ":memory:" : path;
    std::string why;
    int rc = file != ":memory:" && ClearlyNotADatabase(file) ? SQLITE_NOTADB : impl_->TryOpen(file, why);
    if (IsDamage(rc) || rc == kForeign) {
        const char* what = rc == kForeign ? "are not local leaderboards" : "were damaged";
        const std::string moved = MoveAside(file);
        if (moved.empty()) throw std::runtime_error("the leaderboard file " + file + " " + what + " and cannot be moved aside");
        Debug::Log("Local leaderboards " + file + " " + what + "; moved aside to " + moved + ", starting empty");
        rc = impl_->TryOpen(file, why);
    }
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open the leaderboard file " + file + ": " + why);
    impl_->path = file;
}

void LeaderboardStore::Close() {
    impl_->Close();
    impl_->path.clear();
}

bool LeaderboardStore::IsOpen() const { return impl_->db != nullptr; }
const std::string& LeaderboardStore::path() const { return impl_->path; }

bool LeaderboardStore::Submit(const std::string& board, const std::string& playerId, const std::string& playerName,
                              std::int64_t score, std::string* why) {
    if (!impl_->db) {
        if (why) *why = "the leaderboards are not open";
        return false;
    }
    const std::int64_t at = impl_->nowMs();
    sqlite3_stmt* st = impl_->submit;
    Use use{st};
    BindText(st, 1, board);
    BindText(st, 2, playerId);
    BindText(st, 3, playerName);
    sqlite3_bind_int64(st, 4, score);
    sqlite3_bind_int64(st, 5, at);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        if (why) *why = sqlite3_errmsg(impl_->db);
        return false;
    }
    // The same upsert, with the same moment, goes to the file.
    if (impl_->writer) impl_->writer->Add({board, playerId, playerName, score, at});
    return true;
}

void LeaderboardStore::Poll() { impl_->TakeNews(); }

bool LeaderboardStore::Flush() {
    if (!impl_->writer) return false;
    const bool saved = impl_->writer->Flush();
    impl_->TakeNews();
    return saved;
}

void LeaderboardStore::SetCommitListener(std::function<void()> listener) { Impl::OnCommit() = std::move(listener); }

std::vector<LeaderboardEntry> LeaderboardStore::Top(const std::string& board, int count,
                                                    const std::string& localPlayerId) const {
    std::vector<LeaderboardEntry> out;
    if (!impl_->db || count <= 0) return out;
    sqlite3_stmt* st = impl_->top;
    Use use{st};
    BindText(st, 1, board);
    sqlite3_bind_int(st, 2, count);
    while (sqlite3_step(st) == SQLITE_ROW) {
        LeaderboardEntry e;
        e.isLocalPlayer = Column(st, 0) == localPlayerId;
        e.playerName = Column(st, 1);
        e.score = sqlite3_column_int64(st, 2);
        e.rank = sqlite3_column_int(st, 3);
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<LeaderboardEntry> LeaderboardStore::EntryOf(const std::string& board, const std::string& playerId) const {
    if (!impl_->db) return std::nullopt;
    sqlite3_stmt* st = impl_->entry;
    Use use{st};
    BindText(st, 1, board);
    BindText(st, 2, playerId);
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    LeaderboardEntry e;
    e.isLocalPlayer = true;
    e.playerName = Column(st, 1);
    e.score = sqlite3_column_int64(st, 2);
    e.rank = sqlite3_column_int(st, 3);
    return e;
}

std::vector<std::string> LeaderboardStore::Boards() const {
    std::vector<std::string> out;
    if (!impl_->db) return out;
    sqlite3_stmt* st = impl_->boards;
    Use use{st};
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(Column(st, 0));
    return out;
}

}  // namespace engine
