// Games played by the built-in player on the online boards: each finished game goes up as its
// replay, a worker plays it back with tiltball-verify, and the boards show what the playback
// computed (the leaderboard screen says "checking" until then). The same game forged (larger
// claims, an edited input, another build, garbage, another player's) never reaches the boards,
// each with its reason; a game finished while the service is down goes up once it is back.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "BoardsFixture.h"
#include "BoardsProcess.h"
#include "PgCluster.h"
#include "RunGame.h"
#include "engine/replay/ReplayFile.h"

namespace boards_test {
namespace {

const std::string kVerify = std::string(TILT_BINARY_DIR) + "/app/tiltball-verify";
// The leaderboard screen opened from the menu, its rows dumped once the answers are surely in
// (headless frames run far faster than real time).
const char* kLookScript = "30 button LeaderboardButton\n20000 dump\n";

// The rest of the line after the first `prefix` in the output (std::regex recurses too deep on
// a game's whole output).
std::optional<std::string> After(const std::string& out, const std::string& prefix) {
    const std::size_t at = out.find(prefix);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + prefix.size();
    return out.substr(from, out.find('\n', from) - from);
}
std::string Tail(const std::string& out) { return out.size() > 3000 ? out.substr(out.size() - 3000) : out; }
std::string Dumped(const GameRun& r, const std::string& label) {
    return After(r.output, "[dump] " + label + "=").value_or("<absent>");
}
std::string Pref(const GameRun& r, const std::string& key) { return After(r.output, "[pref] " + key + "=").value_or(""); }

// The first game the run sent that is pending: its id and claimed score.
std::optional<std::pair<long long, std::string>> SentPending(const GameRun& r) {
    std::size_t at = 0;
    const std::string mark = "Online game services: game ";
    while ((at = r.output.find(mark, at)) != std::string::npos) {
        const std::string line = r.output.substr(at, r.output.find('\n', at) - at);
        at += mark.size();
        const std::size_t of = line.find(" of "), sent = line.find(" sent: pending");
        if (of == std::string::npos || sent == std::string::npos) continue;
        return std::make_pair(std::stoll(line.substr(mark.size(), of - mark.size())), line.substr(of + 4, sent - of - 4));
    }
    return std::nullopt;
}

struct Player {
    TempFolder dir;
    // Whole games of the built-in player (a clumsy one: its games are short), the last
    // finished one's replay kept in last.tbrp.
    GameRun Play(const std::string& url, int seed, int frames = 6000) {
        return RunGame("--headless --no-render --dump-prefs --seed " + std::to_string(seed) + " --demo " +
                       (dir / "demo").string() + " --autopilot-skill 0.2 --frames " + std::to_string(frames) +
                       " --record " + (dir / "last.tbrp").string() + " --game-services online --boards-url " + url +
                       " --data-dir " + (dir / "data").string());
    }
    GameRun Look(const std::string& url) {
        const std::string script = WriteFile(dir / "look.txt", kLookScript);
        return RunGame("--headless --no-render --dump-prefs --frames 20010 --input-script " + script +
                       " --game-services online --boards-url " + url + " --data-dir " + (dir / "data").string());
    }
    std::string Replay() const {
        std::ifstream f(dir / "last.tbrp", std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

Answer Post(int port, const std::string& token, const std::string& replay) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(20);
    auto r = cli.Post("/v1/games", {{"Authorization", "Bearer " + token}}, replay, "application/octet-stream");
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    a.body = json::parse(r->body, nullptr, false);
    return a;
}

// The game's state once the workers have settled it (a minute at most on a loaded machine).
json Settled(int port, const std::string& token, long long id) {
    Answer a;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Asked less and less often, as a client would, so a slow playback (the sanitizer build's)
    // does not spend the player's requests.
    int waitMs = 50;
    do {
        a = Call(port, "GET", "/v1/games/" + std::to_string(id), token);
        if (a.body.is_object() && a.body.value("state", "") != "pending") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        waitMs = std::min(1000, waitMs * 3 / 2);
    } while (std::chrono::steady_clock::now() < until);
    return a.body;
}

std::int64_t ScoreOf(const std::string& replay) {
    const auto d = engine::replay::Decode(std::vector<std::uint8_t>(replay.begin(), replay.end()), "");
    return d.replay ? d.replay->claimed.score : -1;
}

TEST(OnlineGames, PlayedGamesReachTheBoardsVerifiedAndForgeriesNeverDo) {
    PgCluster cluster;
    const std::string build = Shell(kVerify + " --build-id");
    ASSERT_FALSE(build.empty());
#if defined(__SANITIZE_ADDRESS__)
    // This build's verifier maps AddressSanitizer's shadow: no memory limit fits it.
    const std::vector<std::string> verifier{"--verifier", build + "=" + kVerify, "--verify-memory-mb", "0"};
#else
    const std::vector<std::string> verifier{"--verifier", build + "=" + kVerify};
#endif
    // First a service with no workers: games wait, and the screen says they are being checked.
    auto service = std::make_unique<BoardsProcess>(cluster.conninfo(), 0, verifier);
    const std::string url = service->url();
    const int port = service->port();
    Player ann{FreshTempFolder("tiltball-online-ann-")}, bea{FreshTempFolder("tiltball-online-bea-")};

    GameRun a = ann.Play(url, 3);
    ASSERT_EQ(a.status, 0) << Tail(a.output);
    const auto annSent = SentPending(a);
    ASSERT_TRUE(annSent) << Tail(a.output);
    const long long annGame = annSent->first;
    const std::string annScore = annSent->second;
    const std::string annToken = Pref(a, "boardsToken");
    EXPECT_EQ(Pref(a, "boardsGames"), "") << "every finished game left the queue";
    // The menu's score reports stay on the device: only games go up (the service would answer a
    // bare score 410, and the game would log that answer).
    EXPECT_EQ(a.output.find("no longer taken as numbers"), std::string::npos) << Tail(a.output);
    a = ann.Look(url);
    EXPECT_EQ(Dumped(a, "BestScoreBoardCheckingText"), "you: " + annScore + " checking") << Tail(a.output);
    EXPECT_EQ(a.output.find("no longer taken as numbers"), std::string::npos) << Tail(a.output);
    EXPECT_EQ(Dumped(a, "BestScoreBoardEmptyText"), "No scores yet") << Tail(a.output);

    // A worker (a copy of the service with one) plays it back: the board has what it computed.
    std::vector<std::string> withWorker = verifier;
    withWorker.insert(withWorker.end(), {"--workers", "1"});
    BoardsProcess worker(cluster.conninfo(), 0, withWorker);
    const json settled = Settled(port, annToken, annGame);
    ASSERT_EQ(settled.value("state", ""), "verified") << settled.dump();
    EXPECT_EQ(std::to_string(settled.value("score", -1)), annScore);

    // Bea plays other games; both see both, in order.
    GameRun b = bea.Play(url, 5);
    ASSERT_EQ(b.status, 0) << Tail(b.output);
    const auto beaSent = SentPending(b);
    ASSERT_TRUE(beaSent) << Tail(b.output);
    const std::string beaToken = Pref(b, "boardsToken");
    EXPECT_EQ(Settled(port, beaToken, beaSent->first).value("state", ""), "verified");
    a = ann.Look(url);
    EXPECT_EQ(Dumped(a, "BestScoreBoardCheckingText"), "<absent>") << Tail(a.output);
    const bool annFirst = std::stoll(annScore) >= std::stoll(beaSent->second);
    EXPECT_EQ(Dumped(a, std::string("BestScoreBoardScore") + (annFirst ? "0" : "1")), annScore) << Tail(a.output);
    EXPECT_NE(Dumped(a, std::string("BestScoreBoardName") + (annFirst ? "0" : "1")).find(" (you)"), std::string::npos)
        << Tail(a.output);
    EXPECT_EQ(Dumped(a, "BestScoreBoardRank1"), "2.") << Tail(a.output);

    // Ann's last game, forged.
    const std::string good = ann.Replay();
    ASSERT_GT(good.size(), 100u);
    const auto decoded = engine::replay::Decode(std::vector<std::uint8_t>(good.begin(), good.end()), "");
    ASSERT_TRUE(decoded.replay) << decoded.error;
    const engine::replay::Replay& r = *decoded.replay;
    const std::size_t claimsAt = 7 + r.buildId.size() + 8;
    auto claims = [&](std::int64_t more) {
        std::string s = good;
        for (int k = 0; k < 3; ++k) {  // score, best and total, so the cheap checks pass
            std::int64_t v = 0;
            std::memcpy(&v, &s[claimsAt + 8 * k], 8);
            v += more;
            std::memcpy(&s[claimsAt + 8 * k], &v, 8);
        }
        return s;
    };
    // The sign of the gyroscope's z rate in the 200th frame that changes it.
    std::string edited = good;
    {
        engine::replay::FrameReader reader(r.frames, r.start);
        engine::replay::Frame f;
        const std::size_t framesAt = good.size() - r.frames.size();
        int changes = 0;
        for (std::size_t at = reader.Offset(); reader.Next(f); at = reader.Offset()) {
            const std::uint8_t flags = r.frames[at];
            if (!(flags & 8) || ++changes < 200) continue;
            const std::size_t gyro = at + 1 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 9 : 0);
            edited[framesAt + gyro + 8 + 3] ^= static_cast<char>(0x80);
            break;
        }
        ASSERT_NE(edited, good) << "the game has fewer than 200 gyroscope changes";
    }
    std::string otherBuild = good;
    otherBuild[7] = otherBuild[7] == 'z' ? 'y' : 'z';
    const struct {
        const char* what;
        std::string token;
        std::string replay;
        int status;
        const char* state;
        const char* reason;
    } forged[] = {
        {"larger claims", annToken, claims(500), 202, "rejected", "computed"},
        {"claims a game that long cannot earn", annToken, claims(1000000), 202, "rejected", "can earn"},
        {"an edited input", annToken, edited, 202, "rejected", "diverged at second"},
        {"another build", annToken, otherBuild, 202, "unverified", "no verifier for build"},
        {"garbage", annToken, "not a replay at all", 400, "", "not a replay"},
        {"Ann's game sent by Bea", beaToken, good, 409, "", "another player"},
    };
    for (const auto& c : forged) {
        SCOPED_TRACE(c.what);
        const Answer sent = Post(port, c.token, c.replay);
        ASSERT_EQ(sent.status, c.status) << sent.raw;
        std::string reason = sent.body.value("error", "");
        if (c.status == 202) {
            const json g = Settled(port, c.token, sent.body.value("game", 0LL));
            EXPECT_EQ(g.value("state", ""), c.state) << g.dump();
            reason = g.value("reason", "");
        }
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // A larger claim is what the playback did not compute.
    const json larger = Settled(port, annToken, Post(port, annToken, claims(500)).body.value("game", 0LL));
    const std::string why = larger.value("reason", "");
    EXPECT_EQ(why, "claimed " + std::to_string(ScoreOf(good) + 500) + ", computed " + std::to_string(ScoreOf(good)));
    // None of them reached the board.
    a = ann.Look(url);
    EXPECT_EQ(Dumped(a, std::string("BestScoreBoardScore") + (annFirst ? "0" : "1")), annScore) << Tail(a.output);

    // The service goes away: the next game waits in Ann's store, and goes up once it is back.
    service.reset();
    a = ann.Play(url, 7);
    ASSERT_EQ(a.status, 0) << Tail(a.output);
    EXPECT_TRUE(a.Has("kept for later")) << Tail(a.output);
    EXPECT_NE(Pref(a, "boardsGames"), "") << Tail(a.output);
    service = std::make_unique<BoardsProcess>(cluster.conninfo(), port, verifier);
    a = ann.Look(url);
    const auto later = SentPending(a);
    ASSERT_TRUE(later) << Tail(a.output);
    EXPECT_EQ(Pref(a, "boardsGames"), "") << Tail(a.output);
    EXPECT_EQ(Settled(port, annToken, later->first).value("state", ""), "verified");
}

}  // namespace
}  // namespace boards_test
