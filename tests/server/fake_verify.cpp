// A stand-in for the game's verifier in the service's tests: it prints what the real one prints
// for a playback, with the "computed" values taken from the replay's body (see ReplayFiles.h),
// and can misbehave on request (hang, crash, eat memory, try the network).
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ReplayHeader.h"

// Takes the claims in a replay's header as the computed results, lets the words of the body
// override them or set off a misbehaviour, and prints the outcome. Words are handled from left to
// right, so a later "score=" replaces an earlier one and whatever stands after "diverge" or
// "garbage" is not reached. The exit status tells the cases apart: 0 for a result, 2 for a replay
// that cannot be read, 3 for a divergence, 4 for failed memory and 64 for a wrong argument count.
int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--build-id") {
        std::puts("test-build");
        return 0;
    }
    if (argc != 2) return 64;
    std::ifstream f(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Closed here so that the replay's own descriptor is not in the count that "ls" prints.
    f.close();
    std::string why;
    const auto h = boards::ReadReplayHeader(bytes, &why);
    if (!h) {
        std::fprintf(stderr, "[replay] error: %s\n", why.c_str());
        return 2;
    }
    long long score = h->score, best = h->best, total = h->total, falls = h->falls;
    std::istringstream words(bytes.substr(h->bodyOffset));
    std::string w;
    while (words >> w) {
        // For a word without '=' `eq` is npos, so the key is the whole word and the value 0:
        // "spin" gives "spin" and 0, "score=12" gives "score" and 12.
        const auto eq = w.find('=');
        const std::string key = w.substr(0, eq);
        const long long v = eq == std::string::npos ? 0 : std::atoll(w.c_str() + eq + 1);
        if (key == "score") score = v;
        if (key == "best") best = v;
        if (key == "total") total = v;
        if (key == "falls") falls = v;
        if (key == "diverge") {
            std::printf("[replay] diverged at second %lld (checkpoint %lld)\n", v, v);
            return 3;
        }
        if (key == "garbage") {
            std::fprintf(stderr, "[replay] error: the body ends early\n");
            return 2;
        }
        // The value is in milliseconds and usleep takes microseconds: "sleep=250" waits 250000.
        if (key == "sleep") usleep(static_cast<useconds_t>(v * 1000));
        if (key == "spin")
            for (;;) asm volatile("");
        if (key == "crash") std::abort();
        if (key == "alloc") {
            std::vector<char*> blocks;
            for (long long i = 0; i < v; ++i) {
                char* b = static_cast<char*>(std::malloc(1 << 20));
                if (!b) {
                    std::fprintf(stderr, "[fake] out of memory after %lld MiB\n", i);
                    return 4;
                }
                // Writing to each block makes the system back it with real memory; malloc alone
                // may only reserve addresses. The blocks are not freed, so "alloc=64" holds 64 MiB
                // at once.
                std::memset(b, 1, 1 << 20);
                blocks.push_back(b);
            }
            std::printf("[fake] allocated %lld MiB\n", v);
        }
        if (key == "net") {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(v));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A refused connection also prints "blocked", so telling the two apart needs a
            // listener on that port.
            const bool reached = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            std::printf("[fake] network=%s\n", reached ? "reachable" : "blocked");
            if (s >= 0) close(s);
        }
        if (key == "ls") {
            std::string names;
            if (DIR* d = opendir(".")) {
                while (dirent* e = readdir(d))
                    if (e->d_name[0] != '.') names += std::string(" ") + e->d_name;
                closedir(d);
            }
            const char* home = std::getenv("HOME");
            std::printf("[fake] files=%s env_user=%s open_fds=%d\n", names.c_str(),
                        std::getenv("USER") ? std::getenv("USER") : "-", [] {
                            int n = 0;
                            if (DIR* d = opendir("/proc/self/fd")) {
                                while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
                                closedir(d);
                            }
                            return n - 1;  // the one opendir holds
                        }());
            (void)home;
        }
    }
    // One checkpoint for each whole second: a duration of 60000 ms prints 60/60.
    std::printf("[replay] frames=%u score=%lld best=%lld checkpoints=%u/%u\n", h->frames, score, best,
                h->durationMs / 1000, h->durationMs / 1000);
    std::printf("[verify] total=%lld falls=%lld\n", total, falls);
    return 0;
}
