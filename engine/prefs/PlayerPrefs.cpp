/*
 * Keeps typed values in a map in memory and passes the changed ones to a writer that saves them. A
 * setter changes the map and puts the entry on the dirty list; Commit hands that list over when a
 * batch is due or Save asked for it, and TakeNews brings back the writer's log lines, its state
 * and its commit count. The whole state sits in one Store reached through S(). While a sandbox is
 * open, Current() gives reads and writes a separate map, so the player's values are not touched.
 * The read log collects the values a replay needs to start from.
 */
#include "engine/prefs/PlayerPrefs.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/prefs/DataFolderLock.h"
#include "engine/prefs/PrefValues.h"
#include "engine/prefs/PrefsFile.h"
#include "engine/prefs/PrefsWriter.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using prefs::Entry;
using prefs::Map;
using prefs::Node;
using prefs::PrefsFile;
using prefs::Value;
using Clock = prefs::StoreClock;

// During play the changes go to the writer in batches at most this often.
constexpr auto kBatchInterval = std::chrono::milliseconds(250);

struct Store {
    Map values;
    // These point at nodes inside values, so the list must be emptied or built again whenever
    // values is cleared or replaced.
    std::vector<Node*> dirty;  // written since the last hand-over, each once
    std::string path;          // the file given to Open, while it is open
    PlayerPrefs::State state = PlayerPrefs::State::Closed;
    std::unique_ptr<prefs::PrefsWriter> writer;
    prefs::DataFolderLock lock;
    // Stays set when a hand-over is refused, so the next Commit tries again; a hand-over that is
    // taken, Flush or Close clears it.
    bool saveAsked = false;
    Clock::time_point lastHandOver{};
    long long commitsSeen = 0;
    std::function<void()> onCommit;
    std::vector<std::string> news;  // kept to reuse its buffer
    // A replay's values, while one plays (see BeginSandbox).
    Map sandbox;
    bool sandboxed = false;
    // The read log (see BeginReadLog).
    bool logging = false;
    // Keys already read or written since BeginReadLog; a key in here is not logged again.
    std::set<std::string, std::less<>> seen;
    std::vector<StoredValue> readLog;
};

Store& S() {
    static Store store;
    return store;
}

Map& Current() { return S().sandboxed ? S().sandbox : S().values; }

// Notes the value with the type it is stored as, not the type the caller asked for. An absent key
// is noted too, as Absent, so that a replay's read of it falls back to the default as well.
void NoteRead(const std::string& key, const Map& values) {
    Store& s = S();
    if (!s.logging || s.seen.contains(key)) return;
    s.seen.insert(key);
    StoredValue v;
    v.key = key;
    auto it = values.find(key);
    if (it != values.end()) {
        const Value& value = it->second.value;
        if (const int* i = std::get_if<int>(&value)) {
            v.type = StoredValue::Type::Int;
            v.intValue = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            v.type = StoredValue::Type::Float;
            v.floatValue = *f;
        } else {
            v.type = StoredValue::Type::String;
            v.stringValue = std::get<std::string>(value);
        }
    }
    s.readLog.push_back(std::move(v));
}

void NoteWrite(const std::string& key) {
    Store& s = S();
    if (s.logging && !s.seen.contains(key)) s.seen.insert(key);
}

// The flag tells that the node is already on the list: a key set ten times between two hand-overs
// is listed once, and its latest value is what goes out.
void MarkDirty(Node& node) {
    if (!node.second.dirty) {
        node.second.dirty = true;
        S().dirty.push_back(&node);
    }
}

// What the writer has said since the last frame goes into the log from the game's thread.
void TakeNews() {
    Store& s = S();
    if (!s.writer || !s.writer->HasNews()) return;
    long long commits = 0;
    s.writer->TakeNews(s.news, commits);
    for (const std::string& line : s.news) Debug::Log(line);
    s.news.clear();
    // The writer gives a running total, so several commits since the last look make one listener
    // call: 3 seen and 5 now calls it once.
    const bool committed = commits != s.commitsSeen;
    s.commitsSeen = commits;
    if (s.writer->Saving()) {
        s.state = PlayerPrefs::State::Saving;
    } else if (s.state == PlayerPrefs::State::Saving) {
        s.state = PlayerPrefs::State::NotSaving;
    }
    // Comes last, so the listener finds the new state in place. It can run from inside Flush,
    // WaitForWriter and Close as well as from Commit.
    if (committed && s.onCommit) s.onCommit();
}

