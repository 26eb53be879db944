#pragma once
// Takes the store's changed values off the game's thread and commits them to the file. The
// game's thread hands changes over without ever waiting (if the writer is in the middle of a
// save, the hand-over is tried again next frame); the writer thread saves each batch in one
// transaction, folds the journal back into the file when it has grown, and keeps failed saves
// in memory, retrying with backoff. Where there are no threads (the browser build) the same
// save runs right after the hand-over instead.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/PrefValues.h"
#include "engine/prefs/PrefsFile.h"
#include "engine/prefs/WriterThread.h"

namespace engine::prefs {

class PrefsWriter : public WriterThread {
public:
    // Takes over `file` (writable or not) and the values to keep saved. `retryOpen`: the file
    // is not writable now, but opening it again later may make it so.
    PrefsWriter(std::unique_ptr<PrefsFile> file, const Map& values, bool retryOpen);
    ~PrefsWriter() override;

    // Game's thread: passes the values in `dirty` on to be saved and clears their flags, unless
    // the writer is busy saving (then nothing changes and it returns false). Never waits.
    bool TryHandOver(std::vector<Node*>& dirty);
    // Game's thread: hands over (waiting for the writer if need be) and waits until the writer
    // has tried to save everything. True when all of it is in the file.
    bool Flush(std::vector<Node*>& dirty);
    // Game's thread: waits for a round of the writer begun after this call, handing nothing over
    // and cutting no backoff short. True when everything handed over is in the file.
    bool Settle();
    // Asks for the journal to be folded back into the file at the next chance.
    void RequestCheckpoint();
    // Final hand-over, last save, journal folded back, file closed, thread ended.
    void Stop(std::vector<Node*>& dirty);

    // Whether saves currently reach the file.
    bool Saving() const { return saving_.load(std::memory_order_acquire); }

private:
    bool Round(Lock& lock, bool stopping) override;
    void AfterRound(Lock& lock) override;
    bool Wanted(Clock::time_point now) const override;
    void Close() override { file_->Close(true); }
    void Copy(std::vector<Node*>& dirty);
    void MarkAllDirty();
    void ReopenIfDue(Lock& lock, Clock::time_point now, bool stopping);

    std::unique_ptr<PrefsFile> file_;
    // Guarded by the writer's lock:
    Map mirror_;                // every value, as the game last handed it over
    std::vector<Node*> dirty_;  // of mirror_, not yet in the file
    bool checkpointWanted_ = false;
    bool retryOpen_ = false;
    std::atomic<bool> saving_{false};
};

}  // namespace engine::prefs
