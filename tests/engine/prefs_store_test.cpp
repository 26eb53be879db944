// The preference store: typed values, persistence across runs and crashes, batched writes,
// damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "HandClock.h"
#include "PrefsOnDisk.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::PlayerPrefs;

namespace {

// Opens in binary mode so the bytes compare exactly. A file that is not there gives an empty
// string, so a journal missing both before and after a move compares as equal.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The folder has to exist already, since a stream does not create
// one; the tests that write before Open create it themselves.
void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// PlayerPrefs is reached through static calls, so its state belongs to the process and outlives a
// test. Closing it on both sides of each test keeps values and an open file from leaking into the
// next.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetStderrEnabled(false);
        PlayerPrefs::Close();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterized tests contain slashes, which would turn into extra folder levels
        // here.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // The process number keeps test runs going on at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("tiltball-prefs-" + std::to_string(getpid())) / name;
        fs::remove_all(dir);
        // Neither dir nor "sub" is created here, so a test that opens this path directly also
        // shows that Open makes the missing folders.
        file = (dir / "sub" / "prefs.db").string();
    }
    void TearDown() override {
        PlayerPrefs::Close();
        // The parent is the folder named after the process, so one call removes this test's folder
        // together with the level above it.
        fs::remove_all(dir.parent_path());
    }

    // The name the damaged file was moved to, from the log line about it.
    std::optional<std::string> MovedAsideTo(const LogCapture& cap) const {
        const std::string prefix = "Preference store " + file + " was damaged; moved aside to ";
        const auto lines = cap.StartingWith(prefix);
        // Exactly one line is accepted: none means the damage went unreported, and two would mean
        // the store moved files aside twice.
        if (lines.size() != 1) return std::nullopt;
        const std::string rest = lines[0].substr(prefix.size());
        const std::string tail = ", starting from defaults";
        // The size check comes first because the subtraction after it is unsigned and would wrap
        // on a short line. Using <= also refuses a line whose name part is empty.
        if (rest.size() <= tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0) {
            return std::nullopt;
        }
        return rest.substr(0, rest.size() - tail.size());
    }

    fs::path dir;
    std::string file;
};

TEST_F(PrefsTest, ReadsReturnTheValueOnlyForItsOwnType) {
    // Also runs without any file: the store works in memory before Open.
    PlayerPrefs::SetInt("i", 7);
    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetString("s", "hello");

    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("f", -1.f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "hello");
    // Each key goes through all three getters. Key "i", for instance, must give -9 from GetFloat
    // and "dflt" from GetString, although HasKey says it exists; "absent" gets the caller's
    // default from all three.
    for (const char* key : {"i", "f", "s", "absent"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(PlayerPrefs::HasKey(key), std::string(key) != "absent");
        if (std::string(key) != "i") {
            EXPECT_EQ(PlayerPrefs::GetInt(key, -9), -9);
        }
        if (std::string(key) != "f") {
            EXPECT_EQ(PlayerPrefs::GetFloat(key, -9.f), -9.f);
        }
        if (std::string(key) != "s") {
            EXPECT_EQ(PlayerPrefs::GetString(key, "dflt"), "dflt");
        }
    }
    EXPECT_EQ(PlayerPrefs::GetInt("absent"), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("absent"), 0.f);
    EXPECT_EQ(PlayerPrefs::GetString("absent"), "");

    // A write of another type replaces the value and its type.
    PlayerPrefs::SetString("i", "now text");
    // The integer 7 must be gone, not merely hidden: GetInt falls back to -1 because a key holds
    // one value of one type at a time.
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
    EXPECT_FALSE(PlayerPrefs::IsOpen());
}

TEST_F(PrefsTest, ValuesSurviveCloseAndOpen) {
    PlayerPrefs::SetInt("before-open", 3);  // written while no file is open: kept and saved
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(PlayerPrefs::FilePath(), file);
    // The quote in this key would end an SQL string literal early, so the key only comes back
    // intact if the store does not paste it raw into a statement.
    const std::string hostileKey = "x'); DROP TABLE prefs; --";
    // The explicit length keeps the bytes after the embedded NUL. Built from the pointer alone,
    // the string would stop after 13 bytes and the test would no longer cover NULs.
    const std::string text("caf\xC3\xA9 = \"ok\"\n\0tail", 17);
    PlayerPrefs::SetInt("min", INT_MIN);
    PlayerPrefs::SetInt("max", INT_MAX);
    // This rounds to the smallest positive float, and the next value lies close to the largest
    // magnitude a float can hold. Both must return bit for bit, so no rounding or flushing to zero
    // is allowed on the way.
    PlayerPrefs::SetFloat("tiny", 1e-45f);
    PlayerPrefs::SetFloat("big", -3.4e38f);
    PlayerPrefs::SetFloat("nan", std::nanf(""));
    PlayerPrefs::SetString(hostileKey, text);
    PlayerPrefs::SetString("", "empty key");
    PlayerPrefs::Commit();
    // Set after the last Commit, so only Close is left to get it into the file.
    PlayerPrefs::SetInt("after-commit", 5);
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_FALSE(PlayerPrefs::HasKey("min"));  // nothing left over in memory

    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetInt("before-open"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("min"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("max"), INT_MAX);
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), 1e-45f);
    EXPECT_EQ(PlayerPrefs::GetFloat("big"), -3.4e38f);
    // NaN never equals itself, so EXPECT_EQ would fail even on a correct value.
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
    EXPECT_EQ(PlayerPrefs::GetString(hostileKey), text);
    EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");
    EXPECT_EQ(PlayerPrefs::GetInt("after-commit"), 5);
}

