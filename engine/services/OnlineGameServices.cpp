/*
 * Keeps finished games in a stored queue, sends them one at a time to the leaderboard service and
 * shows its boards. Initialize has to succeed first; Authenticate then supplies the token that
 * sending and checking need. SubmitGame stores a replay, SendGame moves it from games_ to
 * checking_ or settles it at once, and CheckGames asks later how it fared. Answers run as
 * transport callbacks that change this shared state and save it. DeliverCompletions, called each
 * frame, drives it all: it polls the transport, starts a due retry and then runs the callers'
 * completions.
 */
#include "engine/services/OnlineGameServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/LocalGameServices.h"

namespace engine {
using nlohmann::json;

namespace {

constexpr std::int64_t kMaxScore = 2147483647;

// Gives callers a JSON null when the answer carried no JSON, so they can test is_object() without
// checking the pointer first. The static object outlives the call, which makes returning a
// reference to it valid.
const json& Json(const BoardsResponse& r) {
    static const json none;
    return r.json ? *r.json : none;
}

// The service's own refusal: its status with its JSON error. A captive portal's page, a
// proxy's error or a wrong URL's answer is none, whatever its status.
bool ServiceRefusal(const BoardsResponse& r) {
    const json& j = Json(r);
    return r.status >= 400 && j.is_object() && j.contains("error") && j["error"].is_string();
}

// True when the service itself gave a final answer about the request. A 409 with a JSON error
// counts; a 429 or a 503 does not, even with one, because the same request may succeed later.
// Status 0 and a plain 404 page fail in ServiceRefusal already.
bool Reached(const BoardsResponse& r) { return ServiceRefusal(r) && r.status != 429 && r.status < 500; }

// Words for the log. Status 0 means no answer came, so the transport's error text is used. A 409
// with the error "old" reads "the service answered 409 (old)", while a 502 page reads "an answer
// not of the service: 502".
std::string Why(const BoardsResponse& r) {
    if (r.status == 0) return "the service cannot be reached (" + r.error + ")";
    const json& j = Json(r);
    std::string message = j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
    return (ServiceRefusal(r) ? "the service answered " : "an answer not of the service: ") + std::to_string(r.status) +
           (message.empty() ? "" : " (" + message + ")");
}

// A board entry of the service's answer; nothing when it is not one.
std::optional<LeaderboardEntry> EntryOf(const json& e) {
    // Rank and score are required and must be whole numbers: a score of 12.5 makes the entry
    // nothing, and callers skip that row while keeping the others. Name and "you" may be absent.
    if (!e.is_object() || !e.contains("rank") || !e.contains("score") || !e["rank"].is_number_integer() ||
        !e["score"].is_number_integer())
        return std::nullopt;
    LeaderboardEntry out;
    out.rank = e["rank"].get<int>();
    out.score = e["score"].get<std::int64_t>();
    out.playerName = e.value("name", "");
    out.isLocalPlayer = e.value("you", false);
    return out;
}

// A character's position here is its six-bit value, from 'A' at 0 to '/' at 63. Base64 indexes it
// and Unbase64 searches it, so a change of order would make stored replays unreadable.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four characters, with '=' for those that have
// no input byte behind them. The single byte 'A' (0x41) gives n = 0x410000, six-bit values 16 and
// 16, and so "QQ==".
std::string Base64(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint8_t>(in[i]) << 16 |
                                (i + 1 < in.size() ? static_cast<std::uint8_t>(in[i + 1]) << 8 : 0) |
                                (i + 2 < in.size() ? static_cast<std::uint8_t>(in[i + 2]) : 0);
        out += kB64[n >> 18 & 63];
        out += kB64[n >> 12 & 63];
        out += i + 1 < in.size() ? kB64[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? kB64[n & 63] : '=';
    }
    return out;
}

// Nothing when `in` is not base64.
std::optional<std::string> Unbase64(const std::string& in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::string out;
    std::uint32_t n = 0;
    int bits = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '=') {
            // Padding may begin only in the last two places; any earlier it means the line is
            // damaged.
            if (i + 2 < in.size()) return std::nullopt;
            break;
        }
        const char* at = std::strchr(kB64, c);
        // strchr also finds the string's closing zero, so a zero byte in the input has to be
        // refused separately.
        if (!at || !c) return std::nullopt;
        n = n << 6 | static_cast<std::uint32_t>(at - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(n >> bits & 0xff);
        }
    }
    return out;
}

