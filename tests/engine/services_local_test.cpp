// The local game-services provider and its leaderboard file.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/LocalGameServices.h"
#include "TempFolder.h"

namespace {
using namespace engine;
namespace fs = std::filesystem;

TempFolder TempDir(const std::string& name) { return FreshTempFolder("tiltball-services-" + name + "-"); }

// A player's score on a board straight from the file, as another program would read it.
std::optional<long long> ScoreOnDisk(const fs::path& file, const char* board, const char* player) {
    // Reads through a connection of its own, so it sees what has been committed to the file and
    // not what a store still holds in memory. A failed open, a failed prepare and an absent row
    // all come back as an empty optional, which lets callers poll while the file is still being
    // set up.
    sqlite3* db = nullptr;
    std::optional<long long> v;
    // Read-only without the create flag, so asking about an absent file does not make one.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT score FROM scores WHERE board = ?1 AND player_id = ?2", -1, &st, nullptr) ==
            SQLITE_OK) {
            // SQLITE_STATIC means SQLite keeps the pointers instead of copying the text; both
            // strings outlive the statement, which is finalized before the function returns.
            sqlite3_bind_text(st, 1, board, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, player, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
        }
        // Comes before the close, which would refuse with a busy error while a statement is open.
        // Finalizing null, as after a failed prepare, does nothing.
        sqlite3_finalize(st);
    }
    // Also runs after a failed open, since SQLite can hand back a handle that needs closing even
    // then.
    sqlite3_close(db);
    return v;
}

// The clock, the data path and the service registry are process-wide, so the fixture resets them
// around the tests to keep one test's state from reaching the next.
class LocalServices : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetStderrEnabled(false);
        Time::Reset();
        // A test may point this at its own folder and TearDown does not undo it, so it is cleared
        // here before the next one starts.
        Application::dataPath.clear();
        GameServices::Reset();
    }
    void TearDown() override {
        GameServices::Reset();
        Time::Reset();
        Debug::SetStderrEnabled(true);
    }
    // One frame of the loop, as far as the provider sees it.
    static void Frame(GameServicesClient& c) {
        // The count moves before the delivery because an outcome is held back while the frame is
        // still the one it was requested in; the other way round, each answer would come a frame
        // late.
        ++Time::frameCount;
        c.DeliverCompletions();
    }
    static GameServicesConfiguration Named(const std::string& name) {
        GameServicesConfiguration cfg;
        cfg.playerName = name;
        return cfg;
    }
};

TEST_F(LocalServices, SignInCompletesOnALaterFrameAsTheModeSays) {
    struct Case {
        const char* what;
        LocalGameServicesOptions options;
        int frames;          // frames until the outcome arrives
        bool signedIn;
    };
    // Keeps the default mode and changes nothing but the delay, so this case shows that a success
    // can be held back for several frames.
    LocalGameServicesOptions slow;
    slow.signInFrames = 5;
    const Case cases[] = {
        {"local", LocalGameServicesOptions::ForMode(GameServicesMode::Local), 1, true},
        {"offline", LocalGameServicesOptions::ForMode(GameServicesMode::Offline), 1, false},
        {"slow", slow, 5, true},
    };
    for (const auto& c : cases) {
        LocalGameServices client(c.options);
        client.Initialize({});
        int heard = 0;
        // Starts as the opposite of the expected outcome, so a callback that never runs cannot
        // pass for the right answer.
        bool outcome = !c.signedIn;
        client.Authenticate([&](bool ok) {
            ++heard;
            outcome = ok;
            EXPECT_EQ(client.IsAuthenticated(), ok) << c.what;  // the state is set before the callback
        });
        client.DeliverCompletions();  // the same frame: nothing yet
        // Stops one frame short of the outcome: with 5 frames the loop runs 4 and the call after
        // the checks is the fifth; with 1 it does not run at all.
        for (int f = 1; f < c.frames; ++f) Frame(client);
        EXPECT_EQ(heard, 0) << c.what;
        EXPECT_FALSE(client.IsAuthenticated()) << c.what;
        Frame(client);
        EXPECT_EQ(heard, 1) << c.what;
        EXPECT_EQ(outcome, c.signedIn) << c.what;
        EXPECT_EQ(client.IsAuthenticated(), c.signedIn) << c.what;
        // One frame more, to show that a delivered completion is gone from the queue and does not
        // fire again.
        Frame(client);
        EXPECT_EQ(heard, 1) << c.what;
    }
}