TEST_F(PrefsTest, AKilledProcessKeepsEverythingSaved) {
    for (const bool sigkill : {false, true}) {
        SCOPED_TRACE(sigkill ? "SIGKILL" : "_exit");
        // Without this the second round could read coins 10 from the first round's file and pass
        // with nothing saved.
        fs::remove_all(dir);
        // The store is closed at each fork, by SetUp in the first round and by the Close ending
        // the loop body in the second. The child therefore opens the file for itself and shares no
        // open store with the parent.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child reports by exit code, as a failed expectation in it would not reach the
            // parent's results. _exit also skips static destructors and exit handlers, which might
            // otherwise save the late changes.
            if (!PlayerPrefs::Open(file)) _exit(3);
            PlayerPrefs::SetInt("coins", 10);
            PlayerPrefs::SetString("ball", "red");
            if (!PlayerPrefs::Flush()) _exit(4);
            PlayerPrefs::SetInt("coins", 99);  // recorded, never handed to the writer
            PlayerPrefs::SetInt("frame2", 2);
            // This signal cannot be caught, so nothing gets to run on the way out. In this round a
            // child that failed earlier exits with 3 or 4 instead, and the WIFSIGNALED check
            // catches that.
            if (sigkill) raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (sigkill) {
            ASSERT_TRUE(WIFSIGNALED(status));
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }
        ASSERT_TRUE(PlayerPrefs::Open(file));
        // 10 was flushed, while 99 existed only in the dead child's memory.
        EXPECT_EQ(PlayerPrefs::GetInt("coins"), 10);
        EXPECT_EQ(PlayerPrefs::GetString("ball"), "red");
        EXPECT_FALSE(PlayerPrefs::HasKey("frame2"));
        PlayerPrefs::Close();
    }
}

