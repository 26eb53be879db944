/*
 * Runs a verifier program on a replay in a confined child process and turns what it did into a
 * verdict. Verifiers maps build ids to command lines; RunPlayback takes such a command, forks,
 * sets the limits, watches the child and collects its output, exit code and CPU time in a
 * Playback. Judge reads that Playback next to the claimed numbers and touches no process itself.
 * The programs speak to Judge through exit codes 0, 2 and 3 and through lines starting with
 * [replay] or [verify].
 */
#include "Verifiers.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace boards {
namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;

// Splits on spaces only, with no quoting, so one argument of a command cannot contain a space.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ') ++i;
        if (i > start) w.push_back(s.substr(start, i - start));
    }
    return w;
}

// socket() of any family but AF_UNIX fails with EPERM: the fallback where the process cannot
// have a network namespace of its own.
bool ForbidNetworkSockets() {
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    // Each jump gives how many instructions to skip when equal and when not. Another architecture
    // kills the process, since its call numbers would mean something else; a call other than
    // socket skips 3, to ALLOW; for socket, AF_UNIX skips over the EPERM line.
    static sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    static sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without this the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN. Both
    // settings last through execve, so they bind the verifier program too.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
#endif
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
    rlimit r{soft, hard};
    setrlimit(resource, &r);
}

// Finds key=number as a word of its own: for the key score, the match inside best_score=5 is
// passed over because no space stands before it, and a later score=12 is taken. Text after the
// digits is ignored. Returns false, with `out` unchanged, when the key is missing or its value is
// not a number or overflows 64 bits.
bool Number(std::string_view line, std::string_view key, std::int64_t& out) {
    const std::string k = std::string(key) + "=";
    std::size_t at = 0;
    while ((at = line.find(k, at)) != std::string_view::npos) {
        if (at == 0 || line[at - 1] == ' ') break;
        ++at;
    }
    if (at == std::string_view::npos) return false;
    const char* b = line.data() + at + k.size();
    const char* e = line.data() + line.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p != b;
}

// The first line of `text` starting with `prefix`.
std::optional<std::string_view> Line(const std::string& text, std::string_view prefix) {
    std::string_view t = text;
    while (!t.empty()) {
        const std::size_t nl = t.find('\n');
        std::string_view line = t.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, prefix.size()) == prefix) return line;
        if (nl == std::string_view::npos) break;
        t.remove_prefix(nl + 1);
    }
    return std::nullopt;
}

// Control and non-ASCII bytes become '?', since this text comes from a program's output and goes
// into a verdict's reason.
std::string Printable(std::string_view s, std::size_t max = 200) {
    std::string out;
    for (char c : s.substr(0, max)) out += (c >= 32 && c < 127) ? c : '?';
    return out;
}

}  // namespace

bool IsBuildId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
    });
}

// Takes "v1=/opt/play --check" as the id v1 and the words /opt/play and --check. Only the first
// '=' splits, so the command may hold more of them. Adding an id again replaces its command, and a
// refused entry changes nothing.
bool Verifiers::Add(const std::string& entry, std::string* why) {
    const std::size_t eq = entry.find('=');
    const std::string id = eq == std::string::npos ? "" : entry.substr(0, eq);
    if (eq == std::string::npos || !IsBuildId(id)) {
        if (why) *why = "'" + entry + "' is not BUILD_ID=COMMAND with a build id of 1 to 64 of [0-9a-z._-]";
        return false;
    }
    std::vector<std::string> words = Words(entry.substr(eq + 1));
    if (words.empty()) {
        if (why) *why = "build '" + id + "' has no command";
        return false;
    }
    // The program by its full path: a playback runs in a folder of its own, with no PATH of ours.
    std::string& program = words[0];
    if (program.find('/') == std::string::npos) {
        std::string found;
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
        // Walks the PATH entries in order and stops at the first candidate that passes the access
        // check. An empty entry, as between two colons, is passed over; after the last entry `at`
        // lies past the end, which ends the loop.
        for (std::size_t at = 0; at <= dirs.size() && found.empty();) {
            const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
            const std::string candidate = dirs.substr(at, colon - at) + "/" + program;
            if (colon > at && access(candidate.c_str(), X_OK) == 0) found = candidate;
            at = colon + 1;
        }
        if (found.empty()) {
            if (why) *why = "build '" + id + "': no program '" + program + "' on the PATH";
            return false;
        }
        program = found;
    } else {
        std::error_code ec;
        program = std::filesystem::absolute(program, ec).string();
    }
    commands_[id] = std::move(words);
    return true;
}

