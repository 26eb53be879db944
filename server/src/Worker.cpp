/*
 * Worker threads share the options, a stop flag and a counter, while each keeps its own database
 * connection and owner name. A round leases one game, writes its replay to a temporary folder,
 * runs the verifier on it and records the verdict under that owner name. The lease is renewed from
 * the playback's polling callback, which is also how a stop request reaches a running verifier.
 * Database errors travel as exceptions up to the thread's loop, which drops the connection and
 * builds a new one.
 */
#include "Worker.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "Log.h"
#include "Migrations.h"
#include "Tokens.h"

namespace boards {
namespace {

// A folder of its own for one playback, holding only the replay; removed afterwards.
class PlaybackFolder {
public:
    PlaybackFolder(const std::string& base, const std::string& replay) {
        std::string tmpl = ((base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base)) /
                            "tiltball-verify-XXXXXX")
                               .string();
        // mkdtemp replaces the X's inside `tmpl` itself, so only after this call does the string
        // hold the real path.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for a playback in " + tmpl);
        dir_ = tmpl;
        file_ = dir_ + "/game.tbrp";
        std::ofstream f(file_, std::ios::binary);
        f.write(replay.data(), static_cast<std::streamsize>(replay.size()));
        // Flushing here turns a full disk into an exception, instead of handing the verifier a
        // truncated replay that could be judged as the player's.
        if (!f.flush()) throw std::runtime_error("cannot write " + file_);
    }
    ~PlaybackFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& file() const { return file_; }

private:
    std::string dir_, file_;
};

std::string OwnerName(int index) {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    // The random part keeps names distinct where host, process id and index repeat, as after a
    // restart in a container.
    return std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(index) + ":" +
           NewToken().substr(0, 8);
}

}  // namespace

BoardIds LoadBoardIds(Connection& c, const std::vector<BoardConfig>& boards) {
    BoardIds ids;
    for (const BoardConfig& b : boards) {
        // DO NOTHING returns no row for a board that already exists, so the id is read by a
        // separate SELECT. Workers starting together can all run this.
        c.Query("INSERT INTO boards (name) VALUES ($1) ON CONFLICT (name) DO NOTHING", {{b.name}});
        const int id = static_cast<int>(c.Query("SELECT id FROM boards WHERE name = $1", {{b.name}}).Int(0, 0));
        (b.kind == BoardKind::Best ? ids.best : ids.total).push_back(id);
    }
    return ids;
}

Workers::Workers(WorkerOptions options) : options_(std::move(options)) {}

Workers::~Workers() { Stop(); }

void Workers::Start(int count) {
    // Folders left by playbacks of a worker killed outright: older than any playback can run.
    std::error_code ec;
    const std::filesystem::path base =
        options_.tempDir.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(options_.tempDir);
    // With the default wall limit of 120 s this is 2 * 120 + 60 = 300 s, so folders still in use
    // by other worker processes on the same machine are spared.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2 * options_.limits.wallSeconds + 60);
    for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
        if (e.path().filename().string().rfind("tiltball-verify-", 0) != 0) continue;
        std::error_code ignored;
        if (e.is_directory(ignored) && e.last_write_time(ignored) < old) std::filesystem::remove_all(e.path(), ignored);
    }
    if (count > 0 && options_.verifiers.empty())
        LogError("workers without a verifier: every game is kept unverified after its attempts");
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { Loop(i); });
}

void Workers::Stop() {
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    // With the list empty, the destructor's call after an explicit Stop has nothing left to join.
    threads_.clear();
}

