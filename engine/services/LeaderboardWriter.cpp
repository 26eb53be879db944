#include "engine/services/LeaderboardWriter.h"

#include <sqlite3.h>

#include <algorithm>
#ifndef __EMSCRIPTEN__
#include <pthread.h>
#endif

namespace engine::boards {
namespace {

using namespace std::chrono_literals;

// A failed commit is tried again after 250 ms, then after twice as long each time, up to 8 s.
constexpr auto kFirstRetry = 250ms;
constexpr auto kLongestRetry = 8s;

void BindText(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

}  // namespace

LeaderboardWriter::LeaderboardWriter(sqlite3* db, std::string path, const char* schemaSql, const char* submitSql)
    : db_(db), path_(std::move(path)), schemaSql_(schemaSql), submitSql_(submitSql) {
    // The writer may wait for another process's reader; the game's thread never does.
    sqlite3_busy_timeout(db_, 500);
#ifdef __EMSCRIPTEN__
    std::unique_lock<std::mutex> lock(mutex_);
    Work(lock);
#else
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "tilt-boards");  // as tools and tests see it
        Run();
    });
#endif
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

LeaderboardWriter::~LeaderboardWriter() { Stop(); }

void LeaderboardWriter::Add(Submission s) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return;
    queue_.push_back(std::move(s));
    nextTry_ = std::min(nextTry_, Clock::now() + backoff_);
#ifdef __EMSCRIPTEN__
    Work(lock);
#else
    wake_.notify_one();
#endif
}

bool LeaderboardWriter::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!stop_) {
        nextTry_ = Clock::now();  // now, even while backing off
#ifdef __EMSCRIPTEN__
        Work(lock);
#else
        const long long mine = ++asked_;
        wake_.notify_one();
        attempted_.wait(lock, [&] { return served_ >= mine || stopped_; });
#endif
    }
    return queue_.empty() && !failing_;
}

void LeaderboardWriter::Stop() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_) return;
        stop_ = true;
#ifdef __EMSCRIPTEN__
        Work(lock);
        lock.unlock();
        CloseFile();
        lock.lock();
        stopped_ = true;
#endif
        wake_.notify_one();
    }
#ifndef __EMSCRIPTEN__
    if (thread_.joinable()) thread_.join();  // the thread closed the file on its way out
#endif
}

void LeaderboardWriter::TakeNews(std::vector<std::string>& lines, long long& commits) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::string& line : news_) lines.push_back(std::move(line));
    news_.clear();
    commits = commits_;
}

int LeaderboardWriter::Commit(const std::vector<Submission>& batch) {
    int rc = SQLITE_OK;
    if (schemaSql_) {
        rc = SetUp(db_, schemaSql_);
        if (rc != SQLITE_OK) return rc;
        schemaSql_ = nullptr;
    }
    if (!submit_) rc = sqlite3_prepare_v2(db_, submitSql_, -1, &submit_, nullptr);
    if (rc != SQLITE_OK || batch.empty()) return rc;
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
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

void LeaderboardWriter::Failed(Clock::time_point now, const std::string& why) {
    if (!failing_) {
        news_.push_back("Local leaderboards " + path_ + ": could not save (" + why +
                        "); the scores are kept in memory and saving is retried");
    }
    failing_ = true;
    backoff_ = std::clamp<Clock::duration>(backoff_ * 2, kFirstRetry, kLongestRetry);
    nextTry_ = now + backoff_;
}

void LeaderboardWriter::Work(std::unique_lock<std::mutex>& lock) {
    const Clock::time_point now = Clock::now();
    const long long serving = asked_;
    const bool due = now >= nextTry_ || stop_;
    if (due && (!queue_.empty() || schemaSql_ || !submit_)) {
        std::vector<Submission> batch(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        lock.unlock();
        const int rc = Commit(batch);
        const std::string why = rc == SQLITE_OK ? std::string() : std::string(sqlite3_errmsg(db_));
        lock.lock();
        if (rc == SQLITE_OK) {
            if (!batch.empty()) ++commits_;
            if (failing_) news_.push_back("Local leaderboards " + path_ + ": saved again");
            failing_ = false;
            backoff_ = Clock::duration::zero();
        } else {
            // Kept, in the order they came, ahead of anything queued meanwhile.
            queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            Failed(now, why);
        }
    }
    if (stop_ && failing_ && !queue_.empty()) {
        news_.push_back("Local leaderboards " + path_ + ": " + std::to_string(queue_.size()) +
                        " score(s) could not be saved before closing");
    }
    served_ = serving;
    attempted_.notify_all();
}

void LeaderboardWriter::CloseFile() {
    sqlite3_finalize(submit_);
    submit_ = nullptr;
    // The last connection's close folds the journal into the file and removes it.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void LeaderboardWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const bool stopping = stop_;
        Work(lock);
        if (stopping) {
            lock.unlock();
            CloseFile();
            lock.lock();
            stopped_ = true;
            attempted_.notify_all();
            return;
        }
        const bool work = !queue_.empty() || schemaSql_ || !submit_;
        const Clock::time_point next = work ? nextTry_ : Clock::now() + 1h;
        wake_.wait_until(lock, next, [&] {
            return stop_ || served_ < asked_ || ((!queue_.empty() || schemaSql_) && Clock::now() >= nextTry_);
        });
    }
}

}  // namespace engine::boards
