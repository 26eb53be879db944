/*
 * Stores submitted replays and moves each game through its states in PostgreSQL, where the games
 * table doubles as the work queue. SubmitGame files a replay as pending, rejected or unverified; a
 * worker then takes a pending one with LeaseGame, holds it with RenewLease and ends with
 * FinishVerified, FinishUnranked or ReleaseGame. Those last four act only while the game is
 * pending and the lease still names the caller as owner, so a worker that lost its game changes
 * nothing. Scores reach the boards through FinishVerified alone, in the same statement that closes
 * the game.
 */
#include "Games.h"

#include <openssl/sha.h>

#include "Log.h"

namespace boards {
using nlohmann::json;

namespace {

// Sent as binary since a hash may hold zero bytes, which would cut a text parameter short.
Param HashParam(const TokenHash& h) { return Param::Bytes(h.data(), h.size()); }

// Writes a PostgreSQL array literal: ids 1 and 4 give "{1,4}". No ids give "{}", which unnest
// turns into no rows, so FinishVerified then writes to no board of that kind.
std::string IdArray(const std::vector<int>& ids) {
    std::string s = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
    return s + "}";
}

// A bytea column in libpq's text format ("\x" and hex digits).
std::string Unhex(const std::string& t) {
    // Text without the prefix gives an empty result, and an odd last digit is dropped. The digits
    // themselves aren't checked.
    std::string out;
    if (t.size() < 2 || t[0] != '\\' || t[1] != 'x') return out;
    out.reserve((t.size() - 2) / 2);
    // Setting bit 0x20 folds capitals to small letters, so both cases work. For "4a" the halves
    // are 4 and 10, and 4 << 4 | 10 is 74, the letter J.
    auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 2; i + 1 < t.size(); i += 2) out.push_back(static_cast<char>(nib(t[i]) << 4 | nib(t[i + 1])));
    return out;
}

// Reads columns by position, so a SELECT that feeds it must begin with the seven listed below in
// that order; further columns may follow. Nullable ones are left out of the answer instead of
// being sent as null, which is how a game not yet played shows no score.
json GameJson(const Rows& r, int row, long long id) {
    // state, reason, score, best, total, claimed_score, build_id
    json j{{"game", id}, {"state", r.Text(row, 0)}, {"claimed", r.Int(row, 5)}, {"build", r.Text(row, 6)}};
    if (!r.IsNull(row, 1)) j["reason"] = r.Text(row, 1);
    if (!r.IsNull(row, 2)) j["score"] = r.Int(row, 2);
    if (!r.IsNull(row, 3)) j["best"] = r.Int(row, 3);
    if (!r.IsNull(row, 4)) j["total"] = r.Int(row, 4);
    return j;
}

}  // namespace

// The text is also a key: it is stored with the game, and RequeueKnownBuilds finds games by
// comparing it exactly. After a change of wording, games stored with the old text would no longer
// be requeued.
std::string UnknownBuildReason(const std::string& buildId) { return "no verifier for build " + buildId; }