void Workers::Loop(int index) {
    const std::string owner = OwnerName(index);
    std::unique_ptr<Connection> c;
    BoardIds boards;
    bool told = false;
    while (!stopping_) {
        bool worked = false;
        try {
            if (!c || !c->Ok()) {
                c = std::make_unique<Connection>(options_.database, std::vector<Statement>{});
                Migrate(*c);
                boards = LoadBoardIds(*c, options_.boards);
                // Connected again: the next outage gets a log line of its own.
                told = false;
            }
            worked = TakeOne(*c, owner, boards);
        } catch (const DatabaseUnavailable& e) {
            if (!told) LogError(std::string("worker: ") + e.what() + "; trying again every second");
            told = true;
            c.reset();
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_.load(); });
            continue;
        } catch (const std::exception& e) {
            LogError(std::string("worker: ") + e.what());
            c.reset();
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_.load(); });
            continue;
        }
        // After a taken game the queue is asked again at once; only an empty queue brings the idle
        // wait, which Stop cuts short.
        if (!worked) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(options_.idleMs), [this] { return stopping_.load(); });
        }
    }
}

bool Workers::TakeOne(Connection& c, const std::string& owner, const BoardIds& boards) {
    const auto job = LeaseGame(c, owner, options_.leaseSeconds);
    if (!job) return false;
    const std::string game = "game " + std::to_string(job->id);
    auto unranked = [&](const std::string& state, const std::string& reason, int cpuMs) {
        if (FinishUnranked(c, job->id, owner, state, reason, cpuMs)) {
            ++finished_;
            LogLine(game + " " + state + ": " + reason);  // once: only the worker that finished it
        }
    };
    // Reached when earlier attempts ended without a record, for instance because the worker died
    // during the playback. With the default of 3, a game leased with attempts at 4 is closed here
    // without being played again, so a replay that brings workers down cannot circulate forever.
    if (job->attempts > options_.maxAttempts) {
        unranked("unverified", "the playback gave no answer in " + std::to_string(options_.maxAttempts) + " attempts", 0);
        return true;
    }
    const std::vector<std::string>* command = options_.verifiers.Find(job->buildId);
    if (!command) {
        // Another worker may know the build; after the attempts the game is kept unverified.
        if (job->attempts >= options_.maxAttempts)
            unranked("unverified", UnknownBuildReason(job->buildId), 0);
        else
            ReleaseGame(c, job->id, owner, 5);
        return true;
    }
    PlaybackFolder folder(options_.tempDir, job->replay);
    bool lost = false;
    // A 30 s lease is renewed every 10 s, so one failed renewal does not lose it. Dividing by 3.0
    // keeps fractions: a 1 s lease gives 0.33 s.
    const double renewEvery = std::max(0.2, options_.leaseSeconds / 3.0);
    const Playback p = RunPlayback(
        *command, folder.file(), options_.limits,
        [&] {
            // Leaves `lost` false, which is how the code after the playback tells a stop from a
            // lost lease.
            if (stopping_) return false;
            try {
                if (!RenewLease(c, job->id, owner, options_.leaseSeconds)) lost = true;
            } catch (const std::exception&) {
                // The database is away: play on; the lease decides whose the game is.
            }
            return !lost;
        },
        renewEvery);
    const int cpuMs = static_cast<int>(p.cpuSeconds * 1000);
    if (lost) return true;  // another worker has the game now
    // Thrown before anything is recorded: the result is dropped, Loop reconnects, and the game can
    // be leased again once this lease runs out.
    if (!c.Ok()) throw DatabaseUnavailable("the database connection was lost during a playback");
    // A lost lease has already returned above, so this playback was ended by Stop, and the
    // unfinished game is handed back without a verdict.
    if (p.stopped) {
        ReleaseGame(c, job->id, owner, 0);
        return true;
    }
    const Verdict v = Judge(p, job->claimed, options_.limits);
    switch (v.kind) {
        case Verdict::Verified:
            if (FinishVerified(c, job->id, owner, v, cpuMs, boards)) ++finished_;
            break;
        case Verdict::Rejected:
            unranked("rejected", v.reason, cpuMs);
            break;
        case Verdict::Failed:
            // Logged on every failed attempt, whereas the unverified line appears only once the
            // attempts are used up.
            LogError(game + ": " + v.reason);
            if (job->attempts >= options_.maxAttempts)
                unranked("unverified", "the verifier gave no answer: " + v.reason, cpuMs);
            else
                ReleaseGame(c, job->id, owner, 2);
            break;
    }
    return true;
}

}  // namespace boards
