#include "engine/prefs/PrefsWriter.h"

#include <algorithm>
#ifndef __EMSCRIPTEN__
#include <pthread.h>
#endif

namespace engine::prefs {
namespace {

using namespace std::chrono_literals;

// The journal is folded back into the file once it holds this many pages (about 256 KiB).
constexpr int kCheckpointPages = 64;
// A failed save is tried again after 250 ms, then after twice as long each time, up to 8 s.
constexpr auto kFirstRetry = 250ms;
constexpr auto kLongestRetry = 8s;
// A file that could not be opened for writing is tried again from 1 s up to every 30 s.
constexpr auto kFirstReopen = 1s;
constexpr auto kLongestReopen = 30s;

}  // namespace

PrefsWriter::PrefsWriter(std::unique_ptr<PrefsFile> file, const Map& values, bool retryOpen)
    : file_(std::move(file)), retryOpen_(retryOpen) {
    for (const Node& node : values) {
        auto it = mirror_.emplace(node.first, Entry{node.second.value, false}).first;
        if (node.second.dirty) {
            it->second.dirty = true;
            dirty_.push_back(&*it);
        }
    }
    // A file that could not be written when it was read must take every value once it can.
    if (!file_->IsWritable()) MarkAllDirty();
    saving_ = file_->IsWritable();
    backoff_ = retryOpen_ ? Clock::duration(kFirstReopen) : Clock::duration::zero();
    nextTry_ = Clock::now() + backoff_;
#ifndef __EMSCRIPTEN__
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "tilt-prefs");  // as tools and tests see it
        Run();
    });
#endif
}

PrefsWriter::~PrefsWriter() {
    std::vector<Node*> none;
    Stop(none);
}

void PrefsWriter::MarkAllDirty() {
    for (Node& node : mirror_) {
        if (!node.second.dirty) {
            node.second.dirty = true;
            dirty_.push_back(&node);
        }
    }
}

void PrefsWriter::Say(std::string line) {
    news_.push_back(std::move(line));
    hasNews_.store(true, std::memory_order_release);
}

// With the lock held: the game's changed values into the mirror.
void PrefsWriter::Copy(std::vector<Node*>& dirty) {
    for (Node* node : dirty) {
        auto it = mirror_.find(node->first);
        if (it == mirror_.end()) {
            it = mirror_.emplace(node->first, Entry{node->second.value, false}).first;
        } else {
            it->second.value = node->second.value;
        }
        if (!it->second.dirty) {
            it->second.dirty = true;
            dirty_.push_back(&*it);
        }
        node->second.dirty = false;
    }
    dirty.clear();
}

bool PrefsWriter::TryHandOver(std::vector<Node*>& dirty) {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    Copy(dirty);
#ifdef __EMSCRIPTEN__
    Work(lock);
#else
    wake_.notify_one();
#endif
    return true;
}

bool PrefsWriter::Flush(std::vector<Node*>& dirty) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return dirty_.empty();
    Copy(dirty);
    nextTry_ = Clock::now();  // now, even while backing off
#ifdef __EMSCRIPTEN__
    Work(lock);
#else
    const long long mine = ++flushAsked_;
    wake_.notify_one();
    attempted_.wait(lock, [&] { return flushServed_ >= mine || stop_; });
#endif
    return dirty_.empty() && file_->IsWritable();
}

void PrefsWriter::RequestCheckpoint() {
    std::lock_guard<std::mutex> lock(mutex_);
    checkpointWanted_ = true;
    wake_.notify_one();
}

void PrefsWriter::Stop(std::vector<Node*>& dirty) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_) return;
        Copy(dirty);
        stop_ = true;
#ifdef __EMSCRIPTEN__
        Work(lock);
#endif
        wake_.notify_one();
    }
#ifndef __EMSCRIPTEN__
    if (thread_.joinable()) thread_.join();  // the thread closed the file on its way out
#else
    file_->Close(true);
#endif
    saving_ = false;
}