// Answers 202 even for a game it files as rejected or unverified; the state in the body tells them
// apart. Sending the same bytes again is harmless for the same player, because the replay's hash
// identifies the game.
GameAnswer SubmitGame(Connection& c, const TokenHash& token, std::string_view replay, const Verifiers& builds) {
    std::string why;
    const auto h = ReadReplayHeader(replay, &why);
    if (!h) {
        // An unknown player hears that first, whatever it sent.
        if (c.Query("SELECT 1 FROM players WHERE token_hash = $1::bytea", {HashParam(token)}).size() == 0)
            return {401, json{{"error", "unknown token"}}};
        return {400, json{{"error", "not a replay: " + why}}};
    }
    std::string state = "pending";
    // An empty reason means the check passed. It comes before the build lookup, so a replay that
    // fails it is rejected for good even when its build is unknown, and is not left waiting for a
    // verifier.
    std::string reason = CheapCheck(replay, *h);
    if (!reason.empty()) {
        state = "rejected";
    } else if (!builds.Find(h->buildId)) {
        state = "unverified";
        reason = UnknownBuildReason(h->buildId);
    }
    // Hashes the whole replay, header included, so a single changed byte makes it a different
    // game.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(replay.data()), replay.size(), digest);
    const Param hash = Param::Bytes(digest, sizeof digest);
    // One round trip tells three cases apart. The outer SELECT has no FROM and so gives exactly
    // one row: a null first column means no such player, a second column means a new game, and a
    // null second column means the hash was already there. Games that aren't pending get
    // finished_at at once, and an empty reason is stored as null.
    Rows r = c.Query(R"sql(
WITH p AS (SELECT id FROM players WHERE token_hash = $1::bytea),
ins AS (
    INSERT INTO games (player_id, replay_hash, replay, build_id, frames, duration_ms, claimed_score, claimed_best,
                       claimed_total, claimed_falls, state, reason, finished_at)
    SELECT p.id, $2::bytea, $3::bytea, $4::text, $5::bigint, $6::bigint, $7::bigint, $8::bigint, $9::bigint,
           $10::bigint, $11::text, nullif($12::text, ''), CASE WHEN $11::text = 'pending' THEN NULL ELSE now() END
    FROM p
    ON CONFLICT (replay_hash) DO NOTHING
    RETURNING id)
SELECT (SELECT id FROM p), (SELECT id FROM ins))sql",
                     {HashParam(token), hash, Param::Bytes(replay.data(), replay.size()), {h->buildId},
                      {std::to_string(h->frames)}, {std::to_string(h->durationMs)}, {std::to_string(h->score)},
                      {std::to_string(h->best)}, {std::to_string(h->total)}, {std::to_string(h->falls)}, {state},
                      {reason}});
    if (r.IsNull(0, 0)) return {401, json{{"error", "unknown token"}}};
    const long long player = r.Int(0, 0);
    if (!r.IsNull(0, 1)) {
        const long long id = r.Int(0, 1);
        if (state == "rejected") LogLine("game " + std::to_string(id) + " rejected: " + reason);
        json body{{"game", id}, {"state", state}};
        if (!reason.empty()) body["reason"] = reason;
        return {202, body};
    }
    // Sent before: the game it already is, for the same player.
    Rows old = c.Query("SELECT state, reason, score, best, total, claimed_score, build_id, id, player_id "
                       "FROM games WHERE replay_hash = $1::bytea",
                       {hash});
    // The insert met this hash, yet a second statement finds no row, so the client is asked to
    // retry instead of being given a game that can't be read.
    if (old.size() == 0) return {503, json{{"error", "the game is being stored; send it again"}}};
    // The hash is unique across players, so a copied replay can't be credited to a second one.
    if (old.Int(0, 8) != player) return {409, json{{"error", "this game was submitted by another player"}}};
    // Reports the game as it stands now, possibly already verified with its score, rather than the
    // state worked out above.
    return {202, GameJson(old, 0, old.Int(0, 7))};
}

// The left join keeps the player's row when the game is missing: no row at all means an unknown
// token, a row with a null state means no such game. Another player's game also gives 404, so the
// answer doesn't reveal that it exists.
GameAnswer GameOf(Connection& c, const TokenHash& token, long long id) {
    Rows r = c.Query(R"sql(
SELECT g.state, g.reason, g.score, g.best, g.total, g.claimed_score, g.build_id, p.id
FROM players p LEFT JOIN games g ON g.id = $2::bigint AND g.player_id = p.id
WHERE p.token_hash = $1::bytea)sql",
                     {HashParam(token), {std::to_string(id)}});
    if (r.size() == 0) return {401, json{{"error", "unknown token"}}};
    if (r.IsNull(0, 0)) return {404, json{{"error", "no such game"}}};
    return {200, GameJson(r, 0, id)};
}

