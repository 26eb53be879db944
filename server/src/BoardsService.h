#pragma once
// tiltball-boards: the HTTP service of the game's online leaderboards. It keeps no state of
// its own beyond rate-limit buckets; everything else is in PostgreSQL, so any number of copies
// can serve one database.
//
//   POST /v1/players                      a new anonymous player: {player, token, name}
//   GET  /v1/players/me                   the token's player: {player, name}
//   PUT  /v1/players/me   {name}          sets the display name
//   GET  /v1/boards                       the boards: [{id, kind}]
//   POST /v1/boards/{board}/scores        410: scores go up as games
//   GET  /v1/boards/{board}?limit=N       the best N (1..100, default 10)
//   GET  /v1/boards/{board}/me?around=K   the player's rank and K neighbours each side (0..25)
//   POST /v1/games        (replay bytes)    submits a game (Bearer token): 202 {game, state}
//   GET  /v1/games/{game}                 the game's state for its player: pending, verified
//                                         (with the computed score), rejected or unverified (with why)
//   GET  /v1/admin/queue                  the queue's counts (the operators' token)
//   GET  /health                          200 when the database answers, else 503
//
// Each route is a function of BoardsService::Impl, listed in the route table at the top of
// BoardsService.cpp.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Config.h"

namespace boards {

class BoardsService {
public:
    explicit BoardsService(Config config);
    ~BoardsService();
    BoardsService(const BoardsService&) = delete;
    BoardsService& operator=(const BoardsService&) = delete;

    // Binds the listening socket (port 0: any free one) and starts preparing the database in
    // the background; requests get 503 until it is ready. Returns the port, or throws
    // std::runtime_error when the address cannot be bound.
    int Bind();
    // Serves until Stop. Bind first.
    void Run();
    // Bind, then Run on a thread of its own (tests).
    int Start();
    void Stop();

    bool Ready() const { return ready_; }
    // Waits until the schema is up to date; false when that took longer than `seconds`.
    bool WaitReady(double seconds);
    int port() const { return port_; }
    // Counts the marks that ranks far down a board are counted from (migration 2); the service
    // does it every Config::rankMarksSeconds.
    void CountRankMarks();

    struct Impl;  // the routes and what they share

private:
    std::unique_ptr<Impl> impl_;
    Config config_;
    int port_ = 0;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stopping_{false};
    std::thread preparer_;
    std::thread server_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace boards
