// libFuzzer target: a request's bytes as the service's HTTP server reads them (request line,
// headers, every body framing, the route's body limit), then the path and query as the routes
// read them. Whatever the bytes, the answer is a whole request within its limits or a refusal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Http.h"
#include "HttpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    boards::HttpLimits limits;
    limits.headerBytes = 2048;
    limits.headerCount = 16;
    const auto bodyLimit = [](const std::string&, const std::string& path) -> std::size_t {
        return path == "/big" ? 4096 : 64;
    };
    const boards::ParsedRequest r = boards::ParseRequest(bytes, limits, bodyLimit);
    switch (r.status) {
        case 0: case 200: case 400: case 413: case 431: break;
        default: std::abort();
    }
    if (r.used > size) std::abort();
    if (r.status == 200) {
        const boards::HttpRequest& q = r.request;
        if (q.body.size() > bodyLimit(q.method, q.path)) std::abort();
        if (q.headers.size() > limits.headerCount) std::abort();
        std::vector<std::string> params;
        boards::MatchPath("/v1/boards/{board}/me", q.path, &params);
        boards::MatchPath("/v1/{a}/{b}", q.path, &params);
        (void)q.Query("limit");
        (void)q.Header("Authorization");
    }
    return 0;
}
