#include "Migrations.h"

namespace boards {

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
    };
    return steps;
}

std::vector<int> Migrate(Connection& c, const std::vector<Migration>& steps) {
    std::vector<int> applied;
    c.Exec("BEGIN");
    try {
        c.Exec("SELECT pg_advisory_xact_lock(727100021)");
        c.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY, "
               "applied_at timestamptz NOT NULL DEFAULT now())");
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
