#pragma once
// Verification workers: each takes a pending game from the queue in the database, plays its
// replay back with the verifier registered for its build (in a process of its own, under the
// limits), and records the game as verified (its computed score on the boards), rejected (with
// the reason) or unverified. A worker renews its lease on the game while the playback runs;
// a worker that dies leaves the lease to run out, and the game goes to another worker.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Config.h"
#include "Games.h"
#include "Verifiers.h"

namespace boards {

struct WorkerOptions {
    std::string database;
    Verifiers verifiers;
    VerifierLimits limits;
    std::vector<BoardConfig> boards;
    int leaseSeconds = 30;    // renewed every third of it while a playback runs
    int maxAttempts = 3;      // playbacks that gave no answer before the game is kept unverified
    int idleMs = 250;         // the wait before looking at an empty queue again
    std::string tempDir;      // where each playback gets a folder of its own; empty: the system's
};

class Workers {
public:
    explicit Workers(WorkerOptions options);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts `count` workers, each on a thread of its own with a connection of its own.
    void Start(int count);
    // Stops them; a playback under way is ended and its game goes back to the queue at once.
    void Stop();
    // Finished games so far (verified, rejected or unverified), by these workers.
    long long finished() const { return finished_; }

private:
    void Loop(int index);
    // One game from the queue, if there is one: true when a game was taken.
    bool TakeOne(Connection& c, const std::string& owner, const BoardIds& boards);

    WorkerOptions options_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    std::atomic<long long> finished_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

// The ids of the configured boards (made when missing), by kind.
BoardIds LoadBoardIds(Connection& c, const std::vector<BoardConfig>& boards);

}  // namespace boards
