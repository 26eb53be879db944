// What the service checks of a submitted game before and around its playback: the replay's
// header, the plausibility of its claims, gzip bodies, the verifier's process limits and how
// its answer is read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Inflate.h"
#include "ReplayFiles.h"
#include "ReplayHeader.h"
#include "TempFolder.h"
#include "Verifiers.h"

namespace {
using boards_test::Gzip;
using boards_test::MakeReplay;
using boards_test::ReplayClaims;

// The bad rows below poke single bytes, so they rest on the header's layout: the mark starts at
// byte 0, the version is at 4, the build id's length at 6 and its characters start at 7. A change
// to that layout has to move these offsets too.
TEST(ReplayHeaderTest, ReadsTheFieldsAndRefusesWhatIsNotAHeader) {
    ReplayClaims c;
    c.build = "desktop-1.2_a";
    // Four different numbers, so that a reader which swaps two of the fields can't pass. The
    // frames and the duration keep the defaults of ReplayClaims, which the checks below expect to
    // be 3600 and 60000.
    c.score = 1234, c.best = 5678, c.total = 9999, c.falls = 2;
    const std::string good = MakeReplay(c, "body");
    std::string why;
    const auto h = boards::ReadReplayHeader(good, &why);
    ASSERT_TRUE(h) << why;
    EXPECT_EQ(h->buildId, "desktop-1.2_a");
    EXPECT_EQ(h->frames, 3600u);
    EXPECT_EQ(h->durationMs, 60000u);
    EXPECT_EQ(h->score, 1234);
    EXPECT_EQ(h->best, 5678);
    EXPECT_EQ(h->total, 9999);
    EXPECT_EQ(h->falls, 2u);
    // The offset points at the first byte after the header, so taking everything from there must
    // give the body exactly, with no header byte left in front.
    EXPECT_EQ(good.substr(h->bodyOffset), "body");

    // Copies the good replay and changes one byte, so the rest of the header stays well formed and
    // the refusal can be tied to that byte.
    auto with = [&](std::size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    // The reason is a piece of the message, not the whole of it. The lengths 0 and 65 stand just
    // outside what is accepted, and the last row is too large by exactly the size of the good
    // replay.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } bad[] = {
        {"empty", "", "no TBRP mark"},
        {"another magic", with(0, 'X'), "no TBRP mark"},
        {"version 2", with(4, 2), "version"},
        {"build id of length 0", with(6, 0), "length"},
        {"build id of length 65", with(6, 65), "length"},
        {"upper case in the build id", with(7, 'D'), "characters"},
        {"a NUL in the build id", with(8, '\0'), "characters"},
        {"larger than 4 MiB", good + std::string(boards::kMaxReplayBytes, 'x'), "4 MiB"},
    };
    for (const auto& b : bad) {
        // Cleared for each row, or a message left by the row before could satisfy the search for
        // the reason.
        why.clear();
        EXPECT_FALSE(boards::ReadReplayHeader(b.bytes, &why)) << b.what;
        EXPECT_NE(why.find(b.reason), std::string::npos) << b.what << ": " << why;
    }
    // Cut anywhere inside the header: refused, never read past the end.
    for (std::size_t n = 0; n < h->bodyOffset; ++n)
        EXPECT_FALSE(boards::ReadReplayHeader(good.substr(0, n), nullptr)) << "cut at " << n;
}

// These claims are all readable as a header; what refuses them is CheapCheck, which weighs the
// numbers against each other without playing the game.
TEST(ReplayHeaderTest, CheapChecksRefuseImplausibleClaims) {
    const std::int64_t most = boards::MostPointsIn(60000);
    // For 60000 ms that is 60 * 200 = 12000, plus 9 * 500 = 4500, plus 1: 16501. The table takes a
    // score of 16501 as plausible and refuses 16502.
    EXPECT_EQ(most, 12000 + 500 * 9 + 1);  // 200 a second, and 9 power-ups in a minute
    // A row raises best and total along with the score where needed, so that the rule it names is
    // the one that trips: 16502 points with the default best could be refused for "best is below"
    // instead. The day-long row claims 25 hours (90000000 ms) with 4000000000 frames, so that it
    // isn't stopped for having too few frames. A total of 1 << 31 is 2147483648, one more than a
    // signed 32-bit number holds.
    const struct {
        const char* what;
        ReplayClaims c;
        const char* reason;  // empty: passes
    } cases[] = {
        {"an ordinary game", {}, ""},
        {"the most a minute can earn", {.score = most, .best = most, .total = most}, ""},
        {"one point more", {.score = most + 1, .best = most + 1, .total = most + 1}, "can earn"},
        {"a trillion", {.score = 1000000000000, .best = 1000000000000, .total = 1000000000000}, "outside"},
        {"no frames", {.frames = 0}, "no frames"},
        {"frames longer than the engine allows", {.frames = 10, .durationMs = 60000}, "more than 10 frames"},
        {"longer than a day", {.frames = 4000000000u, .durationMs = 90000000}, "24 hours"},
        {"a negative score", {.score = -5}, "outside"},
        {"best below the score", {.score = 3000, .best = 2000}, "best is below"},
        {"total below the score", {.score = 3000, .best = 3000, .total = 100}, "total is below"},
        {"a total past 32 bits", {.total = 1LL << 31}, "outside"},
    };
    for (const auto& t : cases) {
        const std::string bytes = MakeReplay(t.c);
        const auto h = boards::ReadReplayHeader(bytes, nullptr);
        // An implausible claim must still parse; otherwise the row would test the header reader
        // and not the check.
        ASSERT_TRUE(h) << t.what;
        const std::string why = boards::CheapCheck(bytes, *h);
        // An empty reason needs its own branch: searching for an empty string succeeds in any
        // message, so a refused ordinary game would go unnoticed.
        if (std::string(t.reason).empty())
            EXPECT_EQ(why, "") << t.what;
        else
            EXPECT_NE(why.find(t.reason), std::string::npos) << t.what << ": " << why;
    }
}

TEST(InflateTest, InflatesGzipWithinItsCapOnly) {
    const std::string replay = MakeReplay({}, std::string(100000, 'a'));
    std::string why;
    // A refusal turns into "-", which differs from the replay, so the test fails with the reason
    // printed and doesn't throw on an empty optional.
    EXPECT_EQ(boards::Gunzip(Gzip(replay), boards::kMaxReplayBytes, &why).value_or("-"), replay) << why;
    // The packed input is far below the 4 MiB cap, so a check of the input's size would let it in.
    // Only counting the bytes that come out can stop it.
    const std::string bomb = Gzip(std::string(64u << 20, '\0'));  // 64 MiB of zeros in about 64 KiB
    const std::string packed = Gzip(replay);
    // The damaged row keeps its first 20 bytes, so the fixed 10 bytes that open a gzip stream are
    // intact and the fault is met later, while inflating. The row with a tail holds a complete
    // stream, and is refused for what follows it.
    const struct {
        const char* what;
        std::string in;
        const char* reason;
    } bad[] = {
        {"plain bytes", replay, "not gzip"},
        {"empty", "", "not gzip"},
        {"cut short", packed.substr(0, packed.size() / 2), "truncated"},
        {"bytes after the end", packed + "tail", "after its end"},
        {"damaged", packed.substr(0, 20) + std::string(packed.size() - 20, 'z'), "damaged"},
        {"a bomb", bomb, "more than 4 MiB"},
    };
    for (const auto& b : bad) {
        why.clear();
        EXPECT_FALSE(boards::Gunzip(b.in, boards::kMaxReplayBytes, &why)) << b.what;
        EXPECT_NE(why.find(b.reason), std::string::npos) << b.what << ": " << why;
    }
}

// Judge is given hand-made playbacks here, so no process runs. The claims are in the order score,
// best, total, falls, and the limits are passed in because the reasons quote them, such as "10 s
// of CPU time".
TEST(VerifierTest, JudgesWhatThePlaybackSaid) {
    const boards::Claims claimed{3000, 4000, 9000, 2};
    const boards::VerifierLimits limits{.cpuSeconds = 10, .memoryMb = 256, .wallSeconds = 30};
    auto exited = [](int code, std::string out, std::string err = "") {
        boards::Playback p;
        p.started = true;
        p.exitCode = code;
        p.out = std::move(out);
        p.err = std::move(err);
        return p;
    };
    // The CPU time goes with the signal because SIGKILL alone doesn't tell why a process ended:
    // the row with 11.9 s used against a limit of 10 must be put down to CPU time, not to a crash.
    auto signalled = [](int sig, double cpu) {
        boards::Playback p;
        p.started = true;
        p.signal = sig;
        p.cpuSeconds = cpu;
        return p;
    };
    // The first line is ordinary program output, which must not keep the two marked lines after it
    // from being found.
    const std::string agree = "log line\n[replay] frames=3600 score=3000 best=4000 checkpoints=60/60\n"
                              "[verify] total=9000 falls=2\n";
    boards::Playback notRun;
    notRun.error = "cannot run /nowhere: No such file or directory";
    boards::Playback overTime = exited(-1, "");
    overTime.overTime = true;
    // Rejected means the game is at fault: its numbers differ, it diverged, it isn't a replay, or
    // playing it broke a limit or crashed. Failed means the verifier gave no usable answer, as
    // with a missing [replay] line, an exit code of 1 or a program that can't be run. After exit
    // code 3, a "computed" line takes precedence over the divergence: a claim of 3000 against a
    // computed 2500 is reported as that difference, not as "diverged at second 62".
    const struct {
        const char* what;
        boards::Playback p;
        boards::Verdict::Kind kind;
        const char* reason;
    } cases[] = {
        {"agrees", exited(0, agree), boards::Verdict::Verified, ""},
        {"agrees without the [verify] line", exited(0, "[replay] frames=1 score=3000 best=4000 checkpoints=1/1\n"),
         boards::Verdict::Verified, ""},
        {"another score", exited(0, "[replay] frames=3600 score=2990 best=4000 checkpoints=60/60\n"),
         boards::Verdict::Rejected, "claimed 3000, computed 2990"},
        {"another best", exited(0, "[replay] frames=3600 score=3000 best=3000 checkpoints=60/60\n"),
         boards::Verdict::Rejected, "claimed best 4000, computed 3000"},
        {"another total", exited(0, "[replay] frames=3600 score=3000 best=4000 checkpoints=60/60\n[verify] total=3000 falls=2\n"),
         boards::Verdict::Rejected, "claimed total 9000, computed 3000"},
        {"diverged", exited(3, "[replay] diverged at second 17 (checkpoint 17)\n"), boards::Verdict::Rejected,
         "diverged at second 17"},
        {"played exactly, but to another end than claimed",
         exited(3, "[replay] diverged at second 62 (checkpoint 63)\n[verify] computed score=2500 best=4000 total=9000 falls=2\n"),
         boards::Verdict::Rejected, "claimed 3000, computed 2500"},
        {"played exactly, with another fall count",
         exited(3, "[replay] diverged at second 62 (checkpoint 63)\n[verify] computed score=3000 best=4000 total=9000 falls=1\n"),
         boards::Verdict::Rejected, "claimed 2 falls, computed 1"},
        {"not a replay", exited(2, "", "[replay] error: truncated frames\n"), boards::Verdict::Rejected,
         "not a valid replay: truncated frames"},
        {"out of CPU time", signalled(SIGXCPU, 10.0), boards::Verdict::Rejected, "10 s of CPU time"},
        {"killed at the CPU hard limit", signalled(SIGKILL, 11.9), boards::Verdict::Rejected, "CPU time"},
        {"crashed", signalled(SIGSEGV, 0.1), boards::Verdict::Rejected, "crashed (signal 11)"},
        {"past its wall time", overTime, boards::Verdict::Rejected, "past its 30 s"},
        {"said nothing", exited(0, "hello\n"), boards::Verdict::Failed, "no [replay] line"},
        {"a score that is not a number", exited(0, "[replay] frames=1 score=x best=4000\n"), boards::Verdict::Failed,
         "no [replay] line"},
        {"exit 1", exited(1, "", "libfoo.so missing"), boards::Verdict::Failed, "exited with 1"},
        {"could not be run", notRun, boards::Verdict::Failed, "cannot run"},
    };
    for (const auto& t : cases) {
        const boards::Verdict v = boards::Judge(t.p, claimed, limits);
        EXPECT_EQ(v.kind, t.kind) << t.what << ": " << v.reason;
        // Verified rows have an empty reason, which is found in any text, so for them the check of
        // the kind above is the one that counts.
        EXPECT_NE(v.reason.find(t.reason), std::string::npos) << t.what << ": " << v.reason;
    }
}

// An entry is a build id, an equals sign and a command line. Add splits the command into words,
// and Find gives them back, or nothing for an unknown id.
TEST(VerifierTest, RegistersBuildsByFlagAndByFolder) {
    boards::Verifiers v;
    std::string why;
    EXPECT_TRUE(v.Add("desktop-abc=/usr/bin/tiltball-verify", &why)) << why;
    EXPECT_TRUE(v.Add("web-abc=/usr/bin/node  /srv/web/replay.js", &why)) << why;
    ASSERT_TRUE(v.Find("web-abc"));
    // The command was given with two spaces in it; they must separate two words and not leave an
    // empty argument between them.
    EXPECT_EQ(*v.Find("web-abc"), (std::vector<std::string>{"/usr/bin/node", "/srv/web/replay.js"}));
    // A program without a folder is looked up on the PATH now: playbacks run with none.
    EXPECT_TRUE(v.Add("shell=sh -c true", &why)) << why;
    EXPECT_EQ(v.Find("shell")->front().front(), '/');
    EXPECT_FALSE(v.Add("gone=no-such-program-anywhere", &why));
    EXPECT_NE(why.find("no program 'no-such-program-anywhere' on the PATH"), std::string::npos) << why;
    // In turn: no equals sign, an empty id, upper case in the id, an empty command, a command of
    // spaces only, and an id with characters that ids may not hold.
    for (const char* bad : {"nocommand", "=cmd", "UPPER=cmd", "ok=", "ok=   ", "a;rm -rf=/bin/true"}) {
        why.clear();
        EXPECT_FALSE(v.Add(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    TempFolder dir = FreshTempFolder("tiltball-verifiers-");
    const auto exe = dir / "build-one";
    // The stream is a temporary, closed at the end of this statement, so the file exists by the
    // time its permissions are set.
    std::ofstream(exe) << "#!/bin/sh\n";
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    std::ofstream(dir / "not-executable") << "x";
    // A file's name becomes its build id. One that isn't executable is passed over without failing
    // the whole folder, while a folder that doesn't exist is an error.
    EXPECT_TRUE(v.AddFolder(dir.string(), &why)) << why;
    ASSERT_TRUE(v.Find("build-one"));
    EXPECT_FALSE(v.Find("not-executable"));
    EXPECT_FALSE(v.AddFolder(dir.string() + "/missing", &why));
}

// The stand-in verifier run for real, as a worker runs it.
class PlaybackTest : public ::testing::Test {
protected:
    boards::Playback Play(const std::string& body, boards::VerifierLimits limits = {2, 256, 20}) {
        const std::string file = folder_.string() + "/game.tbrp";
        // The temporary stream is flushed and closed when this statement ends, so the playback
        // below reads a complete file. A second call in the same test overwrites it.
        std::ofstream(file, std::ios::binary) << MakeReplay({}, body);
        return boards::RunPlayback({TILT_FAKE_VERIFY_PATH}, file, limits);
    }
    TempFolder folder_ = FreshTempFolder("tiltball-playback-");
};

TEST_F(PlaybackTest, AnAgreeingPlaybackIsVerified) {
    const boards::Playback p = Play("");
    EXPECT_TRUE(p.started) << p.error;
    const boards::Verdict v = boards::Judge(p, {3000, 3000, 5000, 1}, {});
    EXPECT_EQ(v.kind, boards::Verdict::Verified) << v.reason << "\n" << p.out << p.err;
    EXPECT_EQ(v.score, 3000);
}

TEST_F(PlaybackTest, APlaybackHasNoNetworkNoOtherFilesAndNoEnvironment) {
    // A port listening on loopback outside: the playback must not reach it.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one at bind; getsockname then tells which,
    // and the body passes it on to the playback.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(s, 4), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const boards::Playback p = Play("net=" + std::to_string(ntohs(a.sin_port)) + " ls");
    // Closed only after the playback has ended. Closing earlier would make a refused connection
    // look the same as a blocked network.
    close(s);
    EXPECT_NE(p.out.find("[fake] network=blocked"), std::string::npos) << p.out << p.err;
    EXPECT_NE(p.out.find("[fake] files= game.tbrp env_user=- open_fds=3"), std::string::npos) << p.out;
}

TEST_F(PlaybackTest, LimitsEndAPlaybackThatHangsOrEatsMemory) {
    const boards::VerifierLimits limits{1, 64, 20};
    // One second of CPU time ends the spinning row, and 512 MB asked for under a limit of 64 fails
    // the allocating one. The 20 s of wall time is wide enough not to end these rows first.
    const struct {
        const char* what;
        const char* body;
        const char* reason;
    } cases[] = {
        {"spins", "spin", "1 s of CPU time"},
        {"eats memory", "alloc=512", "exited with 4"},
        {"crashes", "crash", "crashed (signal 6)"},
        {"says it is no replay", "garbage", "not a valid replay: the body ends early"},
        {"diverges", "diverge=42", "diverged at second 42"},
    };
    for (const auto& c : cases) {
        const boards::Playback p = Play(c.body, limits);
        const boards::Verdict v = boards::Judge(p, {3000, 3000, 5000, 1}, limits);
        // The rows mix rejected games with failed playbacks ("exited with 4" is the latter), so
        // the kind is only required not to be Verified.
        EXPECT_NE(v.kind, boards::Verdict::Verified) << c.what;
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason << "\n" << p.err;
    }
    // Sleeping is not CPU time: the wall limit ends it.
    const boards::VerifierLimits wall{10, 64, 1};
    // It asks for 30000 ms of sleep with 1 s of wall time and 10 s of CPU time, so only the wall
    // limit can be reached.
    const boards::Playback p = Play("sleep=30000", wall);
    EXPECT_TRUE(p.overTime);
    EXPECT_NE(boards::Judge(p, {}, wall).reason.find("past its 1 s"), std::string::npos);
}

TEST_F(PlaybackTest, AMissingCommandSaysSo) {
    const std::string file = folder_.string() + "/game.tbrp";
    std::ofstream(file) << "x";
    // A command that can't be started is reported through started and error, not thrown. The
    // file's content doesn't matter, as nothing gets to read it.
    const boards::Playback p = boards::RunPlayback({"/nonexistent/verifier"}, file, {});
    EXPECT_FALSE(p.started);
    EXPECT_NE(p.error.find("cannot run /nonexistent/verifier"), std::string::npos) << p.error;
}

}  // namespace
