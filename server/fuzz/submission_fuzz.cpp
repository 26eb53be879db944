// libFuzzer target: everything the service reads of a submitted game before it is played
// back. The input is a request body: inflated when it looks like gzip (capped as the service
// caps it), then its replay header read and checked; and, split in two at its first NUL, the
// output a verifier might print, read as the worker reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Inflate.h"
#include "ReplayHeader.h"
#include "Verifiers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string inflated;
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        if (auto out = boards::Gunzip(body, boards::kMaxReplayBytes, nullptr)) inflated = std::move(*out);
        body = inflated;
    }
    if (const auto h = boards::ReadReplayHeader(body, nullptr)) {
        if (h->bodyOffset > body.size() || h->buildId.empty() || h->buildId.size() > 64) __builtin_trap();
        (void)boards::CheapCheck(body, *h);
        (void)boards::MostPointsIn(h->durationMs);
    }
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = all.find('\0');
    boards::Playback p;
    p.started = true;
    p.exitCode = size ? data[0] % 5 : 0;
    p.out = std::string(all.substr(0, nul));
    p.err = nul == std::string_view::npos ? "" : std::string(all.substr(nul + 1));
    (void)boards::Judge(p, {1, 2, 3, 4}, {});
    return 0;
}