// With the store's clock moved by hand, what reaches the file got there when it was due: the
// changes in batches, 250 ms after the last hand-over, and everything at once after Save(). The
// writer saves what it is handed by itself; a round asked for only shows that nothing was due.
TEST_F(PrefsTest, WritesReachTheFileInBatchesOrAtOnceWhenSaved) {
    using namespace std::chrono_literals;
    HandClock clock;
    ASSERT_TRUE(PlayerPrefs::Open(file));
    PlayerPrefs::WaitForWriter();  // its first round, at start
    auto onDisk = [&](const char* key) { return OnDisk(file, key); };
    // The end of a frame, then a round of the writer: whatever it was handed has been tried.
    auto frameAndRound = [] {
        PlayerPrefs::Commit();
        PlayerPrefs::WaitForWriter();
    };
    // Commit is repeated as a frame would do it, and no round is requested through WaitForWriter,
    // so the value has to arrive through the writer's own doing.
    auto reaches = [&](const char* key, long long want) {
        return ByItself([] { PlayerPrefs::Commit(); }, [&] { return onDisk(key) == want; });
    };
    // A value that changes every frame goes in batches.
    for (int frame = 1; frame <= 5; ++frame) {
        // Frames fall at 0, 49, 98, 147 and 196 ms and the clock ends at 245. Five more
        // milliseconds reach 250, and the single batch then carries only the newest value, 5.
        PlayerPrefs::SetInt("CurrentScore", frame);
        frameAndRound();
        clock.Advance(49ms);
    }
    frameAndRound();
    EXPECT_EQ(onDisk("CurrentScore"), std::nullopt) << "245 ms after the last hand-over: no batch is due";
    clock.Advance(5ms);
    EXPECT_TRUE(reaches("CurrentScore", 5)) << "250 ms after it";
    PlayerPrefs::SetInt("CurrentScore", 6);
    clock.Advance(249ms);
    frameAndRound();
    EXPECT_EQ(onDisk("CurrentScore"), 5) << "the next batch is not due yet";
    // Save() sends everything at the end of the frame, without waiting for the next batch.
    PlayerPrefs::SetInt("TotalScore", 70);
    PlayerPrefs::Save();
    EXPECT_TRUE(reaches("TotalScore", 70));
    // The 6 was still waiting 249 ms into its batch, and Save() takes it along with the total.
    EXPECT_EQ(onDisk("CurrentScore"), 6);
    EXPECT_EQ(PlayerPrefs::GetState(), PlayerPrefs::State::Saving);
}