// T is int& when SetInt passes its parameter, so the stored type is looked up by the decayed type.
// A value of another type under the key is replaced, and the key changes type.
template <typename T>
void Set(const std::string& key, T&& value) {
    NoteWrite(key);
    Map& values = Current();
    auto it = values.find(key);
    if (it == values.end()) {
        // The entry starts with its flag off; with the flag on, MarkDirty below would take it as
        // listed already and it would never be handed over.
        it = values.emplace(key, Entry{Value(std::forward<T>(value)), false}).first;
    } else {
        Value& current = it->second.value;
        using V = std::decay_t<T>;
        if (const V* old = std::get_if<V>(&current)) {
            if constexpr (std::is_same_v<V, float>) {
                // Bytes are compared, so 0.0f and -0.0f count as different and the change is
                // stored.
                if (std::memcmp(old, &value, sizeof(float)) == 0) return;  // NaN equals itself here
            } else {
                if (*old == value) return;
            }
        }
        current = std::forward<T>(value);
    }
    if (!S().sandboxed) MarkDirty(*it);
}

// No conversion is made: with the int 3 stored, GetFloat(key, 1.5f) gives 1.5f. The pointer leads
// into the map, so callers copy the value at once.
template <typename T>
const T* Find(const std::string& key) {
    const Map& values = Current();
    NoteRead(key, values);
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second.value);
}

}  // namespace

bool PlayerPrefs::Open(const std::string& filePath) {
    // Close forgets the values in memory, so it is not called from the Closed state: what was
    // written before the first Open must survive to be merged below.
    if (IsOpen() || S().state == State::InUse) Close();
    Store& s = S();
    std::error_code ec;
    const fs::path parent = fs::path(filePath).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    // The lock is taken before the file is touched, so nothing is read or written while another
    // copy holds the folder.
    if (s.lock.Acquire(folder) == prefs::DataFolderLock::Result::HeldByAnother) {
        Debug::Log("Preference store " + filePath + " is in use by another copy of the game");
        s.state = State::InUse;
        return false;
    }

    auto file = std::make_unique<PrefsFile>();
    Map loaded;
    PrefsFile::Opened opened = file->Open(filePath, loaded);
    for (const std::string& line : opened.log) Debug::Log(line);
    if (opened.access != PrefsFile::Access::None) {
        // Values written while no file was open win over the file's.
        for (Node& node : s.values) loaded.insert_or_assign(node.first, std::move(node.second));
        s.values = std::move(loaded);
        // The old pointers belong to the replaced map. The list is built again from the flags,
        // which moved over with their entries.
        s.dirty.clear();
        for (Node& node : s.values) {
            if (node.second.dirty) s.dirty.push_back(&node);
        }
    }
    switch (opened.access) {
        case PrefsFile::Access::Writable: s.state = State::Saving; break;
        case PrefsFile::Access::ReadOnly:
            s.state = State::NotSaving;
            Debug::Log("Preference store " + filePath + " cannot be written (" + opened.why +
                       "); your scores are read, but progress will not be saved until it can be");
            break;
        case PrefsFile::Access::None:
            s.state = State::MemoryOnly;
            Debug::Log("Preference store " + filePath + " could not be opened (" + opened.why +
                       "); values are kept in memory only");
            break;
    }
    s.path = filePath;
    // Even when nothing could be read, a writer is made if a retry may help. It must take the
    // values before the flags are cleared below, since the flags tell it what is not yet saved.
    if (opened.access != PrefsFile::Access::None || opened.worthRetrying) {
        // The writer takes every value, with the ones not yet saved marked.
        s.writer = std::make_unique<prefs::PrefsWriter>(std::move(file), s.values, opened.worthRetrying);
        for (Node* node : s.dirty) node->second.dirty = false;
        s.dirty.clear();
        s.lastHandOver = prefs::StoreNow();
        s.commitsSeen = 0;
    }
    return opened.access != PrefsFile::Access::None;
}

void PlayerPrefs::Close() {
    Store& s = S();
    EndSandbox();
    s.logging = false;
    if (s.writer) {
        // The order matters from here: the writer stops while the dirty pointers are still good,
        // its last news is taken before it is gone, and the folder is released only when nothing
        // writes there any more.
        s.writer->Stop(s.dirty);
        TakeNews();
        s.writer.reset();
    }
    s.lock.Release();
    s.values.clear();
    s.dirty.clear();
    s.path.clear();
    s.saveAsked = false;
    s.state = State::Closed;
}