TEST_F(LocalServices, AFailingSetUpThrowsWithTheCauseNestedAndCanBeTriedAgain) {
    LocalGameServices client(LocalGameServicesOptions::ForMode(GameServicesMode::FailSetup));
    // The second round shows that a failed set-up leaves the client able to try again and to
    // report the same cause, instead of remembering a half-finished state.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            client.Initialize({});
            FAIL() << "set-up should fail";
        } catch (const GameServicesError& e) {
            try {
                // Does nothing when the exception carries no nested one, in which case control
                // falls through to the failure on the next line.
                std::rethrow_if_nested(e);
                FAIL() << "no cause attached";
            } catch (const std::exception& inner) {
                EXPECT_STREQ(inner.what(), "the game service is not available on this device");
            }
        }
    }
    EXPECT_FALSE(client.IsInitialized());
    // Starts true so that the false checked below can only have come from the callback: a client
    // whose set-up failed still answers a sign-in, with a refusal on the next frame.
    bool heard = true;
    client.Authenticate([&](bool ok) { heard = ok; });
    Frame(client);
    EXPECT_FALSE(heard);
    EXPECT_FALSE(client.IsAuthenticated());
}

TEST_F(LocalServices, AFolderThatCannotHoldTheFileFailsTheSetUpWithTheReason) {
    auto dir = TempDir("unwritable");
    LocalGameServicesOptions o;
    // The folder "missing" is never created, and SQLite does not create parent folders, so the
    // file cannot be opened. The reason has to name the path, which is why the check looks for
    // that word.
    o.databasePath = (dir / "missing" / "leaderboards.db").string();
    LocalGameServices client(o);
    try {
        client.Initialize({});
        FAIL() << "set-up should fail";
    } catch (const GameServicesError& e) {
        try {
            std::rethrow_if_nested(e);
        } catch (const std::exception& inner) {
            EXPECT_NE(std::string(inner.what()).find("missing"), std::string::npos) << inner.what();
        }
    }
}

TEST_F(LocalServices, ReportsNeedASignedInPlayerAReachableServiceAndABoard) {
    struct Case {
        const char* what;
        LocalGameServicesOptions options;
        bool signIn;
        std::string board;
        // Decides two checks at once: what the callback is told and whether a board exists
        // afterwards.
        bool stored;
    };
    const Case cases[] = {
        {"signed in", {}, true, "best", true},
        {"not signed in yet", {}, false, "best", false},
        {"offline", LocalGameServicesOptions::ForMode(GameServicesMode::Offline), true, "best", false},
        {"empty board", {}, true, "", false},
        {"control character", {}, true, std::string("be\nst"), false},
    };
    for (const auto& c : cases) {
        // A new client for each case, so the board count at the end reflects this case's report
        // alone.
        LocalGameServices client(c.options);
        client.Initialize(Named("Ann"));
        if (c.signIn) {
            // A null callback is allowed; the sign-in still takes effect on the next frame. In the
            // offline case it is refused there, so the report that follows comes from a player who
            // is not signed in.
            client.Authenticate(nullptr);
            Frame(client);
        }
        int heard = 0;
        bool ok = !c.stored;
        client.ReportScore(1234, c.board, [&](bool success) {
            ++heard;
            ok = success;
        });
        EXPECT_EQ(heard, 0) << c.what;  // answered on a later frame
        Frame(client);
        EXPECT_EQ(heard, 1) << c.what;
        EXPECT_EQ(ok, c.stored) << c.what;
        // A refused report must not leave even an empty board behind.
        EXPECT_EQ(client.store().Boards().size(), c.stored ? 1u : 0u) << c.what;
    }
}