// A real store with enough rows to span several pages.
void MakeStore(const std::string& file) {
    // A failed ASSERT leaves only this helper, not the test that called it. The letters cycle, so
    // key0 and key26 both hold a hundred times 'a'.
    ASSERT_TRUE(PlayerPrefs::Open(file));
    for (int i = 0; i < 300; ++i) {
        PlayerPrefs::SetString("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
    }
    PlayerPrefs::Close();
}

TEST_F(PrefsTest, ADamagedFileIsMovedAsideAndTheGameStartsFromDefaults) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the path reaches
        // them as an argument.
        void (*make)(const std::string& file);
    };
    const Case cases[] = {
        {"garbage", [](const std::string& f) {
             WriteAll(f, std::string("this is not a database, just some text that is long enough.\n") + std::string(5000, 'x'));
             WriteAll(f + "-wal", "stale journal");
         }},
        {"empty, with a journal", [](const std::string& f) {
             // The journal is what makes this damage: an empty file alone is taken as a fresh
             // store, without a log line, as the "empty file" trouble case expects.
             WriteAll(f, "");
             WriteAll(f + "-wal", "a journal without its file");
         }},
        {"truncated", [](const std::string& f) {
             MakeStore(f);
             // The extra 100 bytes make the cut fall inside a page. A file of ten 4096-byte pages,
             // 40960 bytes, would end at 20580, which is five pages and 100 bytes.
             fs::resize_file(f, fs::file_size(f) / 2 + 100);
         }},
        {"truncated, journal holding newer values", [](const std::string& f) {
             MakeStore(f);
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             // SQLite normally folds the journal into the file and deletes it when the last
             // connection closes. Turning that off leaves the update below in the -wal file, as a
             // crash would.
             sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 'new' WHERE key = 'key1'", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
             ASSERT_TRUE(fs::exists(f + "-wal"));
             fs::resize_file(f, fs::file_size(f) / 2 + 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(fs::path(file).parent_path());
        c.make(file);
        // Both files are read before Open, which renames them. In the plain "truncated" case there
        // may be no journal, and then both sides of the later comparison are empty.
        const std::string damaged = ReadAll(file);
        const std::string wal = ReadAll(file + "-wal");

        LogCapture cap;
        EXPECT_TRUE(PlayerPrefs::Open(file));
        const auto moved = MovedAsideTo(cap);
        ASSERT_TRUE(moved.has_value()) << (cap.Lines().empty() ? "no log" : cap.Lines()[0]);
        EXPECT_EQ(moved->rfind(file + ".corrupt-", 0), 0u) << *moved;
        EXPECT_EQ(ReadAll(*moved), damaged);  // the player's file is kept, untouched
        EXPECT_EQ(ReadAll(*moved + "-wal"), wal);  // with its journal
        EXPECT_TRUE(PlayerPrefs::IsOpen());
        // Two of the cases did store key1, so this shows that rows surviving in a damaged file are
        // not picked out of it.
        EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
        EXPECT_TRUE(PlayerPrefs::DumpLines().empty());

        // The fresh store works and stays good.
        PlayerPrefs::SetInt("best", 12);
        PlayerPrefs::Close();
        // Drops the line about the move, so the check after the next Open sees only what that Open
        // logs.
        cap.Clear();
        ASSERT_TRUE(PlayerPrefs::Open(file));
        EXPECT_EQ(PlayerPrefs::GetInt("best"), 12);
        EXPECT_TRUE(cap.Lines().empty());
        PlayerPrefs::Close();
    }
}

TEST_F(PrefsTest, DamageFoundWhileSavingKeepsEveryValueInAFreshFile) {
    ASSERT_TRUE(PlayerPrefs::Open(file));
    // More than SQLite keeps cached, so saving has to read the damaged pages back.
    const std::string big(10000, 'a');
    // 400 values of 10,000 bytes come to about 4 MB, against a default SQLite page cache of about
    // 2 MB.
    for (int i = 0; i < 400; ++i) PlayerPrefs::SetString("key" + std::to_string(i), big);
    PlayerPrefs::Close();  // everything folded into the file itself
    ASSERT_TRUE(PlayerPrefs::Open(file));
    {
        // Opening for both reading and writing keeps the contents; writing alone would truncate
        // the file.
        std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
        // The first 4096 bytes, with SQLite's file header, stay intact and the length does not
        // change. The open store has its values in memory by now, so the damage only shows once a
        // save reads the pages behind.
        io.seekp(4096);
        const std::string junk(fs::file_size(file) - 4096, '\x5a');
        io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    LogCapture cap;
    PlayerPrefs::SetString("key0", big);  // unchanged: nothing to save
    PlayerPrefs::Flush();
    EXPECT_TRUE(cap.Lines().empty());

    // Changes 11 keys, 0, 37 and so on up to 370, spread over the file so that the save runs into
    // overwritten pages.
    for (int i = 0; i < 400; i += 37) PlayerPrefs::SetString("key" + std::to_string(i), "changed");
    EXPECT_TRUE(PlayerPrefs::Flush());
    const std::string prefix = "Preference store " + file + " was damaged; moved aside to " + file + ".corrupt-";
    ASSERT_EQ(cap.StartingWith(prefix).size(), 1u) << (cap.Lines().empty() ? "no log" : cap.Lines()[0]);
    const std::string line = cap.StartingWith(prefix)[0];
    // The ending differs from the one MovedAsideTo looks for: here the values are in memory and
    // nothing falls back to defaults.
    EXPECT_NE(line.find(", current values saved to a fresh file"), std::string::npos) << line;
    EXPECT_TRUE(PlayerPrefs::IsOpen());

    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    for (int i = 0; i < 400; ++i) {
        // Key 74 must be "changed" and key 75 still the long text. The untouched keys matter most,
        // as their rows on disk were overwritten and the fresh file can only get them from memory.
        ASSERT_EQ(PlayerPrefs::GetString("key" + std::to_string(i)), i % 37 == 0 ? "changed" : big) << i;
    }
}

TEST_F(PrefsTest, RowsOfUnexpectedShapeAreSkippedWithoutHarm) {
    fs::create_directories(fs::path(file).parent_path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The table has the store's own shape, so it is judged row by row and not moved aside. The
        // value column has no declared type, so SQLite keeps '12' as text, and 'one' stays text
        // even in the INTEGER column. 1099511627776 is 2 to the 40th, too big for an int.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                               "INSERT INTO prefs VALUES('good', 1, 42), ('unknown-type', 9, 1),"
                               " ('int-as-text', 1, '12'), ('int-too-big', 1, 1099511627776),"
                               " ('float-as-text', 2, 'x'), ('float-null', 2, NULL), ('float-huge', 2, 1e300),"
                               " ('text-as-int', 3, 5), ('type-as-text', 'one', 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO prefs VALUES('huge', 3, ?1)", -1, &st, nullptr), SQLITE_OK);
        // The type is right and the text is valid, so 17 MiB of size is the only ground for
        // skipping this row.
        const std::string huge(17 * 1024 * 1024, 'h');
        // SQLITE_STATIC makes SQLite use the string's own memory without a copy, so huge has to
        // live until the statement has run.
        sqlite3_bind_text(st, 1, huge.data(), static_cast<int>(huge.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    LogCapture cap;
    ASSERT_TRUE(PlayerPrefs::Open(file));
    // Ten rows are inserted by the script and the huge one, counting "good", "float-null" and
    // "float-huge", which are kept; the other seven are listed in the loop below.
    EXPECT_TRUE(cap.Contains("Preference store " + file + ": ignored 7 unreadable entries"));
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 42);
    // SQLite stores a NaN as NULL, so a NULL under the float type has to read as NaN, or saved
    // NaNs would be lost.
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("float-null")));
    // 1e300 fits a double but not a float, and becomes infinity instead of being skipped.
    EXPECT_TRUE(std::isinf(PlayerPrefs::GetFloat("float-huge")));
    for (const char* key : {"unknown-type", "int-as-text", "int-too-big", "float-as-text", "text-as-int",
                            "type-as-text", "huge"}) {
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    }
    // Writing over a skipped row replaces it.
    PlayerPrefs::SetInt("int-as-text", 1);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetInt("int-as-text"), 1);
}

