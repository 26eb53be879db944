/*
 * Looks up the parts of a request, builds the JSON answer and matches paths to route patterns. The
 * path arrives already decoded by the server, while the query is kept raw and decoded by Query on
 * each call. Header lookups on both requests and responses scan the list in order through
 * SameName. No state is shared between calls.
 */
#include "Http.h"

#include <strings.h>

namespace boards {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // The sizes must agree first: strncasecmp is bounded by a's length, and a view need not end in
    // a null.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (SameName(k, name)) return v;
    return {};
}

bool HttpRequest::HasHeader(std::string_view name) const {
    for (const auto& h : headers)
        if (SameName(h.first, name)) return true;
    return false;
}

std::optional<std::string> HttpRequest::Query(std::string_view key) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // Splitting comes before decoding, so an encoded '&' or '=' stays inside its key or value:
        // "q=a%26b" gives "a&b".
        if (PercentDecode(pair.substr(0, eq), true) != key) continue;
        // A key without '=' is present with an empty value, unlike an absent one.
        return eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
    }
    return std::nullopt;
}

void HttpResponse::SetHeader(std::string name, std::string value) {
    for (auto& h : headers)
        if (SameName(h.first, name)) {
            // The first match keeps its position and the spelling of its name.
            h.second = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (SameName(k, name)) return v;
    return {};
}

void HttpResponse::Json(int s, const nlohmann::json& b) {
    status = s;
    // dump throws on text that is not valid UTF-8, when status is already set.
    body = b.dump();
    contentType = "application/json";
}

void HttpResponse::Error(int s, const std::string& message) { Json(s, nlohmann::json{{"error", message}}); }

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, 'A'. The continue skips the plus rule, so "%2B"
                // stays a '+' even in query text.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

bool MatchPath(std::string_view pattern, std::string_view path, std::vector<std::string>* params) {
    std::vector<std::string> found;
    while (true) {
        // The search starts at 1 to pass the segment's own leading slash: "/v1/games/7" is taken
        // as "/v1", "/games", "/7".
        const std::size_t pEnd = pattern.find('/', 1), sEnd = path.find('/', 1);
        const std::string_view pSeg = pattern.substr(0, pEnd), sSeg = path.substr(0, sEnd);
        if (pSeg.size() > 2 && pSeg[1] == '{' && pSeg.back() == '}') {
            if (sSeg.size() < 2 || sSeg[0] != '/') return false;
            found.emplace_back(sSeg.substr(1));
        } else if (pSeg != sSeg) {
            return false;
        }
        if (pEnd == std::string_view::npos || sEnd == std::string_view::npos) {
            // Both must run out together, so a trailing slash on one side alone is no match.
            if (pEnd != sEnd) return false;
            break;
        }
        pattern.remove_prefix(pEnd);
        path.remove_prefix(sEnd);
    }
    // Written only on a full match; a failed one leaves the caller's params as they were.
    if (params) *params = std::move(found);
    return true;
}

}  // namespace boards