TEST_F(LocalServices, BoardsKeepEachPlayersHighestScoreRankedWithOwnEntryMarked) {
    LeaderboardStore store;
    store.Open("");
    // Any text is data: the statements bind it.
    const std::string board = "best'); DROP TABLE scores; --";
    ASSERT_TRUE(store.Submit(board, "p1", "Ann", 300));
    ASSERT_TRUE(store.Submit(board, "p2", "Bob \"B\"", 500));
    ASSERT_TRUE(store.Submit(board, "p3", "Cy", 300));
    ASSERT_TRUE(store.Submit(board, "p1", "Ann", 100));  // lower: the best stays
    ASSERT_TRUE(store.Submit("other", "p1", "Ann", 7));
    // The limit cuts through a tie: Bob has 500, Ann and Cy both 300, and Ann takes the second
    // place because she got there first. The player asked about, p3, is Cy, so neither of the two
    // listed entries is marked as the local one.
    auto top = store.Top(board, 2, "p3");
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].playerName, "Bob \"B\"");
    EXPECT_EQ(top[0].rank, 1);
    EXPECT_EQ(top[1].playerName, "Ann");  // reached 300 first
    EXPECT_EQ(top[1].score, 300);
    EXPECT_EQ(top[1].rank, 2);
    EXPECT_FALSE(top[1].isLocalPlayer);
    // Finds a player whom the limit above left out, with the rank counted over the whole board and
    // not over the listed part.
    auto own = store.EntryOf(board, "p3");
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->rank, 2);  // ties share a rank
    EXPECT_EQ(own->score, 300);
    EXPECT_EQ(store.Boards(), (std::vector<std::string>{board, "other"}));
    // The largest signed 64-bit value must come back unchanged, which a detour through a narrower
    // integer or a floating-point type would not manage.
    EXPECT_TRUE(store.Submit(board, "p1", "Ann", INT64_MAX));
    EXPECT_EQ(store.Top(board, 1, "p1")[0].score, INT64_MAX);
}

