#pragma once
// Replay files for the service's tests: the fixed header with chosen claims, and a body the
// stand-in verifier (fake_verify.cpp) reads as what playing the game back computes.
#include <zlib.h>

#include <cstdint>
#include <string>

namespace boards_test {

struct ReplayClaims {
    std::string build = "test-build";
    std::uint32_t frames = 3600;
    std::uint32_t durationMs = 60000;
    std::int64_t score = 3000, best = 3000, total = 5000;
    std::uint32_t falls = 1;
};

inline void PutLittle(std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Header + body. The stand-in verifier computes what the header claims unless the body says
// otherwise: "score=N best=N total=N falls=N", "diverge=T", "sleep=MS", "spin", "crash",
// "alloc=MB", "net=PORT", "ls", "garbage".
inline std::string MakeReplay(const ReplayClaims& c, const std::string& body = "") {
    std::string s = "TBRP";
    PutLittle(s, 1, 2);
    s.push_back(static_cast<char>(c.build.size()));
    s += c.build;
    PutLittle(s, c.frames, 4);
    PutLittle(s, c.durationMs, 4);
    PutLittle(s, static_cast<std::uint64_t>(c.score), 8);
    PutLittle(s, static_cast<std::uint64_t>(c.best), 8);
    PutLittle(s, static_cast<std::uint64_t>(c.total), 8);
    PutLittle(s, c.falls, 4);
    return s + body;
}

// A gzip member of `in`, as a client sends a compressed body.
inline std::string Gzip(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, in.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace boards_test