void PrefsWriter::TakeNews(std::vector<std::string>& lines, long long& commits) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::string& line : news_) lines.push_back(std::move(line));
    news_.clear();
    hasNews_.store(false, std::memory_order_release);
    commits = commits_;
}

void PrefsWriter::ReopenIfDue(std::unique_lock<std::mutex>& lock, Clock::time_point now) {
    if (!retryOpen_ || (now < nextTry_ && !stop_)) return;
    const std::string path = file_->Path();
    Map scratch;  // the values in memory are newer than the file's
    lock.unlock();
    PrefsFile::Opened opened = file_->Open(path, scratch);
    lock.lock();
    if (opened.access == PrefsFile::Access::Writable) {
        for (std::string& line : opened.log) Say(std::move(line));
        MarkAllDirty();
        retryOpen_ = false;
        backoff_ = Clock::duration::zero();
        nextTry_ = now;
        saving_ = true;
        Say("Preference store " + path + " can be written again; progress is being saved");
    } else {
        backoff_ = std::clamp<Clock::duration>(backoff_ * 2, kFirstReopen, kLongestReopen);
        nextTry_ = now + backoff_;
    }
}

PrefsWriter::Clock::time_point PrefsWriter::Work(std::unique_lock<std::mutex>& lock) {
    const Clock::time_point now = Clock::now();
    const long long serving = flushAsked_;  // what was handed over before this round began
    if (!file_->IsWritable()) ReopenIfDue(lock, now);
    if (file_->IsWritable() && !dirty_.empty() && (now >= nextTry_ || stop_)) {
        const int rc = file_->Write(dirty_);
        if (rc == 0) {
            for (Node* node : dirty_) node->second.dirty = false;
            dirty_.clear();
            ++commits_;
            saving_ = true;
            if (failing_) Say("Preference store " + file_->Path() + ": saved again");
            failing_ = false;
            backoff_ = Clock::duration::zero();
        } else if (PrefsFile::IsDamage(rc)) {
            PrefsFile::Opened opened = file_->ReplaceDamaged();
            for (std::string& line : opened.log) Say(std::move(line));
            MarkAllDirty();
            if (opened.access == PrefsFile::Access::Writable) {
                nextTry_ = now;  // save everything to the fresh file right away
                return now;
            }
            Say("Preference store " + file_->Path() + " could not be opened again (" + opened.why +
                "); progress is kept in memory");
            retryOpen_ = opened.worthRetrying;
            saving_ = false;
            backoff_ = kFirstReopen;
            nextTry_ = now + backoff_;
        } else {
            if (!failing_) {
                Say("Preference store " + file_->Path() + ": could not save (" + file_->ErrorText(rc) +
                    "); progress is kept in memory and saving is retried");
            }
            failing_ = true;
            saving_ = false;
            backoff_ = std::clamp<Clock::duration>(backoff_ * 2, kFirstRetry, kLongestRetry);
            nextTry_ = now + backoff_;
            // Folding the journal back and cutting it to size may give the disk room again.
            lock.unlock();
            file_->Checkpoint(true);
            lock.lock();
        }
    }
    flushServed_ = serving;
    attempted_.notify_all();
    if (file_->IsWritable() && (checkpointWanted_ || file_->JournalPages() >= kCheckpointPages)) {
        checkpointWanted_ = false;
        lock.unlock();
        file_->Checkpoint(false);
        lock.lock();
    }
    if (!dirty_.empty() || (retryOpen_ && !file_->IsWritable())) return nextTry_;
    return now + 1h;
}

void PrefsWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const bool stopping = stop_;
        const Clock::time_point next = Work(lock);
        if (stopping) {
            // The last save is in; folding the journal into the file (and its disk waits) stays
            // on this thread too.
            lock.unlock();
            file_->Close(true);
            return;
        }
        wake_.wait_until(lock, next, [&] {
            return stop_ || checkpointWanted_ || flushServed_ < flushAsked_ || (!dirty_.empty() && file_->IsWritable() && Clock::now() >= nextTry_);
        });
    }
}

}  // namespace engine::prefs