bool Verifiers::AddFolder(const std::string& dir, std::string* why) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) {
        if (why) *why = "cannot read the verifier folder '" + dir + "': " + ec.message();
        return false;
    }
    for (const auto& e : it) {
        const std::string name = e.path().filename().string();
        if (!IsBuildId(name) || !e.is_regular_file(ec) || access(e.path().c_str(), X_OK) != 0) continue;
        commands_[name] = {std::filesystem::absolute(e.path()).string()};
    }
    return true;
}

const std::vector<std::string>* Verifiers::Find(const std::string& buildId) const {
    const auto it = commands_.find(buildId);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> Verifiers::Builds() const {
    std::vector<std::string> b;
    for (const auto& [id, cmd] : commands_) b.push_back(id);
    return b;
}

// `replayPath` should be absolute: the child changes into its folder before the program opens the
// file. Once the child is forked, the call blocks until it has been reaped, whether it finished,
// ran out of time or was stopped because `keepGoing` returned false.
Playback RunPlayback(const std::vector<std::string>& command, const std::string& replayPath,
                     const VerifierLimits& limits, const std::function<bool()>& keepGoing, double pollSeconds) {
    Playback pb;
    if (command.empty()) {
        pb.error = "no command";
        return pb;
    }
    // Everything the child needs is made before fork: after it only system calls.
    std::vector<std::string> args = command;
    args.push_back(replayPath);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string folder = std::filesystem::path(replayPath).parent_path().string();
    // These four variables are all the program gets; the service's own environment is not passed
    // on.
    std::string envHome = "HOME=" + folder, envTmp = "TMPDIR=" + folder;
    std::string envPath = "PATH=/usr/local/bin:/usr/bin:/bin", envLang = "LC_ALL=C";
    std::vector<char*> envp{envHome.data(), envTmp.data(), envPath.data(), envLang.data(), nullptr};

    int out[2], err[2];
    // Close-on-exec is set as the pipe is made, so a program started by another thread at the same
    // moment cannot inherit an end and hold the pipe open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        pb.error = std::string("pipe: ") + std::strerror(errno);
        return pb;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]), close(out[1]);
        pb.error = std::string("pipe: ") + std::strerror(errno);
        return pb;
    }
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int started[2];  // closed by a successful exec; carries errno otherwise
    if (pipe2(started, O_CLOEXEC) != 0) started[0] = started[1] = -1;
    const pid_t parentPid = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        pb.error = std::string("fork: ") + std::strerror(errno);
        for (int fd : {out[0], out[1], err[0], err[1], devnull, started[0], started[1]})
            if (fd >= 0) close(fd);
        return pb;
    }
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a worker killed mid-playback takes its playback along
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id shows that.
        if (getppid() != parentPid) _exit(126);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The error pipe moves to descriptor 3 so that close_range can shut everything from 4 up.
        // dup2 clears close-on-exec, so it is set again; otherwise a successful exec would leave
        // the pipe open and the parent's read would go on waiting.
        if (started[1] >= 0) dup2(started[1], 3);
        fcntl(3, F_SETFD, FD_CLOEXEC);
        close_range(4, ~0U, 0);
        // Tries a network namespace directly, which needs privileges, then one inside a new user
        // namespace, then the socket filter. If none works the program is not started, and EPERM
        // goes to the parent through descriptor 3.
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 && !ForbidNetworkSockets()) {
            const int e = EPERM;
            (void)!write(3, &e, sizeof e);
            _exit(126);
        }
        const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
        const rlim_t mem = static_cast<rlim_t>(limits.memoryMb) << 20;
        // Passing the soft limit raises SIGXCPU; a program that survives it gets SIGKILL 2 CPU
        // seconds later. Judge recognises both.
        Limit(RLIMIT_CPU, cpu, cpu + 2);
        if (mem > 0) Limit(RLIMIT_DATA, mem, mem);
        Limit(RLIMIT_FSIZE, 16u << 20, 16u << 20);
        Limit(RLIMIT_CORE, 0, 0);
        Limit(RLIMIT_NOFILE, 256, 256);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        const int e = errno;
        (void)!write(3, &e, sizeof e);
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (devnull >= 0) close(devnull);
    if (started[1] >= 0) close(started[1]);
    int execErrno = 0;
    if (started[0] >= 0) {
        // Waits until exec closes the pipe, which reads as 0 bytes, or until an errno arrives, so
        // the time limit below does not count the child's setup.
        if (read(started[0], &execErrno, sizeof execErrno) != static_cast<ssize_t>(sizeof execErrno)) execErrno = 0;
        close(started[0]);
    }

    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(limits.wallSeconds);
    auto nextPoll = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pollSeconds));
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&pb.out, &pb.err};
    int open = 2;
    int status = 0;
    rusage usage{};
    bool reaped = false;
    // The second kill covers a child that has not yet made its own group, when the first finds
    // nothing.
    auto killAll = [pid] {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    };
    while (!reaped) {
        const auto now = Clock::now();
        // Killing does not leave the loop, as the child still has to be reaped below. Only one of
        // overTime and stopped gets set, so Judge sees a single cause.
        if (now >= until && !pb.overTime && !pb.stopped) {
            pb.overTime = true;
            killAll();
        }
        if (keepGoing && now >= nextPoll && !pb.overTime && !pb.stopped) {
            nextPoll = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pollSeconds));
            if (!keepGoing()) {
                pb.stopped = true;
                killAll();
            }
        }
        if (open > 0) {
            // Sleeps until the nearer deadline, held to 1 to 200 ms: with 3500 ms to go it is 200,
            // with a deadline passed it is 1. The cap makes sure wait4 is reached even while the
            // pipes stay silent.
            const int ms = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::min(until, nextPoll) - now).count(), 1, 200));
            if (poll(fds, 2, ms) > 0) {
                for (int i = 0; i < 2; ++i) {
                    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    char buf[4096];
                    const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                    if (n <= 0) {
                        close(fds[i].fd);
                        fds[i].fd = -1;
                        --open;
                    } else if (sinks[i]->size() < kMaxOutput) {
                        // Bytes past the cap are still read, and dropped, because a full pipe
                        // would block the program.
                        sinks[i]->append(buf, std::min<std::size_t>(n, kMaxOutput - sinks[i]->size()));
                    }
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const pid_t w = wait4(pid, &status, WNOHANG, &usage);
        if (w == pid) reaped = true;
    }
    // Whatever it left running in its group goes too.
    kill(-pid, SIGKILL);
    // The child may have written its last lines between the final read above and its exit, and
    // Judge needs them.
    for (auto& f : fds)
        if (f.fd >= 0) {
            // Read what is left without blocking on a grandchild holding the pipe.
            fcntl(f.fd, F_SETFL, O_NONBLOCK);
            char buf[4096];
            std::string* sink = sinks[&f - fds];
            ssize_t n;
            while ((n = read(f.fd, buf, sizeof buf)) > 0)
                if (sink->size() < kMaxOutput) sink->append(buf, std::min<std::size_t>(n, kMaxOutput - sink->size()));
            close(f.fd);
        }
    pb.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (execErrno != 0) {
        pb.error = "cannot run " + command[0] + ": " + std::strerror(execErrno);
        return pb;
    }
    pb.started = true;
    if (WIFEXITED(status)) pb.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) pb.signal = WTERMSIG(status);
    return pb;
}