// Equal scores share a rank and are listed in the order they were reached, on the copy the game
// reads as in the file; reaching one's own score again keeps one's place. The clock is passed
// in, a millisecond a submission, and the players' ids sort the other way round, so only the
// moments the scores were reached can give the order.
TEST_F(LocalServices, EqualScoresShareARankAndKeepTheOrderTheyWereReachedIn) {
    struct Step {
        const char* id;
        const char* name;
        std::int64_t score;
    };
    struct Case {
        const char* what;
        std::vector<Step> submitted;
        std::vector<std::string> names;  // the board, best first
        // A rank is one more than the number of players with a strictly higher score, so 500, 300,
        // 300, 100 gives 1, 2, 2, 4: the place after a tie is skipped.
        std::vector<int> ranks;
    };
    // In the last case Ann and Bob reach 300 at milliseconds 1 and 2, Bob 400 at 3 and Ann 400 at
    // 4. Bob is listed first because the time belongs to the current best score, not to a player's
    // first entry; a repeated or lower score leaves that time alone.
    const std::vector<Case> cases{
        {"two players on one score", {{"p9", "Ann", 300}, {"p5", "Bob", 300}}, {"Ann", "Bob"}, {1, 1}},
        {"a tie below the leader",
         {{"p1", "Cy", 500}, {"p9", "Ann", 300}, {"p5", "Bob", 300}, {"p0", "Dee", 100}},
         {"Cy", "Ann", "Bob", "Dee"},
         {1, 2, 2, 4}},
        {"catching up lists after those already there",
         {{"p1", "Cy", 500}, {"p9", "Ann", 300}, {"p5", "Bob", 300}, {"p0", "Dee", 100}, {"p0", "Dee", 300}},
         {"Cy", "Ann", "Bob", "Dee"},
         {1, 2, 2, 2}},
        {"one's own score again keeps one's place", {{"p9", "Ann", 300}, {"p5", "Bob", 300}, {"p9", "Ann", 300}},
         {"Ann", "Bob"}, {1, 1}},
        {"a lower score keeps it too", {{"p9", "Ann", 300}, {"p5", "Bob", 300}, {"p9", "Ann", 200}}, {"Ann", "Bob"},
         {1, 1}},
        {"a higher score, then the other catches up",
         {{"p9", "Ann", 300}, {"p5", "Bob", 300}, {"p5", "Bob", 400}, {"p9", "Ann", 400}},
         {"Bob", "Ann"},
         {1, 1}},
    };
    std::int64_t now = 1'700'000'000'000;
    // Captures the counter by reference, so advancing it in the loop below moves the time that the
    // stores see.
    const auto clock = [&now] { return now; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, because the boards stay in the file and would otherwise
        // mix with those of the case before.
        auto dir = TempDir("ties");
        const fs::path file = dir / "leaderboards.db";
        // The expected boards are written with names while EntryOf takes an id; this is filled
        // during the submissions and has to be complete before check runs.
        std::map<std::string, std::string> idOf;
        auto check = [&](const LeaderboardStore& store, const char* which) {
            SCOPED_TRACE(which);
            std::vector<std::string> names;
            std::vector<int> ranks;
            // The limit of 10 is above the four players of the largest case, so nobody is cut off.
            for (const auto& e : store.Top("best", 10, "")) {
                names.push_back(e.playerName);
                ranks.push_back(e.rank);
            }
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(ranks, c.ranks);
            for (std::size_t i = 0; i < c.names.size(); ++i) {
                const auto own = store.EntryOf("best", idOf[c.names[i]]);
                ASSERT_TRUE(own.has_value()) << c.names[i];
                EXPECT_EQ(own->rank, c.ranks[i]) << c.names[i];
            }
        };
        LeaderboardStore store(clock);
        store.Open(file.string());
        for (const Step& s : c.submitted) {
            // Ticks before each submission, so no two share a moment and the order cannot fall
            // back on another key.
            ++now;
            idOf[s.name] = s.id;
            ASSERT_TRUE(store.Submit("best", s.id, s.name, s.score));
        }
        check(store, "as the game reads it");
        // Closed before the second store opens, so what that one shows has come from the file, the
        // times of the scores included.
        store.Close();
        LeaderboardStore again(clock);
        again.Open(file.string());
        check(again, "from the file");
    }
}

TEST_F(LocalServices, ScoresLiveInAFileNextToThePreferenceStore) {
    auto dir = TempDir("file");
    Application::dataPath = dir.string();
    {
        // The client lives in a block of its own and nobody flushes it: its destruction has to
        // bring the score to the file before the checks below read it.
        LocalGameServices client;
        client.Initialize(Named("Ann"));
        client.Authenticate(nullptr);
        Frame(client);
        client.ReportScore(250, "best", nullptr);
    }
    ASSERT_TRUE(fs::exists(dir / LocalGameServices::kFileName));
    LeaderboardStore again;
    again.Open((dir / LocalGameServices::kFileName).string());
    // The local player's id is "local:" followed by the player name. The entry is marked as the
    // player's own only if the score was stored under exactly that id.
    auto top = again.Top("best", 5, "local:Ann");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 250);
    EXPECT_TRUE(top[0].isLocalPlayer);
}