// The games counted as playing are also counted as pending, since a lease doesn't change the
// state. The owner test leaves out released games, whose lease_until only marks a delay. With
// nothing pending, min is null and the age becomes 0.
GameAnswer QueueReport(Connection& c) {
    Rows r = c.Query(R"sql(
SELECT (SELECT count(*) FROM games WHERE state = 'pending'),
       (SELECT count(*) FROM games WHERE state = 'verified'),
       (SELECT count(*) FROM games WHERE state = 'rejected'),
       (SELECT count(*) FROM games WHERE state = 'unverified'),
       (SELECT coalesce(extract(epoch FROM now() - min(submitted_at)), 0)::float8 FROM games WHERE state = 'pending'),
       (SELECT count(*) FROM games WHERE state = 'pending' AND lease_until > now() AND lease_owner IS NOT NULL))sql",
                     {});
    return {200, json{{"pending", r.Int(0, 0)},
                      {"verified", r.Int(0, 1)},
                      {"rejected", r.Int(0, 2)},
                      {"unverified", r.Int(0, 3)},
                      {"oldest_pending_seconds", std::stod(r.Text(0, 4))},
                      {"playing", r.Int(0, 5)}}};
}

// Takes the lowest id that is pending and not held. SKIP LOCKED lets workers asking at the same
// moment get different games instead of queueing for one row. The state stays pending, so a game
// whose worker died is handed out again once its lease runs out; attempts is raised here, so that
// lost try counts too.
std::optional<Job> LeaseGame(Connection& c, const std::string& owner, int leaseSeconds) {
    Rows r = c.Query(R"sql(
UPDATE games g SET lease_owner = $1::text, lease_until = now() + make_interval(secs => $2::integer),
                   attempts = g.attempts + 1
WHERE g.id = (SELECT id FROM games WHERE state = 'pending' AND (lease_until IS NULL OR lease_until < now())
              ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED)
RETURNING g.id, g.build_id, g.replay, g.claimed_score, g.claimed_best, g.claimed_total, g.claimed_falls, g.attempts)sql",
                     {{owner}, {std::to_string(leaseSeconds)}});
    if (r.size() == 0) return std::nullopt;
    Job j;
    j.id = r.Int(0, 0);
    j.buildId = r.Text(0, 1);
    j.replay = Unhex(r.Text(0, 2));
    j.claimed = {r.Int(0, 3), r.Int(0, 4), r.Int(0, 5), r.Int(0, 6)};
    j.attempts = static_cast<int>(r.Int(0, 7));
    return j;
}

// False means the game is finished or belongs to another owner, and the caller's playback can no
// longer count. A lease that has run out can still be renewed as long as nobody else took the
// game. Two workers must not share an owner name, as it is all that separates them.
bool RenewLease(Connection& c, long long id, const std::string& owner, int leaseSeconds) {
    Rows r = c.Query("UPDATE games SET lease_until = now() + make_interval(secs => $3::integer) "
                     "WHERE id = $1::bigint AND lease_owner = $2::text AND state = 'pending' RETURNING 1",
                     {{std::to_string(id)}, {owner}, {std::to_string(leaseSeconds)}});
    return r.size() == 1;
}

