#include "engine/prefs/PrefsWriter.h"

namespace engine::prefs {
namespace {

using namespace std::chrono_literals;

// The journal is folded back into the file once it holds this many pages (about 256 KiB).
constexpr int kCheckpointPages = 64;
// A file that could not be opened for writing is tried again from 1 s up to every 30 s.
constexpr auto kFirstReopen = 1s;
constexpr auto kLongestReopen = 30s;

}  // namespace

PrefsWriter::PrefsWriter(std::unique_ptr<PrefsFile> file, const Map& values, bool retryOpen)
    : WriterThread("Preference store " + file->Path(), "progress is kept in memory"),
      file_(std::move(file)), retryOpen_(retryOpen) {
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
    if (retryOpen_) BackOff(StoreNow(), kFirstReopen, kLongestReopen);
    Start("tilt-prefs");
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
    Lock lock = TryHold();
    if (!lock.owns_lock()) return false;
    Copy(dirty);
    HandedOver(lock);
    return true;
}

bool PrefsWriter::Flush(std::vector<Node*>& dirty) {
    Lock lock = Hold();
    if (Stopping()) return dirty_.empty();
    Copy(dirty);
    RoundNow(lock);
    return dirty_.empty() && file_->IsWritable();
}

bool PrefsWriter::Settle() {
    Lock lock = Hold();
    if (Stopping()) return dirty_.empty();
    RoundNow(lock, false);
    return dirty_.empty() && file_->IsWritable();
}

void PrefsWriter::RequestCheckpoint() {
    Lock lock = Hold();
    checkpointWanted_ = true;
    Wake();
}

void PrefsWriter::Stop(std::vector<Node*>& dirty) {
    Lock lock = Hold();
    if (Stopping()) return;
    Copy(dirty);
    Finish(std::move(lock));
    saving_ = false;
}

void PrefsWriter::ReopenIfDue(Lock& lock, Clock::time_point now, bool stopping) {
    if (!retryOpen_ || (!Due(now) && !stopping)) return;
    const std::string path = file_->Path();
    Map scratch;  // the values in memory are newer than the file's
    lock.unlock();
    PrefsFile::Opened opened = file_->Open(path, scratch);
    lock.lock();
    if (opened.access == PrefsFile::Access::Writable) {
        for (std::string& line : opened.log) Say(std::move(line));
        MarkAllDirty();
        retryOpen_ = false;
        ResetBackoff();
        saving_ = true;
        Say("Preference store " + path + " can be written again; progress is being saved");
    } else {
        BackOff(now, kFirstReopen, kLongestReopen);
    }
}

bool PrefsWriter::Round(Lock& lock, bool stopping) {
    Clock::time_point now = StoreNow();
    if (!file_->IsWritable()) ReopenIfDue(lock, now, stopping);
    // The lock is held for the write: a hand-over meanwhile is tried again next frame.
    while (file_->IsWritable() && !dirty_.empty() && (Due(now) || stopping)) {
        const int rc = file_->Write(dirty_);
        if (rc == 0) {
            for (Node* node : dirty_) node->second.dirty = false;
            dirty_.clear();
            saving_ = true;
            Saved(true);
        } else if (PrefsFile::IsDamage(rc)) {
            PrefsFile::Opened opened = file_->ReplaceDamaged();
            for (std::string& line : opened.log) Say(std::move(line));
            MarkAllDirty();
            if (opened.access == PrefsFile::Access::Writable) {
                now = StoreNow();  // everything goes to the fresh file at once
                continue;
            }
            Say("Preference store " + file_->Path() + " could not be opened again (" + opened.why +
                "); progress is kept in memory");
            retryOpen_ = opened.worthRetrying;
            saving_ = false;
            ResetBackoff();
            BackOff(now, kFirstReopen, kLongestReopen);
        } else {
            Failed(now, file_->ErrorText(rc));
            saving_ = false;
            // Folding the journal back and cutting it to size may give the disk room again.
            lock.unlock();
            file_->Checkpoint(true);
            lock.lock();
            break;
        }
    }
    return !dirty_.empty() || (retryOpen_ && !file_->IsWritable());
}

void PrefsWriter::AfterRound(Lock& lock) {
    if (file_->IsWritable() && (checkpointWanted_ || file_->JournalPages() >= kCheckpointPages)) {
        checkpointWanted_ = false;
        lock.unlock();
        file_->Checkpoint(false);
        lock.lock();
    }
}

bool PrefsWriter::Wanted(Clock::time_point now) const {
    return checkpointWanted_ || (!dirty_.empty() && file_->IsWritable() && Due(now));
}

}  // namespace engine::prefs