bool PlayerPrefs::IsOpen() { return S().state == State::Saving || S().state == State::NotSaving; }

PlayerPrefs::State PlayerPrefs::GetState() { return S().state; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const int* v = Find<int>(key);
    return v != nullptr ? *v : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const float* v = Find<float>(key);
    return v != nullptr ? *v : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v != nullptr ? *v : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Set(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Set(key, std::string(value)); }

bool PlayerPrefs::HasKey(const std::string& key) {
    const Map& values = Current();
    NoteRead(key, values);
    return values.contains(key);
}

// Ignored in a sandbox, so a replay's own saves do not hurry the player's changes out.
void PlayerPrefs::Save() {
    if (!S().sandboxed) S().saveAsked = true;
}

void PlayerPrefs::Commit() {
    Store& s = S();
    TakeNews();
    if (!s.writer || (s.dirty.empty() && !s.saveAsked)) return;
    const Clock::time_point now = prefs::StoreNow();
    // With the last hand-over at 1000 ms, a change waits at 1100 ms and goes out at 1250 ms; after
    // Save() it goes out at either.
    if (!s.saveAsked && now - s.lastHandOver < kBatchInterval) return;
    if (s.writer->TryHandOver(s.dirty)) {
        s.lastHandOver = now;
        s.saveAsked = false;
    }
}

void PlayerPrefs::Checkpoint() {
    Store& s = S();
    Save();
    Commit();
    if (s.writer) s.writer->RequestCheckpoint();
}

// Works in a sandbox too: the dirty list holds only the player's own changes, as sandbox writes
// are not marked.
bool PlayerPrefs::Flush() {
    Store& s = S();
    if (!s.writer) return false;
    const bool saved = s.writer->Flush(s.dirty);
    s.saveAsked = false;
    s.lastHandOver = prefs::StoreNow();
    TakeNews();
    return saved;
}

bool PlayerPrefs::WaitForWriter() {
    Store& s = S();
    if (!s.writer) return false;
    const bool saved = s.writer->Settle();
    TakeNews();
    return saved;
}

void PlayerPrefs::SetClock(std::chrono::steady_clock::time_point (*now)()) { prefs::SetStoreClock(now); }

void PlayerPrefs::SetCommitListener(std::function<void()> listener) { S().onCommit = std::move(listener); }

// Reads the player's map directly, so a sandbox does not show here.
std::vector<std::string> PlayerPrefs::DumpLines() {
    std::vector<std::string> lines;
    lines.reserve(S().values.size());
    for (const Node& node : S().values) {
        std::string line = "[pref] " + node.first + "=";
        const Value& v = node.second.value;
        if (const int* i = std::get_if<int>(&v)) {
            line += std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&v)) {
            char buf[32];
            // Nine significant digits are enough to tell any two floats apart: 0.1f prints as
            // 0.100000001.
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f));
            line += buf;
        } else {
            line += std::get<std::string>(v);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string PlayerPrefs::FilePath() { return IsOpen() ? S().path : std::string(); }

void PlayerPrefs::BeginReadLog() {
    Store& s = S();
    s.logging = true;
    s.seen.clear();
    s.readLog.clear();
}

std::vector<StoredValue> PlayerPrefs::EndReadLog() {
    Store& s = S();
    s.logging = false;
    s.seen.clear();
    // The moved-from log is left in no particular state; BeginReadLog clears it before it is used
    // again.
    return std::move(s.readLog);
}

// Absent entries are left out, so reading them gives the caller's default. If a key comes twice,
// the later value wins.
void PlayerPrefs::BeginSandbox(const std::vector<StoredValue>& values) {
    Store& s = S();
    s.sandbox.clear();
    for (const StoredValue& v : values) {
        switch (v.type) {
            case StoredValue::Type::Absent: break;
            case StoredValue::Type::Int: s.sandbox.insert_or_assign(v.key, Entry{Value(v.intValue), false}); break;
            case StoredValue::Type::Float: s.sandbox.insert_or_assign(v.key, Entry{Value(v.floatValue), false}); break;
            case StoredValue::Type::String: s.sandbox.insert_or_assign(v.key, Entry{Value(v.stringValue), false}); break;
        }
    }
    s.sandboxed = true;
}

void PlayerPrefs::EndSandbox() {
    Store& s = S();
    s.sandboxed = false;
    s.sandbox.clear();
}

bool PlayerPrefs::InSandbox() { return S().sandboxed; }

}  // namespace engine
