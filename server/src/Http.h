#pragma once
// A request and its answer as the service's routes see them, whatever HTTP server carries
// them, and the table that finds a request's route.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace boards {

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // percent-decoded, without the query
    std::string query;   // as sent, after '?'
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddr;
    // The path's "{name}" segments of the matched route, in order.
    std::vector<std::string> params;

    // The first header of that name (case-insensitive), empty when there is none.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // The first query parameter of that name, percent-decoded; nothing when it is absent.
    std::optional<std::string> Query(std::string_view key) const;
};

struct HttpResponse {
    int status = 0;  // 0: not answered yet
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;

    void SetHeader(std::string name, std::string value);
    std::string Header(std::string_view name) const;
    void Json(int status, const nlohmann::json& body);
    void Error(int status, const std::string& message);
};

// Percent-decoding ('+' as a space only in query text); a '%' not followed by two hex digits
// stays as it is.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// Matches "/v1/boards/{board}/me" style patterns: literal segments as they are, "{name}" one
// non-empty segment, collected into `params`.
bool MatchPath(std::string_view pattern, std::string_view path, std::vector<std::string>* params);

}  // namespace boards
