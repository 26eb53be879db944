#pragma once
// The player's stored values (scores, the chosen ball and platform looks, settings) in one small
// SQLite file. Reads and writes go to an in-memory copy and are visible at once. The game's
// thread never waits on the disk: after every frame the app's main loop (engine/platform/App.cpp,
// not Engine::RunFrame) calls Commit(), which hands what changed to a
// writer thread, at most every 250 ms, or at once after Save() (a finished game, a shop
// choice, a setting, a pause, going to the background); the writer commits each batch in one
// transaction. A killed process loses at most the last 250 ms of changes, and nothing that
// was saved with Save() more than a frame before.
// Without a file (before Open, or when the file cannot be opened) the values live in memory
// only. The API is for the game's thread only.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// One stored value as it stood at a moment: absent, or a typed value (a replay keeps these).
struct StoredValue {
    enum class Type : unsigned char { Absent = 0, Int = 1, Float = 2, String = 3 };
    std::string key;
    Type type = Type::Absent;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

class PlayerPrefs {
public:
    enum class State {
        Closed,      // no Open yet: values in memory
        Saving,      // the file is read and written
        NotSaving,   // the file was read, but saves do not reach it now (full disk, read-only
                     // file or folder); they are kept in memory and tried again
        MemoryOnly,  // nothing could be read; values live in memory only
        InUse,       // another copy of the game holds the data folder; nothing was read
    };

    // Opens (creating folders and file as needed) and loads the store, holding a lock on its
    // folder until Close. A damaged file, or one that holds something else under the store's
    // table, is moved aside with its -wal and -shm files and the game starts from defaults; an
    // empty file is a fresh store. Values written while no file was open are kept and saved.
    // True when the file's values were read (State() Saving or NotSaving).
    static bool Open(const std::string& filePath);
    // Saves everything (waiting for it), folds the journal into the file, closes it, releases
    // the folder and forgets the in-memory values.
    static void Close();
    static bool IsOpen();
    static State GetState();

    // A read returns the default when the key is absent or holds a value of another type.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");

    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);

    static bool HasKey(const std::string& key);

    // A moment that matters (a finished game, a shop choice, a setting, a pause): everything
    // written so far goes to the writer at the end of this frame rather than with the next batch.
    static void Save();
    // End of frame: hands the changes over when a batch is due or Save() asked for it; logs
    // what the writer has to say. Never waits on the disk.
    static void Commit();
    // Going to the background: Save(), and the journal is folded back into the file.
    static void Checkpoint();
    // Hands everything over and waits until the writer has tried to save it; true when all of
    // it is in the file. For quitting, tests, and a web layer that must sync right away.
    static bool Flush();
    // Waits for a round of the writer begun after this call, handing nothing more over and
    // cutting no backoff short; true when everything handed over so far is in the file. For
    // tests, with SetClock: what reached the file got there by itself.
    static bool WaitForWriter();
    // The clock the store reckons its moments by (when a batch is due, when a failed save or
    // reopening is tried again): the steady clock, or a test's own; nullptr gives the steady
    // clock back.
    static void SetClock(std::chrono::steady_clock::time_point (*now)());
    // Called on the game's thread (from Commit) after the writer has committed one or more
    // batches; the browser build syncs its file system from here.
    static void SetCommitListener(std::function<void()> listener);

    // "[pref] KEY=VALUE" for every key, sorted by key: ints plain, floats "%.9g", text raw.
    static std::vector<std::string> DumpLines();
    // The file given to the last successful Open, empty when none is open.
    static std::string FilePath();

    // What a stretch of play read: from BeginReadLog on, the first read (Get*, HasKey) of each
    // key notes its value as it stood then; a key written before it is read is not noted, as
    // its later reads only see what the play itself wrote.
    static void BeginReadLog();
    static std::vector<StoredValue> EndReadLog();
    // A replay's own values: until EndSandbox every read and write goes to `values` alone,
    // nothing is handed to the file, and the player's values come back as they were.
    static void BeginSandbox(const std::vector<StoredValue>& values);
    static void EndSandbox();
    static bool InSandbox();
};

}  // namespace engine
