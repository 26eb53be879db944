/*
 * Makes player tokens, checks their shape, hashes them and takes them out of a header. HashToken
 * works on the characters as written, not on the random bytes behind them, so the text must reach
 * it unchanged.
 */
#include "Tokens.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace boards {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kTokenChars = 43;  // ceil(32 * 8 / 6)
}  // namespace

std::string NewToken() {
    unsigned char raw[kTokenBytes];
    if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("the random number generator failed");
    std::string out;
    out.reserve(kTokenChars);
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char b : raw) {
        // At most 4 bits are left over when a byte comes in, so no more than 12 matter; older ones
        // shift out at the top.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 63];
        }
    }
    // 256 bits make 42 full characters and leave 4 bits, which two zero bits pad to the 43rd.
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
    return out;
}

bool LooksLikeToken(const std::string& token) {
    // Tests only the shape; whether the token belongs to a player is not known here.
    if (token.size() != kTokenChars) return false;
    for (char c : token) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

TokenHash HashToken(const std::string& token) {
    TokenHash h{};
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), h.data());
    return h;
}

std::string BearerToken(const std::string& header) {
    constexpr std::string_view kScheme = "Bearer ";
    // A header with nothing after the scheme ends here, so the loop below can index all seven
    // characters.
    if (header.size() <= kScheme.size()) return {};
    // The scheme name is case-insensitive.
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(header[i])));
        const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(kScheme[i])));
        if (a != b) return {};
    }
    std::string token = header.substr(kScheme.size());
    while (!token.empty() && token.back() == ' ') token.pop_back();
    return token;
}

}  // namespace boards
