// Mutation fuzzing of the playback as the workers run it: a real replay, changed at random
// (bytes flipped, set to extremes, cut, repeated, header fields rewritten), played by the
// verifier under the workers' limits. Any end but a verdict (exit 0, 2 or 3) is a finding: a
// crash (a signal other than the CPU limit's), a hang (past the wall time) or another exit.
//   playback_fuzz VERIFIER REPLAY SECONDS [SEED]
// Findings are written beside the replay as REPLAY.finding-N; the exit is 1 when there was one.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "ReplayHeader.h"
#include "Verifiers.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: playback_fuzz VERIFIER REPLAY SECONDS [SEED]\n");
        return 2;
    }
    std::ifstream f(argv[2], std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(f)), {});
    const auto header = boards::ReadReplayHeader(original, nullptr);
    if (!header) {
        std::fprintf(stderr, "playback_fuzz: %s is not a replay\n", argv[2]);
        return 2;
    }
    const double seconds = std::atof(argv[3]);
    std::mt19937_64 rng(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    const std::string work = std::string(argv[2]) + ".fuzz";
    const boards::VerifierLimits limits{20, 1024, 40};
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int runs = 0, findings = 0, verdicts[4] = {0, 0, 0, 0};
    double cpu = 0, slowest = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::string r = original;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !r.empty(); ++e) {
            const std::size_t at = rng() % r.size();
            switch (rng() % 7) {
                case 0: r[at] = static_cast<char>(r[at] ^ (1 << (rng() % 8))); break;
                case 1: r[at] = static_cast<char>(rng() % 2 ? 0xff : 0x00); break;
                case 2: r.resize(at); break;
                case 3: r.insert(at, r.substr(at, rng() % 64)); break;
                case 4: r.erase(at, rng() % 64); break;
                case 5: {  // a header field rewritten: frames, duration or a claim
                    const std::size_t field = 7 + header->buildId.size() + 4 * (rng() % 2);
                    if (field + 4 <= r.size())
                        for (int i = 0; i < 4; ++i) r[field + i] = static_cast<char>(rng());
                    break;
                }
                default:  // a run of random bytes
                    for (std::size_t i = at; i < r.size() && i < at + 16; ++i) r[i] = static_cast<char>(rng());
            }
        }
        std::ofstream(work, std::ios::binary) << r;
        const boards::Playback p = boards::RunPlayback({std::filesystem::absolute(argv[1]).string()}, work, limits);
        if (!p.started) {
            std::fprintf(stderr, "playback_fuzz: %s\n", p.error.c_str());
            return 2;
        }
        ++runs;
        cpu += p.cpuSeconds;
        slowest = std::max(slowest, p.cpuSeconds);
        const bool verdict = p.started && p.signal == 0 && !p.overTime && (p.exitCode == 0 || p.exitCode == 2 || p.exitCode == 3);
        if (verdict) {
            ++verdicts[p.exitCode];
        } else if (p.signal == SIGXCPU || (p.signal == SIGKILL && p.cpuSeconds >= limits.cpuSeconds - 0.5)) {
            ++verdicts[1];  // ran out of its CPU time: the limit did its work
        } else {
            const std::string keep = std::string(argv[2]) + ".finding-" + std::to_string(++findings);
            std::ofstream(keep, std::ios::binary) << r;
            if (findings > 20) break;
            std::printf("finding %d: %s (exit %d, signal %d, %.1f s CPU): %s\n%s\n", findings,
                        p.overTime ? "a hang" : p.signal ? "a crash" : "an unexpected exit", p.exitCode, p.signal,
                        p.cpuSeconds, keep.c_str(), p.err.substr(0, 500).c_str());
        }
    }
    std::filesystem::remove(work);
    std::printf("playback fuzz: %d mutated replays in %.0f s: %d played to the end, %d diverged, %d refused as no "
                "replay, %d stopped at the CPU limit, %d findings; %.3f s CPU a run on average, %.2f s at most\n",
                runs, seconds, verdicts[0], verdicts[3], verdicts[2], verdicts[1], findings, runs ? cpu / runs : 0.0,
                slowest);
    return findings ? 1 : 0;
}