// Closing the game and updating the boards are one statement, so neither happens without the
// other. When the guard matches nothing, g is empty and both inserts do nothing; without that, a
// repeated call would add the score to a total twice.
bool FinishVerified(Connection& c, long long id, const std::string& owner, const Verdict& v, int cpuMs,
                    const BoardIds& boards) {
    // A best board changes only for a strictly higher score, so an equal one keeps its earlier
    // time and tiebreak. A total board adds this game's score, widened to bigint so the sum can't
    // overflow before it is capped: 2147483000 + 1000 becomes 2147483647. A score of 0 creates no
    // row. The negated sequence gives later scores lower tiebreaks.
    Rows r = c.Query(R"sql(
WITH g AS (
    UPDATE games SET state = 'verified', reason = NULL, score = $3::integer, best = $4::integer, total = nullif($5::text, '')::bigint,
                     falls = nullif($6::text, '')::integer, cpu_ms = $7::integer, finished_at = now(), lease_owner = NULL,
                     lease_until = NULL
    WHERE id = $1::bigint AND lease_owner = $2::text AND state = 'pending'
    RETURNING player_id, score),
best AS (
    INSERT INTO scores (board_id, player_id, score, tiebreak)
    SELECT b, g.player_id, g.score, -nextval('score_order') FROM g, unnest($8::smallint[]) b WHERE g.score > 0
    ON CONFLICT (board_id, player_id) DO UPDATE
        SET score = EXCLUDED.score, tiebreak = EXCLUDED.tiebreak, reached_at = now()
        WHERE scores.score < EXCLUDED.score
    RETURNING 1),
total AS (
    INSERT INTO scores (board_id, player_id, score, tiebreak)
    SELECT b, g.player_id, g.score, -nextval('score_order') FROM g, unnest($9::smallint[]) b WHERE g.score > 0
    ON CONFLICT (board_id, player_id) DO UPDATE
        SET score = least(2147483647, scores.score::bigint + EXCLUDED.score)::integer,
            tiebreak = EXCLUDED.tiebreak, reached_at = now()
    RETURNING 1)
SELECT (SELECT count(*) FROM g), (SELECT count(*) FROM best), (SELECT count(*) FROM total))sql",
                     {{std::to_string(id)},
                      {owner},
                      {std::to_string(v.score)},
                      {std::to_string(v.best)},
                      {v.total ? std::to_string(*v.total) : ""},
                      {v.falls ? std::to_string(*v.falls) : ""},
                      {std::to_string(cpuMs)},
                      {IdArray(boards.best)},
                      {IdArray(boards.total)}});
    // Counts the closed game, not board rows, so a verified game that improved nothing still
    // returns true.
    return r.Int(0, 0) == 1;
}

// Stores state and reason as given and leaves the boards alone. For an unverified game the reason
// decides its future: only the exact text of UnknownBuildReason lets RequeueKnownBuilds pick it up
// again.
bool FinishUnranked(Connection& c, long long id, const std::string& owner, const std::string& state,
                    const std::string& reason, int cpuMs) {
    Rows r = c.Query("UPDATE games SET state = $3::text, reason = $4::text, cpu_ms = $5::integer, finished_at = now(), "
                     "lease_owner = NULL, lease_until = NULL "
                     "WHERE id = $1::bigint AND lease_owner = $2::text AND state = 'pending' RETURNING 1",
                     {{std::to_string(id)}, {owner}, {state}, {reason}, {std::to_string(cpuMs)}});
    return r.size() == 1;
}

// Gives the game back without a result. With no owner but a lease_until in the future, LeaseGame
// passes over it for retrySeconds, which spaces out the retries. The attempts already counted
// remain.
void ReleaseGame(Connection& c, long long id, const std::string& owner, int retrySeconds) {
    c.Query("UPDATE games SET lease_owner = NULL, lease_until = now() + make_interval(secs => $3::integer) "
            "WHERE id = $1::bigint AND lease_owner = $2::text AND state = 'pending'",
            {{std::to_string(id)}, {owner}, {std::to_string(retrySeconds)}});
}

// Brings back games that were set aside only for want of a verifier, for builds the caller can now
// play. Games unverified for another reason don't match and stay as they are. Attempts start again
// at 0, and the result is the number requeued over all builds.
long long RequeueKnownBuilds(Connection& c, const std::vector<std::string>& builds) {
    long long n = 0;
    for (const std::string& b : builds) {
        Rows r = c.Query("UPDATE games SET state = 'pending', reason = NULL, finished_at = NULL, attempts = 0 "
                         "WHERE state = 'unverified' AND build_id = $1::text AND reason = $2::text RETURNING 1",
                         {{b}, {UnknownBuildReason(b)}});
        n += r.size();
    }
    return n;
}

}  // namespace boards
