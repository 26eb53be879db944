/*
 * Checks and trims a player's display name. CleanDisplayName decodes the bytes to code points,
 * drops spaces at both ends, tests length and characters, then maps the kept range back to bytes
 * and cuts it from the input. The first failed test decides the reason.
 */
#include "Names.h"

#include <cstdint>
#include <vector>

namespace boards {
namespace {

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool Decode(const std::string& s, std::vector<char32_t>& out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            len = 1;
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (int k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        out.push_back(cp);
        i += len;
    }
    return true;
}

// Tabs and line breaks are not in this set, so at the ends of a name they are refused as
// unprintable rather than trimmed.
bool IsSpace(char32_t c) {
    return c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Characters that print nothing or change how the text around them shows: controls, format
// characters (bidirectional overrides, zero-width marks), separators, private use and
// noncharacters.
bool IsPrintable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F))
        return false;
    if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB)) return false;
    if (c >= 0xE000 && c <= 0xF8FF) return false;
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;
    // Matches the last two code points of every plane, such as U+FFFE and U+1FFFF.
    if ((c & 0xFFFE) == 0xFFFE) return false;
    if (c >= 0xE0000) return false;  // tags, variation selectors supplement, private use planes
    return true;
}

}  // namespace

std::optional<std::string> CleanDisplayName(const std::string& raw, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    std::vector<char32_t> cps;
    if (!Decode(raw, cps)) return refuse("the name is not valid UTF-8");
    std::size_t b = 0, e = cps.size();
    while (b < e && IsSpace(cps[b])) ++b;
    while (e > b && IsSpace(cps[e - 1])) --e;
    if (b == e) return refuse("the name is empty");
    // Counts code points, not bytes: 20 four-byte characters, 80 bytes in all, still fit.
    if (e - b > 20) return refuse("the name is longer than 20 characters");
    for (std::size_t i = b; i < e; ++i)
        if (!IsPrintable(cps[i])) return refuse("the name holds a character that does not print");
    // Re-encode the trimmed range: the input was valid, so the bytes are the same ones.
    std::size_t start = 0, count = 0;
    // Walks to e, one past the last kept character, to find where its bytes end. For a space
    // followed by é (20 C3 A9), b is 1 and e is 2, so start is 1 and count is 2.
    for (std::size_t i = 0, byte = 0; i <= e && byte <= raw.size(); ++i) {
        if (i == b) start = byte;
        if (i == e) {
            count = byte - start;
            break;
        }
        const char32_t c = cps[i];
        byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return raw.substr(start, count);
}

}  // namespace boards
