#pragma once
// Takes the store's changed values off the game's thread and commits them to the file. The
// game's thread hands changes over without ever waiting (if the writer is in the middle of a
// save, the hand-over is tried again next frame); the writer thread saves each batch in one
// transaction, folds the journal back into the file when it has grown, and keeps failed saves
// in memory, retrying with backoff. Where there are no threads (the browser build) the same
// save runs right after the hand-over instead.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/PrefValues.h"
#include "engine/prefs/PrefsFile.h"

namespace engine::prefs {

class PrefsWriter {
public:
    // Takes over `file` (writable or not) and the values to keep saved. `retryOpen`: the file
    // is not writable now, but opening it again later may make it so.
    PrefsWriter(std::unique_ptr<PrefsFile> file, const Map& values, bool retryOpen);
    ~PrefsWriter();
    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;

    // Game's thread: passes the values in `dirty` on to be saved and clears their flags, unless
    // the writer is busy saving (then nothing changes and it returns false). Never waits.
    bool TryHandOver(std::vector<Node*>& dirty);
    // Game's thread: hands over (waiting for the writer if need be) and waits until the writer
    // has tried to save everything. True when all of it is in the file.
    bool Flush(std::vector<Node*>& dirty);
    // Asks for the journal to be folded back into the file at the next chance.
    void RequestCheckpoint();
    // Final hand-over, last save, journal folded back, file closed, thread ended.
    void Stop(std::vector<Node*>& dirty);

    // Game's thread: log lines the writer has for the game since the last call, and how many
    // batches it has committed.
    void TakeNews(std::vector<std::string>& lines, long long& commits);
    bool HasNews() const { return hasNews_.load(std::memory_order_acquire); }
    // Whether saves currently reach the file.
    bool Saving() const { return saving_.load(std::memory_order_acquire); }

private:
    using Clock = std::chrono::steady_clock;
    void Run();
    // One round of the writer's work with the lock held; returns when to come back.
    Clock::time_point Work(std::unique_lock<std::mutex>& lock);
    void Copy(std::vector<Node*>& dirty);
    void MarkAllDirty();
    void Say(std::string line);
    void ReopenIfDue(std::unique_lock<std::mutex>& lock, Clock::time_point now);

    std::unique_ptr<PrefsFile> file_;
    std::mutex mutex_;  // guards everything below but the atomics
    std::condition_variable wake_;
    std::condition_variable attempted_;
    Map mirror_;                // every value, as the game last handed it over
    std::vector<Node*> dirty_;  // of mirror_, not yet in the file
    std::vector<std::string> news_;
    long long commits_ = 0;
    long long flushAsked_ = 0;   // flushes asked for
    long long flushServed_ = 0;  // flushes answered by a full round of work begun after them
    bool stop_ = false;
    bool checkpointWanted_ = false;
    bool retryOpen_ = false;
    bool failing_ = false;         // the last save failed; said once until one succeeds
    Clock::time_point nextTry_{};  // no save or reopen before this
    Clock::duration backoff_{};
    std::atomic<bool> hasNews_{false};
    std::atomic<bool> saving_{false};
#ifndef __EMSCRIPTEN__
    std::thread thread_;
#endif
};

}  // namespace engine::prefs