// Rejected blames the game; Failed says the run could not decide about it. The order of the tests
// matters: the flags for a stop and a timeout come before the signal, because both end in a
// SIGKILL that would otherwise read as a crash.
Verdict Judge(const Playback& p, const Claims& claimed, const VerifierLimits& limits) {
    Verdict v;
    auto reject = [&v](std::string why) {
        v.kind = Verdict::Rejected;
        v.reason = std::move(why);
        return v;
    };
    auto fail = [&v](std::string why) {
        v.kind = Verdict::Failed;
        v.reason = std::move(why);
        return v;
    };
    if (!p.started) return fail(p.error);
    if (p.stopped) return fail("the playback was stopped");
    if (p.overTime) return reject("the playback ran past its " + std::to_string(limits.wallSeconds) + " s");
    // With a limit of 60 s, a SIGKILL after 59.6 s of CPU time counts as the CPU limit, one after
    // 12 s as a crash.
    if (p.signal == SIGXCPU || (p.signal == SIGKILL && p.cpuSeconds >= limits.cpuSeconds - 0.5))
        return reject("the playback used more than its " + std::to_string(limits.cpuSeconds) + " s of CPU time");
    if (p.signal != 0) return reject("the playback crashed (signal " + std::to_string(p.signal) + ")");
    if (p.exitCode == 3) {
        // The game played back exactly, but not to what the file claims.
        if (const auto computed = Line(p.out, "[verify] computed ")) {
            std::int64_t score = 0, best = 0, total = 0, falls = 0;
            if (Number(*computed, "score", score) && Number(*computed, "best", best) && Number(*computed, "total", total) &&
                Number(*computed, "falls", falls)) {
                // Kept even though the verdict will be a rejection. The reason names the first
                // number that differs, in the order below; when all four match, the search for a
                // divergence line further down gives the reason instead.
                v.score = score, v.best = best, v.total = total, v.falls = falls;
                if (score != claimed.score)
                    return reject("claimed " + std::to_string(claimed.score) + ", computed " + std::to_string(score));
                if (best != claimed.best)
                    return reject("claimed best " + std::to_string(claimed.best) + ", computed " + std::to_string(best));
                if (total != claimed.total)
                    return reject("claimed total " + std::to_string(claimed.total) + ", computed " + std::to_string(total));
                if (falls != claimed.falls)
                    return reject("claimed " + std::to_string(claimed.falls) + " falls, computed " + std::to_string(falls));
            }
        }
        const auto line = Line(p.out, "[replay] diverged at second ");
        std::int64_t t = 0;
        if (line) {
            const std::string_view rest = line->substr(std::strlen("[replay] diverged at second "));
            auto [e, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), t);
            if (ec == std::errc()) return reject("diverged at second " + std::to_string(t));
        }
        return reject("diverged");
    }
    if (p.exitCode == 2) {
        auto line = Line(p.err, "[replay] error: ");
        if (!line) line = Line(p.out, "[replay] error: ");
        return reject("not a valid replay: " +
                      (line ? Printable(line->substr(std::strlen("[replay] error: "))) : std::string("(no reason given)")));
    }
    // Any other exit code, such as the 126 of a child that failed in its setup, says nothing about
    // the game.
    if (p.exitCode != 0) return fail("the verifier exited with " + std::to_string(p.exitCode) + ": " + Printable(p.err));
    const auto replay = Line(p.out, "[replay] frames=");
    if (!replay || !Number(*replay, "score", v.score) || !Number(*replay, "best", v.best))
        return fail("the verifier printed no [replay] line with a score and a best");
    // Unlike score and best, total and falls may be missing here: they then stay empty and the
    // comparisons below pass over them.
    if (const auto verify = Line(p.out, "[verify] ")) {
        std::int64_t t = 0, f = 0;
        if (Number(*verify, "total", t)) v.total = t;
        if (Number(*verify, "falls", f)) v.falls = f;
    }
    if (v.score != claimed.score)
        return reject("claimed " + std::to_string(claimed.score) + ", computed " + std::to_string(v.score));
    if (v.best != claimed.best)
        return reject("claimed best " + std::to_string(claimed.best) + ", computed " + std::to_string(v.best));
    if (v.total && *v.total != claimed.total)
        return reject("claimed total " + std::to_string(claimed.total) + ", computed " + std::to_string(*v.total));
    if (v.falls && *v.falls != claimed.falls)
        return reject("claimed " + std::to_string(claimed.falls) + " falls, computed " + std::to_string(*v.falls));
    v.kind = Verdict::Verified;
    return v;
}

}  // namespace boards