TEST_F(PrefsTest, AStoreThatCannotBeOpenedKeepsValuesInMemory) {
    fs::create_directories(dir);
    WriteAll(dir / "a-file", "x");
    // A path below a regular file fails for every user, root included, unlike one blocked by file
    // modes.
    const std::string bad = (dir / "a-file" / "prefs.db").string();  // its folder is a file
    LogCapture cap;
    EXPECT_FALSE(PlayerPrefs::Open(bad));
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    // The prefix stops at the bracket, leaving the reason inside it free to vary.
    ASSERT_EQ(cap.StartingWith("Preference store " + bad + " could not be opened (").size(), 1u);
    PlayerPrefs::SetInt("coins", 4);
    // With no file to write to, Commit must leave the value readable.
    PlayerPrefs::Commit();
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 4);
    EXPECT_EQ(ReadAll(dir / "a-file"), "x");
}

TEST_F(PrefsTest, DumpLinesListsEveryKeySortedWithItsValue) {
    PlayerPrefs::SetString("c", "two words=x");
    PlayerPrefs::SetInt("b", -3);
    PlayerPrefs::SetFloat("a", 0.1f);
    PlayerPrefs::SetFloat("a2", 1.5f);
    PlayerPrefs::SetFloat("a3", std::nanf(""));
    // 0.1f has no exact binary form and shows as 0.100000001, nine significant digits being enough
    // to tell any two floats apart, while 1.5 gets no trailing zeros. The order follows the keys,
    // although "c" was written first.
    const std::vector<std::string> expected = {"[pref] a=0.100000001", "[pref] a2=1.5", "[pref] a3=nan",
                                               "[pref] b=-3", "[pref] c=two words=x"};
    EXPECT_EQ(PlayerPrefs::DumpLines(), expected);
}

}  // namespace
