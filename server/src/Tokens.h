#pragma once
// Player tokens: 256 random bits from the system's CSPRNG, written as 43 characters of
// unpadded base64url. Only their SHA-256 is ever stored.
#include <array>
#include <cstdint>
#include <string>

namespace boards {

using TokenHash = std::array<std::uint8_t, 32>;

std::string NewToken();  // throws std::runtime_error when the CSPRNG fails
bool LooksLikeToken(const std::string& token);
TokenHash HashToken(const std::string& token);

// The token of an "Authorization: Bearer TOKEN" header value, empty when there is none.
std::string BearerToken(const std::string& header);

}  // namespace boards
