#pragma once
// The local leaderboards: one SQLite file holding, for every board, each player's highest
// reported score. Every value goes in through bound parameters. Reads and submissions use a
// copy in memory, made at Open, so a submission is seen at once and the game's thread never
// waits on the disk; a writer thread commits each submission to the file right away (in the
// browser build, right after the submission) and closes it, journal folded in, at Close. A
// killed process loses no submission the writer has committed, which it does within moments.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/GameServices.h"

namespace engine {

class LeaderboardStore {
public:
    // `nowMs` says when a score is reached (ms since 1970), which orders equal scores; empty:
    // the system clock.
    explicit LeaderboardStore(std::function<std::int64_t()> nowMs = {});
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // Opens or creates the file (an empty path or ":memory:" keeps the boards in memory). A file
    // that is damaged or not a database is moved aside to "<file>.corrupt-<time>" and a fresh one
    // is started, with a log line. Throws std::runtime_error saying why it cannot be opened.
    void Open(const std::string& path);
    // Saves what is still to be saved (waiting for it), folds the journal into the file and
    // closes it.
    void Close();
    bool IsOpen() const;
    const std::string& path() const;

    // Keeps the higher of the stored score and `score` for the player on `board`. Returns false
    // (with the reason in `why`) when the write failed.
    bool Submit(const std::string& board, const std::string& playerId, const std::string& playerName,
                std::int64_t score, std::string* why = nullptr);

    // The board's best `count` entries, highest first; equal scores share a rank and the one
    // reached first is listed first.
    std::vector<LeaderboardEntry> Top(const std::string& board, int count, const std::string& localPlayerId) const;
    // The player's entry on the board, with its rank.
    std::optional<LeaderboardEntry> EntryOf(const std::string& board, const std::string& playerId) const;
    // Every board that holds an entry, by identifier.
    std::vector<std::string> Boards() const;

    // Game's thread, once a frame: logs what the writer has to say (a save that failed, saving
    // again) and tells the commit listener when submissions reached the file.
    void Poll();
    // Waits until every submission so far has been tried; true when all of them are in the file.
    // False without a file. For tests and benchmarks.
    bool Flush();
    // Called from Poll (on the game's thread) after submissions reached the file; the browser
    // build writes its file system back from here.
    static void SetCommitListener(std::function<void()> listener);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
