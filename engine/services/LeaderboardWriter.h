#pragma once
// Takes the local boards' submissions off the game's thread and commits them to their file.
// The game's thread only queues a submission (it waits at most for the writer to swap the queue,
// never for the disk); the writer thread commits what is queued in one transaction at once,
// lets SQLite fold the journal back into the file on that thread, keeps what could not be saved
// and tries again with backoff, and closes the file (the journal folded in) when stopped.
// Where there are no threads (the browser build) the same commit runs right after the queueing.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/prefs/WriterThread.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::boards {

// One submission as the boards took it, with the moment its score was reached.
struct Submission {
    std::string board;
    std::string playerId;
    std::string playerName;
    std::int64_t score = 0;
    std::int64_t achievedAt = 0;  // ms since 1970
};

class LeaderboardWriter : public prefs::WriterThread {
public:
    // Takes over the open file `db`. `schemaSql`: the file is new and is set up first (see
    // SetUp); null: it is set up already. `submitSql` is the upsert a submission runs, its
    // parameters in Submission's order.
    LeaderboardWriter(sqlite3* db, std::string path, const char* schemaSql, const char* submitSql);
    // Gets a file ready for the boards: WAL with a small journal, synchronous=NORMAL, the table.
    static int SetUp(sqlite3* db, const char* schemaSql);
    ~LeaderboardWriter() override;

    // Game's thread: queues a submission and wakes the writer.
    void Add(Submission s);
    // Game's thread: waits until everything queued so far has been tried once; true when all of
    // it is in the file. For tests and benchmarks.
    bool Flush();
    // Last commit, journal folded into the file, file closed, thread ended. Waits for it.
    void Stop();

private:
    // Commits the queue (the lock let go during the disk work).
    bool Round(Lock& lock, bool stopping) override;
    bool Wanted(Clock::time_point now) const override;
    void Close() override;
    int Commit(const std::vector<Submission>& batch);
    bool Pending() const { return !queue_.empty() || schemaSql_ || !submit_; }

    sqlite3* db_;
    sqlite3_stmt* submit_ = nullptr;
    std::string path_;
    const char* schemaSql_;  // still to be set up with this, while not null
    const char* submitSql_;
    std::deque<Submission> queue_;  // guarded by the writer's lock
};

}  // namespace engine::boards
