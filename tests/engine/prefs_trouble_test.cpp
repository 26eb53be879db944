// The store when the disk or the file misbehaves: a full disk, a file held by another program,
// a read-only file, a second copy of the game, a foreign table, an empty file. For each: what
// the player sees, what is on disk afterwards, and that nothing saved before is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/DataFolderLock.h"
#include "engine/prefs/PlayerPrefs.h"
#include "HandClock.h"
#include "PrefsOnDisk.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::PlayerPrefs;
using State = engine::PlayerPrefs::State;

namespace {

// Where no small file system can be mounted, a full disk is played by a SQLite VFS that fails
// every write, truncate and new shared memory while `full` is set.
namespace fakefull {
std::atomic<bool> full{false};
std::atomic<int> refused{0};  // writes refused while full
std::atomic<int> opened{0};   // store files opened
sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs;
struct File {
    sqlite3_file base;
    sqlite3_file* inner;
};
sqlite3_file* In(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }
int Close(sqlite3_file* f) {
    const int rc = In(f)->pMethods ? In(f)->pMethods->xClose(In(f)) : SQLITE_OK;
    std::free(In(f));
    return rc;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return In(f)->pMethods->xRead(In(f), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (full) return ++refused, SQLITE_FULL;
    return In(f)->pMethods->xWrite(In(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (full) return ++refused, SQLITE_IOERR_TRUNCATE;
    return In(f)->pMethods->xTruncate(In(f), size);
}
int Sync(sqlite3_file* f, int flags) { return In(f)->pMethods->xSync(In(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return In(f)->pMethods->xFileSize(In(f), size); }
int Lock(sqlite3_file* f, int l) { return In(f)->pMethods->xLock(In(f), l); }
int Unlock(sqlite3_file* f, int l) { return In(f)->pMethods->xUnlock(In(f), l); }
int Reserved(sqlite3_file* f, int* out) { return In(f)->pMethods->xCheckReservedLock(In(f), out); }
int Control(sqlite3_file* f, int op, void* arg) { return In(f)->pMethods->xFileControl(In(f), op, arg); }
int Sector(sqlite3_file* f) { return In(f)->pMethods->xSectorSize(In(f)); }
int Device(sqlite3_file* f) { return In(f)->pMethods->xDeviceCharacteristics(In(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (full && extend) return ++refused, SQLITE_IOERR_SHMSIZE;
    return In(f)->pMethods->xShmMap(In(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int o, int n, int flags) { return In(f)->pMethods->xShmLock(In(f), o, n, flags); }
void ShmBarrier(sqlite3_file* f) { In(f)->pMethods->xShmBarrier(In(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return In(f)->pMethods->xShmUnmap(In(f), del); }
const sqlite3_io_methods kMethods = {2,    Close,  Read,    Write,   Truncate, Sync,     FileSize,
                                     Lock, Unlock, Reserved, Control, Sector,   Device,   ShmMap,
                                     ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr};
int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    if (flags & SQLITE_OPEN_MAIN_DB) ++opened;
    file->base.pMethods = nullptr;
    file->inner = static_cast<sqlite3_file*>(std::calloc(1, static_cast<size_t>(real->szOsFile)));
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    file->base.pMethods = &kMethods;  // xClose frees the inner file whatever happened
    return rc;
}
void Install() {
    if (real != nullptr) return;
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.iVersion = 1;
    vfs.zName = "fakefull";
    vfs.szOsFile = static_cast<int>(sizeof(File));
    vfs.xOpen = Open;
    sqlite3_vfs_register(&vfs, 1);
}
}  // namespace fakefull

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Changes a store behind PlayerPrefs' back, so PlayerPrefs must not have the file open. Freeing a
// null error message does nothing.
void Exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// The members are public because the lambdas in the case table reach them through a PrefsTrouble
// reference, which protected access would not allow from inside a test body.
class PrefsTrouble : public ::testing::Test {
public:
    void SetUp() override {
        engine::Debug::SetStderrEnabled(false);
        PlayerPrefs::Close();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / ("tiltball-trouble-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "disk");
        // A 1 MiB file system of its own, where this machine lets the test mount one.
        mounted = std::getenv("TILT_TEST_NO_MOUNT") == nullptr &&
                  mount("tmpfs", (root / "disk").c_str(), "tmpfs", 0, "size=1m") == 0;
        // Mounting needs rights that an ordinary user lacks, and TILT_TEST_NO_MOUNT rules it out
        // beforehand. Either way the tests then run on the fake disk.
        if (!mounted) fakefull::Install();
    }
    void TearDown() override {
        PlayerPrefs::Close();
        fakefull::full = false;
        otherCopy.Release();
        // Unmounting comes before the removal, since a mount point cannot be deleted. MNT_DETACH
        // lets it succeed even if something still has a file open there.
        if (mounted) umount2((root / "disk").c_str(), MNT_DETACH);
        fs::remove_all(root);
    }

    // No space left: a file fills what the file system has, or the VFS refuses writes.
    void FillDisk() {
        if (!mounted) {
            fakefull::full = true;
            return;
        }
        std::FILE* f = std::fopen((root / "disk" / "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        static const std::string block(4096, 'f');
        // Each block is flushed at once, so running out of space shows up inside the loop as a
        // failed write or flush and ends it. Without the flush the data could sit in the stream's
        // buffer.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    // Undoes either kind of full disk. Removing a filler that is not there is no error, so it can
    // also be called when nothing was filled.
    void FreeDisk() {
        fakefull::full = false;
        fs::remove(root / "disk" / "filler");
    }
    // A file system that cannot be written (as root, file modes do not stop writes).
    bool MakeReadOnly() {
        if (mounted) return mount(nullptr, (root / "disk").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
        // Returning false makes the loop skip the case, because the permission bits below would
        // not hold root back.
        if (geteuid() == 0) return false;
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        // The folder loses its write permission as well, so that SQLite cannot create journal
        // files beside the store.
        fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
        return true;
    }
    void MakeWritable() {
        if (mounted) {
            ASSERT_EQ(mount(nullptr, (root / "disk").c_str(), nullptr, MS_REMOUNT, "size=1m"), 0) << strerror(errno);
            return;
        }
        fs::permissions(folder(), fs::perms::owner_all);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    // One level below the mount point, so that each case can delete the whole folder while the
    // file system stays mounted.
    fs::path folder() const { return root / "disk" / "data"; }

    // The player's store as an earlier run left it.
    void EarlierRun() {
        ASSERT_TRUE(PlayerPrefs::Open(file));
        PlayerPrefs::SetInt("BestScore", 500);
        PlayerPrefs::SetInt("TotalScore", 9000);
        PlayerPrefs::Close();
    }

    fs::path root;
    bool mounted = false;
    engine::prefs::DataFolderLock otherCopy;  // a second copy of the game holding the folder
    // Set anew for each case before its make function runs, which finds the store through it.
    std::string file;
};

// One row is one kind of trouble with its expected course. The state and the visible score are
// checked right after Open, savedDuring is what Flush must return while the trouble lasts, and
// after a non-empty end the next Flush must succeed.
struct Case {
    const char* name;
    bool earlierRun;                           // a store with BestScore 500, TotalScore 9000 is there
    std::function<bool(PrefsTrouble&)> make;  // false: cannot be made on this machine
    State state;                               // after Open
    bool seesScores;                           // the player sees BestScore 500
    const char* says;                          // the log line, after "Preference store FILE"
    bool savedDuring;                          // a change made during the trouble reaches the file
    std::function<void(PrefsTrouble&)> end;    // the trouble goes away (may be empty)
    bool movedAside;                           // the earlier file is kept under another name
};

TEST_F(PrefsTrouble, EachTroubleKeepsWhatWasSavedAndSavesWhenItCan) {
    // Declared outside the table so that the lambda can store the child's id here and the loop can
    // wait for that child at the end.
    pid_t holder = -1;
    const Case cases[] = {
        {"disk full in play", true, [](PrefsTrouble&) { return true; }, State::Saving, true, nullptr, false,
         [](PrefsTrouble& t) { t.FreeDisk(); }, false},
        {"disk full at start", true, [](PrefsTrouble& t) { t.FillDisk(); return true; }, State::NotSaving, true,
         " cannot be written (", false, [](PrefsTrouble& t) { t.FreeDisk(); }, false},
        {"fresh store on a full disk", false, [](PrefsTrouble& t) { t.FillDisk(); return true; }, State::MemoryOnly,
         false, " could not be opened (", false, [](PrefsTrouble& t) { t.FreeDisk(); }, false},
        {"read-only", true, [](PrefsTrouble& t) { return t.MakeReadOnly(); }, State::NotSaving, true,
         " cannot be written (", false, [](PrefsTrouble& t) { t.MakeWritable(); }, false},
        {"held by another program for a second", true,
         [&holder](PrefsTrouble& t) {
             // The child sends one byte through the pipe once it holds the lock. The parent blocks
             // until then, so Open cannot get to the file first.
             int ready[2];
             if (pipe(ready) != 0) return false;
             holder = fork();
             if (holder == 0) {
                 sqlite3* db = nullptr;
                 sqlite3_open(t.file.c_str(), &db);
                 // In write-ahead mode BEGIN EXCLUSIVE alone still lets others read. The exclusive
                 // locking mode shuts them out too, so even loading the values has to wait.
                 sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;",
                              nullptr, nullptr, nullptr);
                 (void)!write(ready[1], "x", 1);
                 // The lock lasts for a second and then goes away by itself. The store is expected
                 // to wait it out: the row allows no log line and wants the change saved.
                 sleep(1);
                 sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                 sqlite3_close(db);
                 _exit(0);
             }
             char c;
             const bool held = read(ready[0], &c, 1) == 1;
             close(ready[0]);
             close(ready[1]);
             return held;
         },
         State::Saving, true, nullptr, true, nullptr, false},
        {"second copy", true,
         [](PrefsTrouble& t) {
             // The lock is taken within this same process, which is enough to stand for another
             // copy. Open must then leave the file alone and report InUse.
             return t.otherCopy.Acquire(t.folder().string()) == engine::prefs::DataFolderLock::Result::Locked;
         },
         State::InUse, false, " is in use by another copy of the game", false, nullptr, false},
        {"a view under our name", true,
         [](PrefsTrouble& t) {
             // The view has the right name and columns and can even be read, but SQLite cannot
             // insert into a plain view, so the store could never save there.
             Exec(t.file, "ALTER TABLE prefs RENAME TO old; CREATE VIEW prefs AS SELECT * FROM old;");
             return true;
         },
         State::Saving, false, " is not a preference store; moved aside to ", true, nullptr, true},
        {"other columns", true,
         [](PrefsTrouble& t) {
             Exec(t.file, "ALTER TABLE prefs ADD COLUMN note TEXT;");
             return true;
         },
         State::Saving, false, " is not a preference store; moved aside to ", true, nullptr, true},
        {"no primary key", true,
         [](PrefsTrouble& t) {
             // The same columns and rows, but without a unique key the database would accept two
             // rows for one preference.
             Exec(t.file, "CREATE TABLE t2(key TEXT, type INTEGER, value); INSERT INTO t2 SELECT * FROM prefs;"
                          "DROP TABLE prefs; ALTER TABLE t2 RENAME TO prefs;");
             return true;
         },
         State::Saving, false, " is not a preference store; moved aside to ", true, nullptr, true},
        {"empty file", false,
         [](PrefsTrouble& t) {
             // The loop has just deleted the folder, and creating a file does not bring it back.
             fs::create_directories(t.folder());
             std::ofstream(t.file).close();
             return true;
         },
         State::Saving, false, nullptr, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store lets go of its file before the folder is deleted. The other copy's lock and
        // the full disk of the previous case are cleared here too, so the order of the rows does
        // not matter.
        PlayerPrefs::Close();
        otherCopy.Release();
        FreeDisk();
        fs::remove_all(folder());
        file = (folder() / "tiltball.db").string();
        if (c.earlierRun) EarlierRun();
        // A snapshot for the case where the file must come out byte for byte the same. It is empty
        // if there was no earlier run.
        const std::string before = ReadAll(file);
        holder = -1;
        if (!c.make(*this)) {
            std::printf("[ skipped  ] %s: cannot be made on this machine\n", c.name);
            continue;
        }

        LogCapture cap;
        const bool read = PlayerPrefs::Open(file);
        EXPECT_EQ(PlayerPrefs::GetState(), c.state);
        // True means that the file was read, even if it cannot be written. InUse and MemoryOnly
        // give false.
        EXPECT_EQ(read, c.state == State::Saving || c.state == State::NotSaving);
        EXPECT_EQ(PlayerPrefs::GetInt("BestScore"), c.seesScores ? 500 : 0);
        if (c.says != nullptr) {
            EXPECT_EQ(cap.StartingWith("Preference store " + file + c.says).size(), 1u)
                << (cap.Lines().empty() ? "no log" : cap.Lines()[0]);
        } else {
            EXPECT_TRUE(cap.Lines().empty()) << cap.Lines()[0];
        }
        // This trouble has to begin after a normal Open, so its make function does nothing and the
        // disk is filled only now.
        if (std::string(c.name) == "disk full in play") FillDisk();

        // The player finishes a game and buys a ball while the trouble lasts.
        PlayerPrefs::SetInt("TotalScore", PlayerPrefs::GetInt("TotalScore") + 100);
        PlayerPrefs::SetInt("Ball2", 1);
        PlayerPrefs::Save();
        // Flush tells whether the changes reached the file, which is what the row predicts for the
        // time of the trouble.
        EXPECT_EQ(PlayerPrefs::Flush(), c.savedDuring);
        PlayerPrefs::Flush();  // failing again says nothing more
        if (std::string(c.name) == "disk full in play") {
            // Two Flush calls have failed by now, yet the player's log holds a single line about
            // it.
            EXPECT_EQ(cap.StartingWith("Preference store " + file + ": could not save (").size(), 1u);
        }
        EXPECT_EQ(PlayerPrefs::GetInt("Ball2"), 1);  // kept in memory all along

        if (c.end) {
            c.end(*this);
            // The same open store recovers without being opened again: the changes waited in
            // memory and go out with this call.
            EXPECT_TRUE(PlayerPrefs::Flush());  // saved as soon as it can be
            EXPECT_EQ(PlayerPrefs::GetState(), State::Saving);
        }
        // Read before Close, which empties the memory. It is 9100 where the earlier scores were
        // visible and 100 where the store started from defaults.
        const long long total = PlayerPrefs::GetInt("TotalScore");
        PlayerPrefs::Close();
        // Collects the ended child so that it does not stay behind as a zombie process.
        if (holder > 0) waitpid(holder, nullptr, 0);

        // On disk afterwards.
        if (c.state == State::InUse) {
            EXPECT_EQ(ReadAll(file), before);  // the other copy's file, untouched
            continue;
        }
        const bool saved = c.savedDuring || c.end;
        EXPECT_EQ(OnDisk(file, "Ball2"), saved ? std::optional<long long>(1) : std::nullopt);
        if (saved) {
            // The file must agree with what the player last saw, not just hold some value.
            EXPECT_EQ(OnDisk(file, "TotalScore"), total);
        }
        if (c.earlierRun && !c.movedAside) {
            EXPECT_EQ(OnDisk(file, "BestScore"), 500);  // nothing saved before is lost
            // At least 9000, with or without the 100 added during the trouble. A missing row
            // counts as 0 and fails.
            EXPECT_GE(OnDisk(file, "TotalScore").value_or(0), 9000);
        }
        if (c.movedAside) {
            std::optional<fs::path> aside;
            for (const auto& e : fs::directory_iterator(folder())) {
                const std::string name = e.path().filename().string();
                // The journal and shared memory files carry the same prefix as the store moved
                // aside, but they are not databases and could not be opened in the check below.
                const bool companion = name.ends_with("-wal") || name.ends_with("-shm");
                if (name.rfind("tiltball.db.corrupt-", 0) == 0 && !companion) aside = e.path();
            }
            ASSERT_TRUE(aside.has_value());
            EXPECT_EQ(OnDisk(aside->string(), "BestScore"), 500);  // the earlier values, kept aside
        }
    }
}

// A save that keeps failing is tried again 250 ms later, then twice as long after each failure
// up to 8 s; a file that could not be written at start is opened again after 1 s, then twice as
// long each time up to 30 s. The store's clock is moved by hand, and each try is seen to come by
// itself when it is due, once, and not a moment before. Once the trouble is gone the waiting
// starts short again.
TEST_F(PrefsTrouble, FailingSavesAndReopeningsAreTriedLessAndLessOften) {
    using namespace std::chrono_literals;
    fakefull::Install();  // counts what it refuses
    struct Case {
        const char* what;
        bool fullAtStart;
        std::vector<int> waitsMs;  // between one try and the next
        const char* recovered;     // the log line, after "Preference store FILE"
    };
    const Case cases[] = {
        {"saves failing in play", false, {250, 500, 1000, 2000, 4000, 8000, 8000}, ": saved again"},
        {"a file that cannot be written at start", true, {1000, 2000, 4000, 8000, 16000, 30000, 30000},
         " can be written again; progress is being saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::Close();
        fakefull::full = false;
        fs::remove_all(folder());
        file = (folder() / "tiltball.db").string();
        EarlierRun();
        HandClock clock;
        fakefull::full = c.fullAtStart;
        LogCapture cap;
        ASSERT_TRUE(PlayerPrefs::Open(file));
        PlayerPrefs::WaitForWriter();
        EXPECT_EQ(PlayerPrefs::GetState(), c.fullAtStart ? State::NotSaving : State::Saving);
        fakefull::full = true;
        // Tries since the last call: saves refused, or the file opened again.
        auto tries = [&] { return c.fullAtStart ? fakefull::opened.exchange(0) : fakefull::refused.exchange(0); };
        tries();

        PlayerPrefs::SetInt("TotalScore", 9100);
        PlayerPrefs::Save();
        // The first save is tried at once (a writer busy saving takes it a frame later).
        for (int frame = 0; frame < 3 && !c.fullAtStart && fakefull::refused == 0; ++frame) {
            PlayerPrefs::Commit();
            PlayerPrefs::WaitForWriter();
        }
        PlayerPrefs::Commit();
        PlayerPrefs::WaitForWriter();
        EXPECT_EQ(tries() > 0, !c.fullAtStart) << "the first try";
        for (const int wait : c.waitsMs) {
            SCOPED_TRACE(wait);
            clock.Advance(std::chrono::milliseconds(wait - 1));
            EXPECT_FALSE(PlayerPrefs::WaitForWriter());
            ASSERT_EQ(tries(), 0) << "a moment too early";
            clock.Advance(1ms);
            // The writer comes back by itself when its wait is over.
            int seen = 0;
            ASSERT_TRUE(ByItself([] { PlayerPrefs::Commit(); }, [&] { return (seen += tries()) > 0; })) << "when due";
            PlayerPrefs::WaitForWriter();  // the rest of that round
            tries();
            EXPECT_FALSE(PlayerPrefs::WaitForWriter());
            ASSERT_EQ(tries(), 0) << "once";
        }
        EXPECT_EQ(PlayerPrefs::GetState(), State::NotSaving);

        fakefull::full = false;
        clock.Advance(std::chrono::milliseconds(c.waitsMs.back()));
        EXPECT_TRUE(PlayerPrefs::WaitForWriter());
        EXPECT_EQ(PlayerPrefs::GetState(), State::Saving);
        EXPECT_EQ(cap.Count("Preference store " + file + c.recovered), 1);
        EXPECT_EQ(OnDisk(file, "TotalScore"), 9100);
        EXPECT_EQ(OnDisk(file, "BestScore"), 500);

        // Failing again after that: tried again after the shortest wait.
        fakefull::full = true;
        auto refusedNow = [] { return fakefull::refused.exchange(0); };
        refusedNow();
        PlayerPrefs::SetInt("TotalScore", 9200);
        PlayerPrefs::Save();
        for (int frame = 0; frame < 3 && fakefull::refused == 0; ++frame) {
            PlayerPrefs::Commit();
            PlayerPrefs::WaitForWriter();
        }
        EXPECT_GT(refusedNow(), 0);
        clock.Advance(249ms);
        PlayerPrefs::WaitForWriter();
        EXPECT_EQ(refusedNow(), 0);
        clock.Advance(1ms);
        PlayerPrefs::WaitForWriter();
        EXPECT_GT(refusedNow(), 0);
        fakefull::full = false;
        PlayerPrefs::Close();
    }
}

}  // namespace