// The game's thread reads and submits against the copy in memory; the writer brings each
// submission to the file, in a fresh folder as in one that holds the boards already, and the
// journal is folded into the file at close.
TEST_F(LocalServices, ASubmissionIsSeenAtOnceAndReachesTheFileWhichClosesWithoutItsJournal) {
    auto dir = TempDir("writer");
    const fs::path file = dir / "leaderboards.db";
    // The first run makes the file and the second opens what the first left, so both ways of
    // starting go through the same steps.
    for (int run = 0; run < 2; ++run) {
        const bool fresh = run == 0;
        LeaderboardStore store;
        store.Open(file.string());
        EXPECT_TRUE(fs::exists(file)) << "made at open, so a folder that cannot hold it is told at once";
        ASSERT_TRUE(store.Flush()) << "the file set up";
        // Submitting a lower score succeeds without replacing the better one: on the second run 50
        // is accepted and 100 stays, while p2 goes from 200 to 201. That run thus covers a score
        // that is kept and one that is replaced.
        ASSERT_TRUE(store.Submit("best", "p1", "Ann", fresh ? 100 : 50));  // lower on the second run
        ASSERT_TRUE(store.Submit("best", "p2", "Bob", 200 + run));
        auto top = store.Top("best", 5, "p1");
        ASSERT_EQ(top.size(), 2u) << run;
        EXPECT_EQ(top[0].score, 200 + run);
        EXPECT_EQ(top[1].score, 100) << "the best stays, on the copy as in the file";
        // The writer commits it by itself, at once: nobody asks it here (a bound of 20 s for a
        // failing writer, not a measure; it takes a millisecond or two).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // An empty optional also differs from the number, so the loop goes on while the row is
        // absent or the file cannot be read yet.
        while (ScoreOnDisk(file, "best", "p2") != 200 + run && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(ScoreOnDisk(file, "best", "p2"), 200 + run) << "not committed by itself";
        ASSERT_TRUE(store.Flush()) << run;
        EXPECT_EQ(ScoreOnDisk(file, "best", "p1"), 100) << run;
        EXPECT_EQ(ScoreOnDisk(file, "best", "p2"), 200 + run) << run;
        ASSERT_TRUE(store.Submit("total", "p1", "Ann", 7 + run));  // left for Close to save
        store.Close();
        // SQLite removes these two files when the last connection closes, so the store must have
        // closed its own; the helper's connections are closed by the time it returns.
        EXPECT_FALSE(fs::exists(dir / "leaderboards.db-wal")) << run;
        EXPECT_FALSE(fs::exists(dir / "leaderboards.db-shm")) << run;
        // Read after the two checks above, because opening the file to read it can make the
        // journal files again.
        EXPECT_EQ(ScoreOnDisk(file, "total", "p1"), 7 + run) << run;
    }
    LeaderboardStore again;
    again.Open(file.string());
    EXPECT_EQ(again.Boards(), (std::vector<std::string>{"best", "total"}));
    ASSERT_TRUE(again.EntryOf("best", "p2").has_value());
    EXPECT_EQ(again.EntryOf("best", "p2")->score, 201);
}

// Another program holding the file's write lock: the submission is kept and seen in the game,
// the log says once that it could not be saved, and it is saved once the file is free.
TEST_F(LocalServices, ASaveThatFailsIsKeptAndSavedOnceTheFileIsFree) {
    auto dir = TempDir("held");
    const fs::path file = dir / "leaderboards.db";
    LogCapture log;
    LeaderboardStore store;
    store.Open(file.string());
    ASSERT_TRUE(store.Submit("best", "p1", "Ann", 10));
    // Puts the table and the score of 10 into the file before the lock is taken, so the value read
    // while it is held is known and no write of the store is still under way.
    ASSERT_TRUE(store.Flush());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Takes the write lock at once without changing anything. Readers are not shut out, which is
    // why the score can still be read from the file below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(store.Submit("best", "p1", "Ann", 20));
    EXPECT_TRUE(store.Submit("best", "p2", "Bob", 30));
    EXPECT_EQ(store.EntryOf("best", "p1")->score, 20);
    EXPECT_FALSE(store.Flush());
    // A second failure on the same held file, so that the single log line checked below proves the
    // message is not repeated at each attempt.
    EXPECT_FALSE(store.Flush());
    const std::string failed = "Local leaderboards " + file.string() + ": could not save (";
    EXPECT_EQ(log.StartingWith(failed).size(), 1u) << "said once";
    EXPECT_EQ(ScoreOnDisk(file, "best", "p1"), 10);

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Brings over both submissions kept from the time of the lock, not just the latest, and the
    // recovery is logged once.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(log.Count("Local leaderboards " + file.string() + ": saved again"), 1);
    EXPECT_EQ(ScoreOnDisk(file, "best", "p1"), 20);
    EXPECT_EQ(ScoreOnDisk(file, "best", "p2"), 30);
}

// A file that cannot be written (a read-only file system; as root, file modes do not stop
// writes): its boards are shown, the log says once that new scores will not be kept, and the
// file is as it was.
TEST_F(LocalServices, AFileThatCannotBeWrittenIsReadAndSaysSo) {
    auto dir = TempDir("readonly");
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    // Mounting needs privileges. Where it is refused, an ordinary user falls back on file modes,
    // and root, whom modes do not stop, skips the test.
    const bool mounted = mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted && geteuid() == 0) GTEST_SKIP() << "no file system can be made read-only here";
    const fs::path file = disk / "leaderboards.db";
    {
        // In a block of its own so that the file is written and closed first: a file system with a
        // file open for writing refuses to become read-only.
        LeaderboardStore earlier;
        earlier.Open(file.string());
        earlier.Submit("best", "p1", "Ann", 500);
    }
    auto readOnly = [&](bool on) {
        if (mounted) {
            ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), "size=1m"), 0);
        } else {
            fs::permissions(file, on ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
            // The folder loses its write permission too, since SQLite makes its journal files next
            // to the database; the execute permission stays so that the file can still be reached.
            fs::permissions(disk, on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        }
    };
    readOnly(true);
    {
        LogCapture log;
        LeaderboardStore store;
        store.Open(file.string());
        ASSERT_TRUE(store.EntryOf("best", "p1").has_value());
        EXPECT_EQ(store.EntryOf("best", "p1")->score, 500);
        EXPECT_EQ(log.StartingWith("Local leaderboards " + file.string() + " cannot be written (").size(), 1u);
        EXPECT_TRUE(store.Submit("best", "p2", "Bob", 700));  // shown for this game
        EXPECT_EQ(store.Top("best", 5, "p1").size(), 2u);
        // Bob's score is on the board in memory but cannot reach the file, and the failed flush
        // tells the caller so.
        EXPECT_FALSE(store.Flush());
    }
    // Comes after the store is gone, so it has no chance to save Bob's score once writing is
    // possible again; the file must still hold Ann's 500 and no row for Bob.
    readOnly(false);
    EXPECT_EQ(ScoreOnDisk(file, "best", "p1"), 500);
    EXPECT_FALSE(ScoreOnDisk(file, "best", "p2").has_value());
    // Detaches the mount at once even if something still uses it, so that the folder below it can
    // be removed.
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
}

