#pragma once
// The builds the service can verify, and one playback of a replay in a process of its own.
//
// A verifier is registered as BUILD_ID=COMMAND (the command's words split at spaces, no shell:
// "tiltball-verify" or "node /srv/web/replay.js"); a folder of them holds one executable per
// build, named by its build id. The playback runs COMMAND FILE with a CPU-time and a memory
// limit, no network (a network namespace of its own, else no sockets but local ones), an empty
// environment, no other open files, a folder of its own holding only FILE, and no file it may
// grow; stdout and stderr are read up to 64 KiB each.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace boards {

struct VerifierLimits {
    int cpuSeconds = 60;        // CPU time of the playback
    // Its writable memory (RLIMIT_DATA: a browser build's reserved address space is not
    // counted); 0: none (a verifier built with AddressSanitizer maps terabytes of shadow).
    int memoryMb = 1024;
    int wallSeconds = 120;      // killed after this long whatever it is doing
};

class Verifiers {
public:
    // "BUILD_ID=COMMAND"; false with a reason when malformed.
    bool Add(const std::string& entry, std::string* why);
    // Every executable file in `dir`, under its own name as the build id.
    bool AddFolder(const std::string& dir, std::string* why);
    const std::vector<std::string>* Find(const std::string& buildId) const;
    std::vector<std::string> Builds() const;
    bool empty() const { return commands_.empty(); }

private:
    std::map<std::string, std::vector<std::string>> commands_;
};

bool IsBuildId(const std::string& id);

// What a playback process did.
struct Playback {
    bool started = false;  // false: the command could not be run (see error)
    int exitCode = -1;     // when it exited
    int signal = 0;        // when a signal ended it
    bool overTime = false; // killed for running past its wall time
    bool stopped = false;  // killed because keepGoing said so
    double cpuSeconds = 0; // user + system time it used
    std::string out, err;
    std::string error;
};

// Runs `command` + `replayPath` under the limits. `keepGoing` is called about every
// `pollSeconds` while it runs; false kills it.
Playback RunPlayback(const std::vector<std::string>& command, const std::string& replayPath,
                     const VerifierLimits& limits, const std::function<bool()>& keepGoing = {},
                     double pollSeconds = 1.0);

// What the playback says about the game.
struct Verdict {
    enum Kind { Verified, Rejected, Failed } kind = Failed;  // Failed: the verifier did not give an answer
    std::string reason;                                      // rejected or failed: why
    std::int64_t score = 0, best = 0;
    std::optional<std::int64_t> total, falls;  // when the verifier reports them
};

struct Claims {
    std::int64_t score = 0, best = 0, total = 0, falls = 0;
};

// Reads the verifier's lines ("[replay] frames=N score=S best=B checkpoints=C/C",
// "[verify] total=T falls=F", "[replay] diverged at second T (checkpoint K)",
// "[replay] error: REASON") and its exit, and holds them against what the game claimed.
Verdict Judge(const Playback& p, const Claims& claimed, const VerifierLimits& limits);

}  // namespace boards
