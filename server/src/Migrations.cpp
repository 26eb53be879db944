/*
 * Holds the schema as a list of numbered SQL steps and brings a database up to the last of them.
 * Migrate runs the whole update as one transaction: it takes a lock, reads the highest version
 * recorded in schema_migrations, then runs each later step and records it. A failure undoes the
 * steps and their records together, so the recorded version keeps matching the tables.
 */
#include "Migrations.h"

namespace boards {

// The steps must stand in rising version order, since Migrate runs them as listed and compares
// each with the highest version recorded before it began. A step that a database has already
// recorded is not run there again, so a schema change needs a new step with a higher number.
const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> steps{
        {1, R"sql(
CREATE TABLE players (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    token_hash bytea NOT NULL UNIQUE CHECK (length(token_hash) = 32),
    name text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE boards (
    id smallint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name text NOT NULL UNIQUE
);
-- Order in which scores were reached: among equal scores the one reached first ranks first.
CREATE SEQUENCE score_order;
CREATE TABLE scores (
    board_id smallint NOT NULL REFERENCES boards (id),
    player_id bigint NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    score integer NOT NULL CHECK (score >= 0),
    tiebreak bigint NOT NULL,  -- minus the score's place in score_order: earlier is greater
    reached_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (board_id, player_id)
);
-- The ranking order (score, then who got there first) of a board, as one index: top lists,
-- neighbours and rank counts walk it.
CREATE INDEX scores_by_rank ON scores (board_id, score, tiebreak);
)sql"},
        {2, R"sql(
-- Ranks far down a big board: every so often the service counts, for about a thousand score
-- marks of each board, how many scores are at or above the mark. A rank then needs the count
-- of one mark and an exact count between the score and that mark, a few index entries instead
-- of everything above.
CREATE TABLE rank_marks (
    board_id smallint NOT NULL REFERENCES boards (id),
    low integer NOT NULL,
    at_or_above bigint NOT NULL,
    PRIMARY KEY (board_id, low)
);
-- How many scores of board b are above s: exact within the marked range, as of the last count
-- beyond it.
CREATE FUNCTION scores_above(b smallint, s integer) RETURNS bigint LANGUAGE sql STABLE AS $fn$
    SELECT coalesce(
        (SELECT m.at_or_above + (SELECT count(*) FROM scores x
                                 WHERE x.board_id = b AND x.score > s AND x.score < m.low)
         FROM rank_marks m WHERE m.board_id = b AND m.low > s ORDER BY m.low LIMIT 1),
        (SELECT count(*) FROM scores x WHERE x.board_id = b AND x.score > s))
$fn$;
)sql"},
        {3, R"sql(
-- Games as submitted: the replay, what it claims, and what playing it back found. A game is
-- pending until a worker has played it; verified games alone reach the boards. The pending
-- ones are the workers' queue: a worker leases one (FOR UPDATE SKIP LOCKED) and renews the
-- lease while it plays; a lease that runs out (the worker died) puts the game back.
CREATE TABLE games (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    player_id bigint NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    replay_hash bytea NOT NULL UNIQUE CHECK (length(replay_hash) = 32),  -- a game counts once
    replay bytea NOT NULL,
    build_id text NOT NULL,
    frames bigint NOT NULL,
    duration_ms bigint NOT NULL,
    claimed_score bigint NOT NULL,
    claimed_best bigint NOT NULL,
    claimed_total bigint NOT NULL,
    claimed_falls bigint NOT NULL,
    state text NOT NULL CHECK (state IN ('pending', 'verified', 'rejected', 'unverified')),
    reason text,
    score integer,  -- what the playback computed
    best integer,
    total bigint,
    falls integer,
    cpu_ms integer,  -- the playback's CPU time
    attempts integer NOT NULL DEFAULT 0,
    lease_owner text,
    lease_until timestamptz,
    submitted_at timestamptz NOT NULL DEFAULT now(),
    finished_at timestamptz
);
CREATE INDEX games_queue ON games (id) WHERE state = 'pending';
CREATE INDEX games_by_player ON games (player_id, id);
CREATE INDEX games_unverified ON games (build_id) WHERE state = 'unverified';
-- Scores sent before as bare numbers were never played back: they leave the boards, kept aside
-- here, so the boards rank verified games only.
CREATE TABLE unchecked_scores AS SELECT board_id, player_id, score, reached_at FROM scores;
DELETE FROM scores;
DELETE FROM rank_marks;
)sql"},
    };
    return steps;
}

std::vector<int> Migrate(Connection& c, const std::vector<Migration>& steps) {
    std::vector<int> applied;
    // PostgreSQL can undo CREATE TABLE and the other schema changes used here inside a
    // transaction, which is what lets one BEGIN cover all the steps.
    c.Exec("BEGIN");
    try {
        // Waits here while another copy is migrating; the lock goes by itself at COMMIT or
        // ROLLBACK. It comes before the version is read, or two copies could both find version 2
        // and both run step 3.
        c.Exec("SELECT pg_advisory_xact_lock(727100021)");
        c.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY, "
               "applied_at timestamptz NOT NULL DEFAULT now())");
        // An empty table has no max, so coalesce makes it 0 and all the steps run. With 1
        // recorded, step 1 is skipped, 2 and 3 run, and the result is {2, 3}.
        Rows r = c.Query("SELECT coalesce(max(version), 0) FROM schema_migrations", {});
        const long long have = r.Int(0, 0);
        for (const Migration& m : steps) {
            if (m.version <= have) continue;
            c.Exec(m.sql);
            c.Query("INSERT INTO schema_migrations (version) VALUES ($1)", {{std::to_string(m.version)}});
            applied.push_back(m.version);
        }
        c.Exec("COMMIT");
    } catch (...) {
        // ROLLBACK is tried only while the connection still reports itself usable, and an error
        // from it is swallowed, so that the caller gets the exception that stopped the migration.
        if (c.Ok()) {
            try {
                c.Exec("ROLLBACK");
            } catch (...) {
            }
        }
        throw;
    }
    return applied;
}

}  // namespace boards
