/*
 * Runs a store's save rounds one after another under a single mutex. HandedOver, RoundNow and
 * Finish wake the thread, whose Run loop calls Work for each round; under Emscripten they call
 * Work themselves. RoundNow waits on the counters asked_ and served_, while Finish waits by
 * joining the thread. Start has to come first, since a flush waits for a round that the thread
 * must run.
 */
#include "engine/prefs/WriterThread.h"

#include <algorithm>
#ifndef __EMSCRIPTEN__
#include <pthread.h>
#endif

namespace engine::prefs {

using namespace std::chrono_literals;

namespace {
std::atomic<StoreNowFn> storeNow{nullptr};
}  // namespace

void SetStoreClock(StoreNowFn now) { storeNow.store(now, std::memory_order_release); }

StoreClock::time_point StoreNow() {
    const StoreNowFn now = storeNow.load(std::memory_order_acquire);
    // The pointer is loaded once, so the test and the call use the same clock even if
    // SetStoreClock changes it in between.
    return now ? now() : StoreClock::now();
}

void WriterThread::Start([[maybe_unused]] const char* name) {
#ifdef __EMSCRIPTEN__
    Lock lock(mutex_);
    Work(lock);
#else
    thread_ = std::thread([this, name] {
        pthread_setname_np(pthread_self(), name);
        Run();
    });
#endif
}

void WriterThread::HandedOver([[maybe_unused]] Lock& lock) {
#ifdef __EMSCRIPTEN__
    Work(lock);
#endif
    wake_.notify_one();
}

void WriterThread::RoundNow(Lock& lock, bool force) {
    if (stop_) return;
    if (force) nextTry_ = StoreNow();
#ifdef __EMSCRIPTEN__
    Work(lock);
#else
    const long long mine = ++asked_;
    wake_.notify_one();
    attempted_.wait(lock, [&] { return served_ >= mine; });
#endif
}

void WriterThread::Finish(Lock lock) {
    if (stop_) return;
    stop_ = true;
    wake_.notify_one();
#ifdef __EMSCRIPTEN__
    Work(lock);
    lock.unlock();
    Close();
#else
    lock.unlock();
    if (thread_.joinable()) thread_.join();  // the thread closed the file on its way out
#endif
}

void WriterThread::TakeNews(std::vector<std::string>& lines, long long& commits) {
    Lock lock(mutex_);
    for (std::string& line : news_) lines.push_back(std::move(line));
    news_.clear();
    hasNews_.store(false, std::memory_order_release);
    commits = commits_;
}

void WriterThread::Say(std::string line) {
    news_.push_back(std::move(line));
    hasNews_.store(true, std::memory_order_release);
}

void WriterThread::Saved(bool batch) {
    if (batch) ++commits_;
    if (failing_) Say(store_ + ": saved again");
    failing_ = false;
    ResetBackoff();
}

void WriterThread::Failed(Clock::time_point now, const std::string& why) {
    if (!failing_) Say(store_ + ": could not save (" + why + "); " + kept_ + " and saving is retried");
    failing_ = true;
    BackOff(now, 250ms, 8s);
}

void WriterThread::BackOff(Clock::time_point now, Clock::duration first, Clock::duration longest) {
    // The zero left by ResetBackoff is lifted to `first`; with 250 ms and 8 s, the sixth failure
    // in a row reaches the longest wait.
    backoff_ = std::clamp<Clock::duration>(backoff_ * 2, first, longest);
    nextTry_ = now + backoff_;
}

bool WriterThread::Work(Lock& lock) {
    // Read before Round, which may let go of the lock: if asked_ is 3 here and 4 afterwards,
    // served_ becomes 3 and the fourth caller waits for the next round.
    const long long serving = asked_;  // the flushes asked for before this round began
    const bool more = Round(lock, stop_);
    served_ = serving;
    attempted_.notify_all();
    AfterRound(lock);
    return more;
}

void WriterThread::Run() {
    Lock lock(mutex_);
    for (;;) {
        // Read before the round: a stop that arrives while Round has released the lock still gets
        // a round of its own with `stopping` true.
        const bool stopping = stop_;
        const bool more = Work(lock);
        if (stopping) break;
        // The wait is reckoned on the stores' clock, slept in real time.
        wake_.wait_for(lock, more ? nextTry_ - StoreNow() : Clock::duration(1h),
                       [&] { return stop_ || served_ < asked_ || Wanted(StoreNow()); });
    }
    // Closing the file (it folds the journal in and waits for the disk) stays on this thread.
    lock.unlock();
    Close();
}

}  // namespace engine::prefs
