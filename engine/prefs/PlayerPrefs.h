#pragma once
// The player's stored values (scores, the chosen ball and platform looks, settings) in one small
// SQLite file. Reads and writes go to an in-memory copy and are visible at once; the app's main
// loop (engine/platform/App.cpp, not Engine::RunFrame) calls Commit() after every frame, which
// saves everything written during that frame in one transaction, so a killed process loses at
// most the frame it died in.
// Without an open file (before Open, or when the file cannot be opened) the values live in
// memory only. Single-threaded.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class PlayerPrefs {
public:
    // Opens (creating folders and file as needed) and loads the store. A damaged file is moved
    // aside with its -wal and -shm files and the game starts from defaults. Values written
    // while no file was open are kept and saved at the next Commit. Returns false when the
    // store runs in memory only.
    static bool Open(const std::string& filePath);
    // Saves pending writes, checkpoints the journal into the file, closes it and forgets the
    // in-memory values.
    static void Close();
    static bool IsOpen();

    // A read returns the default when the key is absent or holds a value of another type.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");

    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);

    static bool HasKey(const std::string& key);

    // End of frame: everything written since the last Commit in one transaction. Does nothing
    // when nothing changed.
    static void Commit();
    // Saves pending writes, then copies the journal into the main file (FULL checkpoint); for
    // going to the background and quitting.
    static void Checkpoint();
    // Called after a commit has written changes to the file; the browser build syncs its file
    // system from here.
    static void SetCommitListener(std::function<void()> listener);

    // "[pref] KEY=VALUE" for every key, sorted by key: ints plain, floats "%.9g", text raw.
    static std::vector<std::string> DumpLines();
    // The file given to the last successful Open, empty when none is open.
    static std::string FilePath();
};

}  // namespace engine
