#pragma once
// Games submitted as replays, in the database: taking one in (after the checks that need no
// playback), a player's view of one, the operators' view of the queue, and the workers' side of
// the queue (lease, renew, finish). Every function runs on a connection the caller holds and
// throws what Connection throws.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database.h"
#include "ReplayHeader.h"
#include "Tokens.h"
#include "Verifiers.h"

namespace boards {

// An answer for the route to send.
struct GameAnswer {
    int status = 500;
    nlohmann::json body;
};

// POST /v1/games: `replay` is the (inflated) body. A replay that passes the cheap checks and
// comes from a known build is queued ("pending"); one that fails them is "rejected" at once, one
// of an unknown build kept as "unverified". The same replay sent again by its player answers
// with the game it already is; sent by another player it is refused.
GameAnswer SubmitGame(Connection& c, const TokenHash& token, std::string_view replay, const Verifiers& builds);

// GET /v1/games/ID for the token's player (another player's game is not found).
GameAnswer GameOf(Connection& c, const TokenHash& token, long long id);

// GET /v1/admin/queue: counts of each state and the age of the oldest pending game.
GameAnswer QueueReport(Connection& c);

// The board ids of the configured boards by kind, made when missing.
struct BoardIds {
    std::vector<int> best, total;
};

// A game leased to a worker.
struct Job {
    long long id = 0;
    std::string buildId;
    std::string replay;
    Claims claimed;
    int attempts = 0;  // this one included
};

std::optional<Job> LeaseGame(Connection& c, const std::string& owner, int leaseSeconds);
// False when the lease is no longer this owner's (it ran out and another worker took the game).
bool RenewLease(Connection& c, long long id, const std::string& owner, int leaseSeconds);
// The game verified with what the playback computed, and its score on the boards (the best
// boards keep the higher score, the total boards add it). False when the lease was lost:
// nothing was written.
bool FinishVerified(Connection& c, long long id, const std::string& owner, const Verdict& v, int cpuMs,
                    const BoardIds& boards);
// The game rejected or unverified (state) with its reason; false when the lease was lost.
bool FinishUnranked(Connection& c, long long id, const std::string& owner, const std::string& state,
                    const std::string& reason, int cpuMs);
// Back to the queue after `retrySeconds` (the verifier could not give an answer).
void ReleaseGame(Connection& c, long long id, const std::string& owner, int retrySeconds);

// Games of the builds in `builds` that were kept unverified for want of a verifier go back to
// the queue (a verifier was registered since); returns how many.
long long RequeueKnownBuilds(Connection& c, const std::vector<std::string>& builds);

// The reason an unknown build's game is kept with.
std::string UnknownBuildReason(const std::string& buildId);

}  // namespace boards
