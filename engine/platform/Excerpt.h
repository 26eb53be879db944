#pragma once
// Outside input (a command-line value, an input script's word) quoted in a message, cut to a
// length a person can read: a 100 MB script line must not become a 100 MB log line.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::size_t kExcerptChars = 80;

// `text` in single quotes, or its first kExcerptChars bytes and how long it really was.
inline std::string QuoteExcerpt(std::string_view text) {
    if (text.size() <= kExcerptChars) return "'" + std::string(text) + "'";
    return "'" + std::string(text.substr(0, kExcerptChars)) + "...' (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace engine