TEST_F(LocalServices, ADamagedFileIsMovedAsideAndTheBoardsStartEmpty) {
    auto dir = TempDir("damaged");
    const auto file = dir / "leaderboards.db";
    // Plain text without the header that a SQLite file starts with. The temporary stream closes at
    // the end of the statement, so all 5000 bytes are on disk before the store opens the file.
    std::ofstream(file) << std::string(5000, 'x');
    LogCapture log;
    LeaderboardStore store;
    store.Open(file.string());
    EXPECT_TRUE(store.Boards().empty());
    EXPECT_TRUE(store.Submit("best", "p", "P", 1));
    EXPECT_EQ(log.StartingWith("Local leaderboards " + file.string() + " were damaged; moved aside to ").size(), 1u);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("leaderboards.db.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(fs::file_size(e.path()), 5000u);  // kept as found
        }
    EXPECT_EQ(aside, 1);
}

// A database whose "scores" are another program's is moved aside like a damaged file, and the
// boards start empty in a fresh one that saves.
TEST_F(LocalServices, AForeignScoresTableIsMovedAsideAndTheBoardsStartEmpty) {
    struct Case {
        const char* what;
        const char* sql;
    };
    // Each has something called "scores", so finding the name is not enough to accept a file. The
    // second even has the right columns but no key that holds a player to one row per board, and
    // the third is a view, which cannot be written like a table.
    const Case cases[] = {
        {"other columns", "CREATE TABLE scores(board TEXT, player TEXT, points INTEGER)"},
        {"no primary key",
         "CREATE TABLE scores(board TEXT, player_id TEXT, player_name TEXT, score INTEGER, achieved_at INTEGER)"},
        {"a view", "CREATE TABLE t(x); CREATE VIEW scores AS SELECT x AS board FROM t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dir = TempDir("foreign");
        const fs::path file = dir / "leaderboards.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the store opens the file, so no other connection holds it while it is
        // moved aside.
        sqlite3_close(db);
        LogCapture log;
        LeaderboardStore store;
        ASSERT_NO_THROW(store.Open(file.string()));
        EXPECT_EQ(log.StartingWith("Local leaderboards " + file.string() + " are not local leaderboards; moved aside to ")
                      .size(),
                  1u);
        EXPECT_TRUE(store.Boards().empty());
        EXPECT_TRUE(store.Submit("best", "p", "P", 3));
        EXPECT_TRUE(store.Flush());
        // Read from the original path, which shows that the new score went into the fresh file and
        // not into the one moved aside.
        EXPECT_EQ(ScoreOnDisk(file, "best", "p"), 3);
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir))
            aside += e.path().filename().string().rfind("leaderboards.db.corrupt-", 0) == 0;
        EXPECT_EQ(aside, 1);
    }
}