// The score a replay claims (its fixed header: "TBRP", version, build id, frames, duration,
// then the score); nothing when it has no such header.
std::optional<std::int64_t> ClaimedScore(const std::string& r) {
    if (r.size() < 7 || r.compare(0, 4, "TBRP") != 0) return std::nullopt;
    // Byte 6 holds the length of the build id that follows it, and 8 more bytes stand before the
    // score. With a build id of 5 bytes the score starts at 7 + 5 + 8 = 20, so the replay needs at
    // least 28 bytes.
    const std::size_t at = 7 + static_cast<std::uint8_t>(r[6]) + 8;
    if (r.size() < at + 8) return std::nullopt;
    std::uint64_t v = 0;
    // The score is stored lowest byte first. Each byte goes through uint8_t so that one of 0x80 or
    // more is not sign-extended over the bits above it.
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(r[at + i])) << (8 * i);
    return static_cast<std::int64_t>(v);
}

// A game's fingerprint: FNV-1a of its bytes, in hex.
std::string Fingerprint(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
    // Sixteen digits and the closing zero. The padding with zeros matters: LoadGames keeps only
    // stored fingerprints of exactly 16 characters.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace

OnlineGameServices::OnlineGameServices(OnlineGameServicesOptions options) : options_(std::move(options)) {}

OnlineGameServices::~OnlineGameServices() {
    // Callbacks in the transport point here: it goes first.
    transport_.reset();
}

// Logs only while debug logging is on. Events that lose or refuse a game call Debug::Log directly
// instead, so they show up either way.
void OnlineGameServices::Note(const std::string& line) const {
    if (debugLog_) Debug::Log("Online game services: " + line);
}

// Queues a completion for DeliverCompletions rather than calling it here, so a caller never hears
// back in the middle of its own call. Empty completions are dropped at this point, which lets
// DeliverCompletions call what it finds unchecked.
void OnlineGameServices::Later(Completion done, bool success) {
    if (done) due_.emplace_back(std::move(done), success);
}

void OnlineGameServices::Complete(std::vector<Completion>& waiting, bool success) {
    for (auto& c : waiting) Later(std::move(c), success);
    waiting.clear();
}

// A second call after a successful one does nothing. When the URL, topEntries or the transport
// fails, the cause is nested in a GameServicesError and initialized_ stays false, so the later
// calls go on refusing work and Initialize may be tried again.
void OnlineGameServices::Initialize(const GameServicesConfiguration& config) {
    if (initialized_) return;
    try {
        std::string why;
        if (!BoardsUrl::Parse(options_.boardsUrl, url_, &why))
            throw std::invalid_argument("the boards URL '" + options_.boardsUrl + "' is not usable: " + why);
        if (config.topEntries < 1 || config.topEntries > 100)
            throw std::invalid_argument("topEntries must be between 1 and 100, not " + std::to_string(config.topEntries));
        transport_ = options_.transport ? options_.transport(url_) : MakeDefaultTransport(url_);
        if (!transport_) throw std::runtime_error("no transport to the leaderboard service");
    } catch (...) {
        std::throw_with_nested(GameServicesError("The online game services could not be set up"));
    }
    config_ = config;
    if (!config.playerName.empty()) {
        name_ = LocalGameServices::CleanPlayerName(config.playerName);
        if (name_.size() > 20) name_.resize(20);
    }
    // A token belongs to the service that issued it.
    if (PlayerPrefs::GetString(kServerKey) == options_.boardsUrl) token_ = PlayerPrefs::GetString(kTokenKey);
    LoadGames();
    DropOldScores();
    initialized_ = true;
    Note("set up for " + options_.boardsUrl + (games_.empty() ? "" : "; " + std::to_string(games_.size()) +
                                                                         " games wait to be sent"));
}

// An older version of the game queued bare scores for the boards. The boards take only games
// now, so the queue goes; the player's best and total stay in the store as they were.
void OnlineGameServices::DropOldScores() {
    // Counts the queued lines only for the log message. Emptying the key afterwards means the
    // message comes once and not at each start.
    std::istringstream in(PlayerPrefs::GetString(kPendingKey));
    std::string line;
    int scores = 0;
    while (std::getline(in, line))
        if (!line.empty()) ++scores;
    if (scores == 0) return;
    Debug::Log("Online game services: " + std::to_string(scores) + (scores == 1 ? " score" : " scores") +
               " queued by an older version dropped: the boards take finished games, not bare scores");
    PlayerPrefs::SetString(kPendingKey, "");
}

// Rebuilds the three lists from the store. A replay line that does not decode, has no score header
// or is too long is left out, so what stands in games_ has passed the same tests as in SubmitGame.
// Loaded games have no completion, since their callers belonged to an earlier run.
void OnlineGameServices::LoadGames() {
    std::string line;
    games_.clear();
    std::istringstream in(PlayerPrefs::GetString(kGamesKey));
    while (std::getline(in, line)) {
        auto replay = Unbase64(line);
        if (replay && ClaimedScore(*replay) && replay->size() <= kMaxReplayBytes) games_.push_back({std::move(*replay), nullptr});
    }
    sent_.clear();
    std::istringstream sent(PlayerPrefs::GetString(kSentKey));
    while (std::getline(sent, line))
        if (line.size() == 16) sent_.push_back(line);
    checking_.clear();
    std::istringstream ck(PlayerPrefs::GetString(kCheckingKey));
    while (std::getline(ck, line)) {
        const std::size_t tab = line.find('\t');
        try {
            // The line "12\t3400" becomes game 12 with a claimed score of 3400. stoll throws on
            // text without digits and on numbers out of range.
            if (tab != std::string::npos) checking_.push_back({std::stoll(line.substr(0, tab)), std::stoll(line.substr(tab + 1))});
        } catch (const std::exception&) {
            // A damaged line: that game is forgotten here; the service still has it.
        }
    }
}

// Writes all three lists anew, so it has to follow a change to any of them. Replays are binary and
// may contain line breaks; base64 keeps each on its one line.
void OnlineGameServices::SaveGames() {
    std::string text;
    for (const auto& g : games_) text += Base64(g.replay) + "\n";
    PlayerPrefs::SetString(kGamesKey, text);
    std::string ck;
    for (const auto& c : checking_) ck += std::to_string(c.id) + "\t" + std::to_string(c.score) + "\n";
    PlayerPrefs::SetString(kCheckingKey, ck);
    std::string fp;
    for (const auto& f : sent_) fp += f + "\n";
    PlayerPrefs::SetString(kSentKey, fp);
}

// Clears the token in memory and in the store but leaves queued games alone, so they go up under
// the next player.
void OnlineGameServices::ForgetToken() {
    token_.clear();
    signedIn_ = false;
    PlayerPrefs::SetString(kTokenKey, "");
    PlayerPrefs::SetString(kServerKey, "");
}

void OnlineGameServices::Authenticate(Completion done) {
    if (!initialized_) {
        Later(std::move(done), false);
        return;
    }
    // Remembered for the rest of the run: it lets DeliverCompletions sign up again after a
    // failure, or after the service has forgotten the token.
    signInRequested_ = true;
    if (signedIn_) {
        Later(std::move(done), true);
        return;
    }
    if (!token_.empty()) {
        // The player of an earlier run. Should the service have forgotten the token, the
        // first answer says so and a new player is made.
        signedIn_ = true;
        Note("signed in with the stored player");
        Later(std::move(done), true);
        // Games left over from an earlier run start to go up here.
        Flush();
        return;
    }
    // Calls made while a sign-up is running collect here and share its answer.
    if (done) signInWaiting_.push_back(std::move(done));
    SignUp();
}

void OnlineGameServices::SignUp() {
    // One sign-up at a time; a second request would create a second player.
    if (signingUp_) return;
    signingUp_ = true;
    json body = json::object();
    if (!name_.empty()) body["name"] = name_;
    transport_->Send({"POST", "/v1/players", body.dump(), ""}, [this](const BoardsResponse& r) {
        signingUp_ = false;
        const json& j = Json(r);
        if (r.status == 201 && j.is_object() && j.contains("token") && j["token"].is_string() &&
            !j["token"].get<std::string>().empty() && j["token"].get<std::string>().size() <= 256) {
            token_ = j["token"].get<std::string>();
            PlayerPrefs::SetString(kTokenKey, token_);
            PlayerPrefs::SetString(kServerKey, options_.boardsUrl);
            signedIn_ = true;
            // The backoff stays as it is until the service takes a report with the new token:
            // a service that forgets every player at once is not asked for one each frame.
            Note("signed in as a new player, " + (j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : std::string("unnamed")));
            Complete(signInWaiting_, true);
            Flush();
            return;
        }
        Note("sign-in failed: " + Why(r));
        // The waiting callers hear false now, although Failed() schedules another try. Should that
        // one succeed, they are not told again, but IsAuthenticated() turns true.
        Complete(signInWaiting_, false);
        Failed();
    });
}

void OnlineGameServices::Failed() {
    // With the default options the waits run 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut to
    // maxRetry. SendGame sets the wait back to zero once a game is settled.
    backoff_ = backoff_.count() == 0 ? options_.firstRetry : std::min(backoff_ * 2, options_.maxRetry);
    retryAt_ = Clock::now() + backoff_;
}

void OnlineGameServices::ReportScore(std::int64_t score, const std::string& board, Completion done) {
    // Both outcomes answer false; these checks only choose what is logged. A valid score gets its
    // explanation once a run, through toldAboutReports_.
    if (!initialized_ || !LocalGameServices::IsBoardIdentifier(board) || score < 0 || score > kMaxScore) {
        Note("report of " + std::to_string(score) + " refused: " +
             (!initialized_ ? "not set up" : score < 0 || score > kMaxScore ? "out of range" : "not a board identifier"));
        Later(std::move(done), false);
        return;
    }
    if (!toldAboutReports_) {
        toldAboutReports_ = true;
        Note("scores go up as the games that made them: bare reports are not sent");
    }
    Later(std::move(done), false);
}

void OnlineGameServices::Flush() {
    if (!signedIn_) return;
    SendGame();
    CheckGames(nullptr);
}

bool OnlineGameServices::KeptForLater(const BoardsResponse& r, const std::string& what) {
    // Only a 401 with the service's JSON error costs the token; one from a proxy falls through to
    // the next test and is merely retried. After ForgetToken the retry in DeliverCompletions finds
    // signedIn_ false and signs up, and the success of that flushes the queue.
    if (r.status == 401 && ServiceRefusal(r)) {
        Note("the service does not know this player any more; signing in anew");
        ForgetToken();
        Failed();  // the new sign-up waits its turn
        return true;
    }
    if (!Reached(r)) {
        Note(what + " kept for later: " + Why(r));
        Failed();
        return true;
    }
    return false;
}

void OnlineGameServices::SubmitGame(const std::vector<std::uint8_t>& replay, Completion done) {
    std::string bytes(replay.begin(), replay.end());
    if (!initialized_ || replay.size() > kMaxReplayBytes || !ClaimedScore(bytes)) {
        Note(std::string("game refused: ") + (!initialized_ ? "not set up" : "not a replay of up to 4 MiB"));
        Later(std::move(done), false);
        return;
    }
    const std::string fp = Fingerprint(bytes);
    // Sent games are known only by fingerprint, as their replays are gone; waiting ones are still
    // here and are compared byte for byte.
    if (std::find(sent_.begin(), sent_.end(), fp) != sent_.end() ||
        std::any_of(games_.begin(), games_.end(), [&](const QueuedGame& g) { return g.replay == bytes; })) {
        Later(std::move(done), true);  // on its way, or there already
        return;
    }
    // Into the store first: from here on the game is not lost.
    if (games_.size() >= kMaxQueuedGames) {
        Debug::Log("Online game services: the oldest of " + std::to_string(games_.size()) +
                   " games waiting to be sent was dropped");
        // With 16 games waiting, the 17th pushes out the oldest, whose caller hears false. That
        // one may be in flight, which is why SendGame's callback compares replays before it
        // removes the front.
        Later(std::move(games_.front().done), false);
        games_.erase(games_.begin());
    }
    games_.push_back({std::move(bytes), std::move(done)});
    SaveGames();
    if (!signedIn_) {
        Note("game kept until signed in");
        return;
    }
    SendGame();
}

void OnlineGameServices::SendGame() {
    // One game at a time, oldest first. The callback starts the next, so a single call works
    // through the queue until it is empty or an answer says to wait.
    if (gameInFlight_ || games_.empty() || !signedIn_) return;
    gameInFlight_ = true;
    // Copied, because the queue can change before the answer comes.
    const std::string replay = games_.front().replay;
    const std::int64_t claimed = ClaimedScore(replay).value_or(0);
    BoardsRequest req{"POST", "/v1/games", replay, token_, "application/octet-stream"};
    transport_->Send(std::move(req), [this, replay, claimed](const BoardsResponse& r) {
        gameInFlight_ = false;
        // "settled" means the game leaves the queue, "taken" that the service accepted it. A 202
        // with a game number sets both, a 409 with a JSON error only the first, and a 503 or no
        // answer neither, so that game stays at the front for the retry.
        bool settled = true, taken = false;
        const json& j = Json(r);
        if (r.status == 202 && j.is_object() && j.contains("game") && j["game"].is_number_integer()) {
            taken = true;
            const long long id = j["game"].get<long long>();
            const std::string state = j.value("state", "pending");
            Note("game " + std::to_string(id) + " of " + std::to_string(claimed) + " sent: " + state);
            if (state == "pending") {
                // The service may name a game that is already being checked; a second entry would
                // count its score twice on a total board.
                if (std::none_of(checking_.begin(), checking_.end(), [id](const CheckingGame& c) { return c.id == id; }))
                    checking_.push_back({id, claimed});
            } else {
                Settle(id, state, j.value("reason", ""), claimed);
            }
        } else if (KeptForLater(r, "game of " + std::to_string(claimed))) {
            settled = false;
        } else {
            // 400, 409, 413: the service will never take this one.
            Debug::Log("Online game services: game of " + std::to_string(claimed) + " not taken: " + Why(r));
        }
        // A refusal resets the wait too, since it proves the service is answering.
        if (settled) backoff_ = std::chrono::milliseconds(0);
        if (taken) {
            // Only taken games are remembered. A refused one may be submitted again and would be
            // sent again.
            sent_.push_back(Fingerprint(replay));
            if (sent_.size() > 32) sent_.erase(sent_.begin());
        }
        if (settled && !games_.empty() && games_.front().replay == replay) {
            Later(std::move(games_.front().done), taken);
            games_.erase(games_.begin());
        }
        SaveGames();
        if (settled) SendGame();
    });
}

// Ends the check of a game, whatever its outcome. It does not save; both callers run SaveGames
// afterwards, and a new caller must do the same.
void OnlineGameServices::Settle(long long id, const std::string& state, const std::string& reason, std::int64_t score) {
    checking_.erase(std::remove_if(checking_.begin(), checking_.end(), [id](const CheckingGame& c) { return c.id == id; }),
                    checking_.end());
    if (state == "verified") {
        Note("game " + std::to_string(id) + " of " + std::to_string(score) + " verified");
    } else {
        Debug::Log("Online game services: game " + std::to_string(id) + " of " + std::to_string(score) + " " + state +
                   (reason.empty() ? "" : ": " + reason));
    }
}

void OnlineGameServices::CheckGames(std::function<void()> then) {
    // With nothing to ask, or while another round is running, `then` runs at once and does not
    // wait for that round.
    if (checking_.empty() || checkingInFlight_ || !signedIn_) {
        if (then) then();
        return;
    }
    checkingInFlight_ = true;
    // Shared by the callbacks of this round and set to the full number before the first request,
    // so only the last answer brings it to zero.
    auto left = std::make_shared<std::size_t>(checking_.size());
    // A copy, because Settle erases from checking_ while the round is under way.
    const std::vector<CheckingGame> asked = checking_;
    for (const CheckingGame& g : asked) {
        transport_->Send({"GET", "/v1/games/" + std::to_string(g.id), "", token_},
                         [this, g, left, then](const BoardsResponse& r) {
                             const json& j = Json(r);
                             if (r.status == 200 && j.is_object()) {
                                 const std::string state = j.value("state", "pending");
                                 if (state != "pending") Settle(g.id, state, j.value("reason", ""), g.score);
                             } else if (r.status == 404 && ServiceRefusal(r)) {
                                 Settle(g.id, "forgotten", "the service no longer has it", g.score);
                             }
                             if (--*left == 0) {
                                 checkingInFlight_ = false;
                                 SaveGames();
                                 if (then) then();
                             }
                         });
    }
}

namespace {

// What the leaderboard screen waits for: the boards, then each board's best and the player's
// own place. The screen opens when every answer is in, or says "offline" when the service
// cannot be reached.
struct BoardsGather {
    // views, kinds, topIds and self run in parallel: index i is the same board in each of them.
    std::vector<LeaderboardView> views;
    std::vector<std::vector<long long>> topIds;  // the players of each board's best rows
    std::vector<long long> self;                 // the player's id, as each board answered
    int waiting = 0;
    bool offline = false;

    // Every board the screen knew of (else one for all), each marked offline.
    std::vector<std::string> kinds;  // "best" or "total", of each board

    // The player's games still being checked: the highest on a best board, the sum on a total.
    void MarkChecking(const std::vector<OnlineGameServices::CheckingGame>& games) {
        if (games.empty()) return;
        for (std::size_t i = 0; i < views.size() && i < kinds.size(); ++i) {
            std::int64_t v = 0;
            // Claimed scores of 300 and 500 give 500 on a best board and 800 on a total.
            for (const auto& g : games) v = kinds[i] == "total" ? v + g.score : std::max(v, g.score);
            views[i].checking = v;
        }
    }

    // Built from the board names alone, so rows that did arrive are not shown next to an offline
    // mark. The unnamed view gives the screen something to show when not even the board list came.
    std::vector<LeaderboardView> OfflineViews() const {
        std::vector<LeaderboardView> out;
        for (const auto& v : views) out.push_back({v.board, {}, std::nullopt, {}, true});
        if (out.empty()) out.push_back({"", {}, std::nullopt, {}, true});
        return out;
    }

    // The player among the best is marked there; its own row and neighbours are for a place
    // further down.
    void MarkPlayerAmongTheBest() {
        // Runs only once all answers are in, because a board's best rows and the player's own id
        // come from separate requests that may finish in either order.
        for (std::size_t i = 0; i < views.size(); ++i) {
            LeaderboardView& v = views[i];
            for (std::size_t k = 0; k < v.top.size() && k < topIds[i].size(); ++k) {
                if (topIds[i][k] != self[i]) continue;
                v.top[k].isLocalPlayer = true;
                v.own.reset();
                v.neighbours.clear();
            }
        }
    }

    void ReadTop(std::size_t i, const BoardsResponse& r) {
        const json& j = Json(r);
        if (r.status != 200 || !j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
            // One unreadable board turns the whole screen offline; there is no mix of live and
            // missing boards.
            offline = true;
            return;
        }
        for (const auto& e : j["entries"]) {
            if (auto entry = EntryOf(e)) {
                views[i].top.push_back(*entry);
                // Pushed together with the row, so topIds[i][k] stays the player of top[k] even
                // when a bad row is skipped.
                topIds[i].push_back(e.value("player", -1LL));
            }
        }
    }

    void ReadOwn(std::size_t i, const BoardsResponse& r) {
        const json& j = Json(r);
        if (r.status != 200 || !j.is_object()) {
            // A refusal by the service, such as a 404 with a JSON error, just leaves the player
            // without a row here. Only an answer that fails Reached makes the screen offline.
            if (!Reached(r)) offline = true;
            return;
        }
        self[i] = j.value("player", -1LL);
        if (j.contains("entry")) views[i].own = EntryOf(j["entry"]);
        if (views[i].own) views[i].own->isLocalPlayer = true;
        if (j.contains("entries") && j["entries"].is_array())
            for (const auto& e : j["entries"])
                if (auto entry = EntryOf(e)) views[i].neighbours.push_back(*entry);
    }
};

}  // namespace

void OnlineGameServices::ShowLeaderboardUI() {
    if (!signedIn_ || !transport_) return;
    if (!GameServices::leaderboardScreen()) {
        Note("no leaderboard screen to show the boards on");
        return;
    }
    // Held by the callbacks, so it lives until the last of them is done.
    auto g = std::make_shared<BoardsGather>();
    auto finish = [this, g] {
        if (g->offline) {
            Note("leaderboards offline");
        } else {
            g->MarkPlayerAmongTheBest();
            g->MarkChecking(checking_);
        }
        // Looked up again, since the screen may have been changed or removed while the requests
        // ran.
        if (const auto& screen = GameServices::leaderboardScreen())
            screen(g->offline ? g->OfflineViews() : g->views);
    };
    // The games being checked are asked about first, so the screen shows what is still open.
    CheckGames([this, g, finish] {
    transport_->Send({"GET", "/v1/boards", "", ""}, [this, g, finish](const BoardsResponse& r) {
        const json& j = Json(r);
        if (r.status != 200 || !j.is_object() || !j.contains("boards") || !j["boards"].is_array()) {
            Note("cannot read the boards: " + Why(r));
            g->offline = true;
            return finish();
        }
        for (const auto& b : j["boards"])
            if (b.is_object() && b.contains("id") && b["id"].is_string()) {
                g->views.push_back({b["id"].get<std::string>(), {}, std::nullopt, {}, false});
                g->kinds.push_back(b.value("kind", "best"));
            }
        if (g->views.empty()) return finish();
        g->topIds.resize(g->views.size());
        g->self.assign(g->views.size(), -1);
        for (std::size_t i = 0; i < g->views.size(); ++i) {
            const std::string board = g->views[i].board;
            // Two requests a board: with three boards, finish runs on the sixth answer. The count
            // still grows inside this loop, so it relies on answers arriving through Poll and not
            // from within Send.
            g->waiting += 2;
            transport_->Send({"GET", "/v1/boards/" + board + "?limit=" + std::to_string(options_.topEntries), "", ""},
                             [g, i, finish](const BoardsResponse& r) {
                                 g->ReadTop(i, r);
                                 if (--g->waiting == 0) finish();
                             });
            transport_->Send({"GET", "/v1/boards/" + board + "/me?around=" + std::to_string(options_.neighbours), "",
                              token_},
                             [g, i, finish](const BoardsResponse& r) {
                                 g->ReadOwn(i, r);
                                 if (--g->waiting == 0) finish();
                             });
        }
    });
    });
}

void OnlineGameServices::DeliverCompletions() {
    // Polling comes first, so completions queued by answers of this frame are heard in the same
    // call. The transport is missing until Initialize succeeds, yet calls refused before that
    // still need their false.
    if (transport_) transport_->Poll();
    if (retryAt_ && Clock::now() >= *retryAt_) {
        // Cleared before the retry starts, as a new failure sets it again through Failed().
        retryAt_.reset();
        if (!signedIn_) {
            if (signInRequested_) SignUp();
        } else {
            Flush();
        }
    }
    // Completions may report again; those wait for the next frame.
    std::vector<std::pair<Completion, bool>> due;
    // Swapped out, because a completion may call back into this object and append to due_, which
    // would invalidate a loop running over it.
    due.swap(due_);
    for (auto& [done, success] : due) done(success);
}

}  // namespace engine
