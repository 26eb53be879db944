/*
 * Saves submitted scores to the SQLite file in batches. Add queues a score under the lock; Round
 * empties the queue, releases the lock while Commit writes the batch in one transaction, then
 * takes it again to record the outcome. A failed batch returns to the queue, so a score leaves it
 * for good only once committed. A new file gets its table in the first Commit, before the upsert
 * is prepared.
 */
#include "engine/services/LeaderboardWriter.h"

#include <sqlite3.h>

namespace engine::boards {
namespace {

void BindText(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

}  // namespace

LeaderboardWriter::LeaderboardWriter(sqlite3* db, std::string path, const char* schemaSql, const char* submitSql)
    : WriterThread("Local leaderboards " + path, "the scores are kept in memory"),
      db_(db), path_(std::move(path)), schemaSql_(schemaSql), submitSql_(submitSql) {
    // The writer may wait for another process's reader; the game's thread never does.
    sqlite3_busy_timeout(db_, 500);
    // Comes last because the thread's rounds use the members set above.
    Start("tilt-boards");
}

int LeaderboardWriter::SetUp(sqlite3* db, const char* schemaSql) {
    int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // Folded back at 64 pages (about 256 KiB) and cut back to that size after.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA wal_autocheckpoint=64", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_size_limit=262144", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, schemaSql, nullptr, nullptr, nullptr);
    return rc;
}

// Stops here rather than in the base's destructor, by which time the queue and the overrides of
// Round and Close would be gone.
LeaderboardWriter::~LeaderboardWriter() { Stop(); }

void LeaderboardWriter::Add(Submission s) {
    Lock lock = Hold();
    // A submission that arrives once stopping has begun is dropped.
    if (Stopping()) return;
    queue_.push_back(std::move(s));
    HandedOver(lock);
}

bool LeaderboardWriter::Flush() {
    Lock lock = Hold();
    RoundNow(lock);
    // A failed batch is back in the queue by now, so an empty queue means nothing was left
    // unsaved.
    return queue_.empty() && !Failing();
}

void LeaderboardWriter::Stop() { Finish(Hold()); }

int LeaderboardWriter::Commit(const std::vector<Submission>& batch) {
    int rc = SQLITE_OK;
    if (schemaSql_) {
        rc = SetUp(db_, schemaSql_);
        if (rc != SQLITE_OK) return rc;
        // Cleared only after success, so a set-up that failed is run again by the next Commit.
        schemaSql_ = nullptr;
    }
    // SQLite resolves table names when preparing, so the table must exist by now. The statement is
    // kept for later batches.
    if (!submit_) rc = sqlite3_prepare_v2(db_, submitSql_, -1, &submit_, nullptr);
    if (rc != SQLITE_OK || batch.empty()) return rc;
    // Takes the write lock up front, so a busy file fails here and not partway through the batch.
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < batch.size(); ++i) {
        const Submission& s = batch[i];
        BindText(submit_, 1, s.board);
        BindText(submit_, 2, s.playerId);
        BindText(submit_, 3, s.playerName);
        sqlite3_bind_int64(submit_, 4, s.score);
        sqlite3_bind_int64(submit_, 5, s.achievedAt);
        rc = sqlite3_step(submit_);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(submit_);
        sqlite3_clear_bindings(submit_);
    }
    // The commit may fold the journal back into the file (and wait for the disk) here, on this
    // thread.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // Some errors make SQLite roll back by itself; autocommit still being off shows that the
    // transaction is open and must be ended before the next BEGIN.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

bool LeaderboardWriter::Round(Lock& lock, bool stopping) {
    const Clock::time_point now = prefs::StoreNow();
    if ((Due(now) || stopping) && Pending()) {
        std::vector<Submission> batch(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        lock.unlock();
        const int rc = Commit(batch);
        const std::string why = rc == SQLITE_OK ? std::string() : std::string(sqlite3_errmsg(db_));
        lock.lock();
        if (rc == SQLITE_OK) {
            Saved(!batch.empty());
        } else {
            // Kept, in the order they came, ahead of anything queued meanwhile.
            queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            Failed(now, why);
        }
    }
    if (stopping && Failing() && !queue_.empty()) {
        Say("Local leaderboards " + path_ + ": " + std::to_string(queue_.size()) +
            " score(s) could not be saved before closing");
    }
    return Pending();
}

// Unlike Pending, this ignores a statement not yet prepared: that alone is no reason for a round.
bool LeaderboardWriter::Wanted(Clock::time_point now) const { return (!queue_.empty() || schemaSql_) && Due(now); }

void LeaderboardWriter::Close() {
    // Finalized first, since sqlite3_close refuses a connection that still has statements.
    sqlite3_finalize(submit_);
    submit_ = nullptr;
    // The last connection's close folds the journal into the file and removes it.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

}  // namespace engine::boards