TEST_F(LocalServices, TheLeaderboardScreenShowsEveryBoardOnlyForASignedInPlayer) {
    // One element for each time the screen is shown, each holding the boards of that showing.
    std::vector<std::vector<LeaderboardView>> shown;
    // Holds a reference to a local variable, so the screen must not be called once this test has
    // returned.
    GameServices::SetLeaderboardScreen([&](const std::vector<LeaderboardView>& v) { shown.push_back(v); });
    GameServicesConfiguration cfg = Named("Ann");
    cfg.topEntries = 1;
    LocalGameServices client;
    client.Initialize(cfg);
    client.ShowLeaderboardUI();
    // A call without a signed-in player is ignored and not kept for later: after the sign-in, the
    // second call accounts for the single showing counted below.
    EXPECT_TRUE(shown.empty());
    client.Authenticate(nullptr);
    Frame(client);
    client.ReportScore(40, "total", nullptr);
    // No frame passes after the report, so the screen must already see the score although the
    // report's callback would not have been due yet.
    client.ShowLeaderboardUI();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].size(), 1u);
    EXPECT_EQ(shown[0][0].board, "total");
    ASSERT_EQ(shown[0][0].top.size(), 1u);
    EXPECT_TRUE(shown[0][0].top[0].isLocalPlayer);
    EXPECT_EQ(shown[0][0].top[0].playerName, "Ann");
    EXPECT_FALSE(shown[0][0].own.has_value());  // already among the top
}

TEST_F(LocalServices, DiagnosticLinesOnlyWhenSwitchedOn) {
    for (bool on : {false, true}) {
        LogCapture log;
        LocalGameServices client;
        client.Initialize(Named("Ann"));
        // Switched before the sign-in, because that and the report are the two steps whose lines
        // are counted.
        client.SetDebugLogEnabled(on);
        client.Authenticate(nullptr);
        Frame(client);
        client.ReportScore(9, "best", nullptr);
        EXPECT_EQ(log.Count("Local game services: signed in as Ann"), on ? 1 : 0);
        EXPECT_EQ(log.Count("Local game services: reported 9 to best"), on ? 1 : 0);
    }
}

TEST_F(LocalServices, PlayerNamesAreCleanedForTheScreen) {
    EXPECT_EQ(LocalGameServices::CleanPlayerName("  ann  "), "ann");
    // The tab and the escape character are dropped as control characters, while the printable rest
    // of the escape sequence, "[31m", stays as ordinary text.
    EXPECT_EQ(LocalGameServices::CleanPlayerName("a\tb\x1b[31m"), "ab[31m");
    EXPECT_EQ(LocalGameServices::CleanPlayerName(""), "Player");
    // Longer names are cut to 24 characters: 40 go in and 24 come out.
    EXPECT_EQ(LocalGameServices::CleanPlayerName(std::string(40, 'z')).size(), 24u);
}

}  // namespace
