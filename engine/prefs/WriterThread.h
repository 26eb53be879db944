#pragma once
// A store's writer thread, which saves what the game hands over off the game's thread: the thread
// and its wake-up, the flush hand-shake, the backoff after a failed save (250 ms, doubling up to
// 8 s; the failure said once, "saved again" when a save gets through) and the log lines for the
// game. The store does the saving (Round) and guards its own data with the same lock. Where there
// are no threads (the browser build) the round runs where the game hands over, flushes or stops.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::prefs {

// The clock the stores reckon their moments by (when a batch is due, when a failed save is
// tried again): the steady clock, unless a test has set its own. The writer threads still sleep
// in real time, so a test that moves its clock on wakes them itself.
using StoreClock = std::chrono::steady_clock;
using StoreNowFn = StoreClock::time_point (*)();
void SetStoreClock(StoreNowFn now);  // nullptr: the steady clock again
StoreClock::time_point StoreNow();

class WriterThread {
public:
    // Game's thread: log lines the writer has for the game since the last call, and how many
    // batches it has committed.
    void TakeNews(std::vector<std::string>& lines, long long& commits);
    bool HasNews() const { return hasNews_.load(std::memory_order_acquire); }

protected:
    using Clock = std::chrono::steady_clock;
    using Lock = std::unique_lock<std::mutex>;

    // `store` names the store in log lines; `kept` says what a failed save leaves in memory.
    WriterThread(std::string store, std::string kept) : store_(std::move(store)), kept_(std::move(kept)) {}
    virtual ~WriterThread() = default;

    // Once the store is ready: the first round, on a thread called `name` (as tools see it).
    void Start(const char* name);
    // The store's data and every call below want the lock held.
    Lock Hold() { return Lock(mutex_); }
    Lock TryHold() { return Lock(mutex_, std::try_to_lock); }
    // Something was handed over: the thread wakes for it (the browser runs the round now).
    void HandedOver(Lock& lock);
    void Wake() { wake_.notify_one(); }  // no round of its own in the browser
    // A round at once, even while backing off (unless not `force`d: then a round that saves
    // only what is due); waits until it has tried to save.
    void RoundNow(Lock& lock, bool force = true);
    // The last round, the file closed, the thread ended; waits for all of it.
    void Finish(Lock lock);
    bool Stopping() const { return stop_; }

    // From the rounds. Due: not backing off.
    bool Due(Clock::time_point now) const { return now >= nextTry_; }
    void Say(std::string line);
    void Saved(bool batch);  // `batch`: something was committed
    void Failed(Clock::time_point now, const std::string& why);
    bool Failing() const { return failing_; }
    // The next try after twice the last wait, kept between `first` and `longest`.
    void BackOff(Clock::time_point now, Clock::duration first, Clock::duration longest);
    void ResetBackoff() { backoff_ = Clock::duration::zero(); }

private:
    // One round with the lock held (the store may let go of it for the disk work); `stopping`:
    // the last. True while something is left to save: the thread comes back when the backoff
    // ends, else when woken (or in an hour).
    virtual bool Round(Lock& lock, bool stopping) = 0;
    virtual void AfterRound(Lock&) {}  // upkeep a flush does not wait for
    // Whether to run a round now, besides a flush or the stop.
    virtual bool Wanted(Clock::time_point now) const = 0;
    virtual void Close() = 0;  // on the way out, without the lock
    bool Work(Lock& lock);
    void Run();

    const std::string store_;
    const std::string kept_;
    std::mutex mutex_;  // guards everything below but the atomic
    std::condition_variable wake_;
    std::condition_variable attempted_;
    std::vector<std::string> news_;
    long long commits_ = 0;
    long long asked_ = 0;   // flushes asked for
    long long served_ = 0;  // flushes answered by a round begun after them
    bool stop_ = false;
    bool failing_ = false;  // the last save failed; said once until one succeeds
    Clock::time_point nextTry_{};
    Clock::duration backoff_{};
    std::atomic<bool> hasNews_{false};
    std::thread thread_;  // none in the browser
};

}  // namespace engine::prefs
