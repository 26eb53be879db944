#pragma once
// The settings of tiltball-boards: where it listens, which database it uses, which boards it
// keeps and how hard one address or one player may push it. Flags win over the environment.
#include <string>
#include <vector>

#include "Verifiers.h"

namespace boards {

enum class BoardKind {
    Best,   // each player's highest score
    Total,  // each player's latest total, which never goes down
};

struct BoardConfig {
    std::string name;  // the identifier the game reports to
    BoardKind kind = BoardKind::Best;
};

struct Config {
    std::string host = "127.0.0.1";
    int port = 8081;  // 0: any free port (the chosen one is printed)
    // A libpq connection string or URI (--db, else TILTBALL_BOARDS_DB). No default: the
    // service does not guess where its database is or what its password is.
    std::string database;
    std::vector<BoardConfig> boards{{"tiltball.best_score", BoardKind::Best},
                                    {"tiltball.total_score", BoardKind::Total}};
    std::string staticDir;    // also serve these files (the web build); empty: none
    std::string allowOrigin;  // CORS: an origin allowed to call the API from a page; empty: none
    int threads = 64;         // request threads, each serving its share of the connections one request at a time
    int connections = 32;     // database connections the request threads share (more connections, more commits per disk flush)
    // Rate limits: a burst of N requests, refilled at N a minute. 0 switches a limit off.
    int addressLimit = 600;  // per client address, every request
    int tokenLimit = 120;    // per player token, every authenticated request
    int signUpLimit = 30;    // per client address, new players
    // Connections: at most so many from one address and in all (past a cap the oldest idle
    // one is closed, else the new one refused); a connection waiting for a request is closed
    // after idleMs, a request whose headers or body take longer than requestMs each is refused.
    int addressConnections = 64;
    int maxConnections = 8192;
    int idleMs = 5000;
    int requestMs = 10000;
    // Ranks: exact on boards of up to exactRanksUpTo scores; on bigger ones, counted from marks
    // (every rankMarkEvery-th score, at least, about a thousand a board) recounted every
    // rankMarksSeconds, exact between a score and its mark.
    int exactRanksUpTo = 50000;
    int rankMarkEvery = 1000;
    int rankMarksSeconds = 60;  // 0: never
    bool quiet = false;
    // Games: the builds the service can play back (--verifier BUILD_ID=COMMAND, --verifier-dir),
    // the limits of a playback, and the workers that play them: threads of the service
    // (--workers N), or a process with no HTTP at all (--worker-only).
    Verifiers verifiers;
    VerifierLimits limits;
    int workers = 0;
    bool workerOnly = false;
    int leaseSeconds = 30;
    // The operators' token for /v1/admin/..., from $TILTBALL_OPERATOR_TOKEN or the first line of
    // --operator-token-file; empty: those routes answer 403. Never built in, never logged.
    std::string operatorToken;
};

struct ParsedConfig {
    bool ok = false;
    bool help = false;
    Config config;
    std::string error;
};

// Reads flags (argv without the program name) over the environment.
ParsedConfig ParseConfig(const std::vector<std::string>& args);
std::string ConfigHelp();

// "id:best,id:total" into boards; false with a reason when malformed.
bool ParseBoards(const std::string& text, std::vector<BoardConfig>& out, std::string& why);

}  // namespace boards
